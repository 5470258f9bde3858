#include "table/value.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace corvanta {
namespace {

// A cell holds an interned address in 48 bits, which user-space addresses of x86-64 and AArch64
// fit; anything else would be a cell that points elsewhere, so it stops the program at once.
std::uint64_t cell_address(const void* p) {
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  if (address >> 48 != 0) {
    std::fprintf(stderr, "corvanta: interned value at %p lies beyond 48 address bits\n", p);
    std::abort();
  }
  return address;
}

// Interned texts live for the whole process; addresses never move. Each shard's index is a flat
// open-addressing table keyed by the text's hash, so a lookup touches one slot in the common case.
// Tables are read on several threads at once: the high bits of the hash pick one of many shards,
// each behind its own lock, so those threads rarely wait for one another.
class alignas(64) TextShard {
 public:
  TextShard() : slots_(kInitialSlots), mask_(kInitialSlots - 1) {}

  const std::string* intern(std::string_view text, std::size_t hash) {
    std::lock_guard lock(mutex_);
    std::size_t pos = hash & mask_;
    while (true) {
      Slot& slot = slots_[pos];
      if (slot.text == nullptr) break;
      if (slot.hash == hash && *slot.text == text) return slot.text;
      pos = (pos + 1) & mask_;
    }
    const std::string* stored = &storage_.emplace_back(text);
    (void)cell_address(stored);
    slots_[pos] = Slot{hash, stored};
    if (++size_ * 2 > slots_.size()) grow();
    return stored;
  }

 private:
  static constexpr std::size_t kInitialSlots = 1U << 8;

  struct Slot {
    std::size_t hash = 0;
    const std::string* text = nullptr;  // null while the slot is free
  };

  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.text == nullptr) continue;
      std::size_t pos = slot.hash & mask_;
      while (slots_[pos].text != nullptr) pos = (pos + 1) & mask_;
      slots_[pos] = slot;
    }
  }

  std::mutex mutex_;
  std::deque<std::string> storage_;
  std::vector<Slot> slots_;
  std::size_t mask_;
  std::size_t size_ = 0;
};

class TextPool {
 public:
  const std::string* intern(std::string_view text, std::size_t hash) {
    return shards_[hash >> (std::numeric_limits<std::size_t>::digits - kShardBits)].intern(text,
                                                                                           hash);
  }

 private:
  static constexpr int kShardBits = 8;
  std::array<TextShard, std::size_t{1} << kShardBits> shards_;
};

TextPool& pool() {
  static TextPool* instance = new TextPool();  // never destroyed: cells may outlive statics
  return *instance;
}

// Integers too large for a cell's payload, interned so that equal integers share an address.
// Few tables hold any; the shards only keep parallel readers of such a column apart.
class IntegerPool {
 public:
  const std::int64_t* intern(std::int64_t v) {
    Shard& shard = shards_[detail::mix(static_cast<std::uint64_t>(v)) % shards_.size()];
    std::lock_guard lock(shard.mutex);
    // Elements of an unordered_set keep their address when it rehashes.
    const auto [it, inserted] = shard.values.insert(v);
    if (inserted) (void)cell_address(&*it);
    return &*it;
  }

 private:
  struct alignas(64) Shard {
    std::mutex mutex;
    std::unordered_set<std::int64_t> values;
  };
  std::array<Shard, 16> shards_;
};

IntegerPool& integer_pool() {
  static IntegerPool* instance = new IntegerPool();  // never destroyed, like the text pool
  return *instance;
}

int type_rank(const Value& v) {
  switch (v.type()) {
    case Value::Type::Integer:
    case Value::Type::Real:
    case Value::Type::Bool:
      return 0;
    case Value::Type::Text:
      return 1;
    case Value::Type::Null:
      return 2;
  }
  return 2;
}

int compare_numbers(const Value& a, const Value& b) {
  if (a.is_integer() && b.is_integer()) {
    return a.as_integer() < b.as_integer() ? -1 : (a.as_integer() > b.as_integer() ? 1 : 0);
  }
  const double x = a.is_bool() ? (a.as_bool() ? 1.0 : 0.0) : a.to_double();
  const double y = b.is_bool() ? (b.as_bool() ? 1.0 : 0.0) : b.to_double();
  if (x < y) return -1;
  if (x > y) return 1;
  return 0;
}

}  // namespace

Value Value::boxed_integer(std::int64_t v) noexcept {
  return from_bits(kBoxedBase | reinterpret_cast<std::uintptr_t>(integer_pool().intern(v)));
}

Value Value::text(std::string_view v) { return text(v, std::hash<std::string_view>{}(v)); }

Value Value::text(std::string_view v, std::size_t hash) {
  return from_bits(kTextBase | reinterpret_cast<std::uintptr_t>(pool().intern(v, hash)));
}

std::string real_to_text(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  // Shortest round-trip digits in scientific form, laid out the way Python's repr does:
  // positional for exponents from -4 to 15, scientific otherwise.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  (void)ec;
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  const bool negative = sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  const auto e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  std::from_chars(sci.data() + e_pos + 1 + (sci[e_pos + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                  exponent);
  std::string out = negative ? "-" : "";
  if (exponent >= -4 && exponent < 16) {
    if (exponent < 0) {
      out.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
    } else if (static_cast<std::size_t>(exponent) + 1 >= digits.size()) {
      out.append(digits).append(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
      out.append(".0");
    } else {
      out.append(digits.substr(0, static_cast<std::size_t>(exponent) + 1)).append(".");
      out.append(digits.substr(static_cast<std::size_t>(exponent) + 1));
    }
    return out;
  }
  out.push_back(digits.front());
  if (digits.size() > 1) out.append(".").append(digits.substr(1));
  char exp_text[16];
  std::snprintf(exp_text, sizeof exp_text, "e%c%02d", exponent < 0 ? '-' : '+',
                exponent < 0 ? -exponent : exponent);
  out.append(exp_text);
  return out;
}

Value text_form(const Value& v) {
  if (v.is_null() || v.is_text()) return v;
  return Value::text(text_form_string(v));
}

// Made without a text value: interning takes a shared lock, and most callers only read the text.
std::string text_form_string(const Value& v) {
  switch (v.type()) {
    case Value::Type::Null:
      return {};
    case Value::Type::Text:
      return std::string(v.as_text());
    case Value::Type::Integer: {
      char buf[32];
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v.as_integer());
      (void)ec;
      return std::string(buf, static_cast<std::size_t>(end - buf));
    }
    case Value::Type::Real:
      return real_to_text(v.as_real());
    case Value::Type::Bool:
      return v.as_bool() ? "True" : "False";
  }
  return {};
}

namespace detail {

int compare_keys_slow(const Value& a, const Value& b) noexcept {
  const int ra = type_rank(a);
  const int rb = type_rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra == 0) return compare_numbers(a, b);
  if (ra == 1) {
    if (a.text_handle() == b.text_handle()) return 0;
    const int c = a.as_text().compare(b.as_text());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return 0;
}

}  // namespace detail
}  // namespace corvanta
