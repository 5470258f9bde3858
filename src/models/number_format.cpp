/*
 * Turns a double into display text in three steps: the format string is parsed into a grouping
 * flag and a decimal count, the C library writes the fixed-point digits, and commas are then
 * inserted into that text. Grouping works on the rounded digits, so a carry such as 999.6 to 1000
 * still gets its comma.
 */
#include "models/number_format.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace corvanta {
namespace {

struct NumberFormat {
  bool grouped = false;
  int decimals = 0;
};

// More decimals than a double can carry are never asked for; the cap keeps the buffer bounded.
constexpr int kMaxDecimals = 20;

// For ",.2f" the comma moves pos to 1, and the digits are the 4 - 1 - 2 = 1 character after the
// point, "2".
NumberFormat parse_format(const char* fmt) {
  const std::string text = fmt == nullptr ? std::string() : std::string(fmt);
  const auto unsupported = [&] {
    return std::invalid_argument("unsupported number format '" + text + "'");
  };
  NumberFormat out;
  std::size_t pos = 0;
  if (pos < text.size() && text[pos] == ',') {
    out.grouped = true;
    ++pos;
  }
  if (text.size() < pos + 3 || text[pos] != '.' || text.back() != 'f') throw unsupported();
  const std::string digits = text.substr(pos + 1, text.size() - pos - 2);
  // At most two plain digits reach stoi, so it can neither overflow nor accept a sign or a space.
  if (digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos)
    throw unsupported();
  out.decimals = std::stoi(digits);
  if (out.decimals > kMaxDecimals) throw unsupported();
  return out;
}

// A comma goes before each digit that has a multiple of three digits left. "-1234567.50" has
// int_len 7, so commas fall at i = 1 and i = 4, giving "-1,234,567.50".
std::string group_thousands(const std::string& fixed) {
  const std::size_t sign = (!fixed.empty() && fixed[0] == '-') ? 1 : 0;
  const std::size_t point = fixed.find('.');
  const std::size_t int_end = point == std::string::npos ? fixed.size() : point;
  const std::size_t int_len = int_end - sign;
  std::string out;
  out.reserve(fixed.size() + int_len / 3);
  out.append(fixed, 0, sign);
  for (std::size_t i = 0; i < int_len; ++i) {
    if (i > 0 && (int_len - i) % 3 == 0) out.push_back(',');
    out.push_back(fixed[sign + i]);
  }
  out.append(fixed, int_end, std::string::npos);
  return out;
}

}  // namespace

QString format_number(double value, const char* fmt) {
  const NumberFormat format = parse_format(fmt);
  // Checked after parsing, so a bad format throws even for these values.
  if (std::isnan(value)) return QStringLiteral("nan");
  if (std::isinf(value)) return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");

  // 309 integer digits at most, a sign, a point and the decimals.
  char buffer[336];
  const int length = std::snprintf(buffer, sizeof buffer, "%.*f", format.decimals, value);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof buffer)
    throw std::runtime_error("number does not fit its format");
  std::string fixed(buffer, static_cast<std::size_t>(length));
  if (format.grouped) fixed = group_thousands(fixed);
  return QString::fromLatin1(fixed.data(), static_cast<qsizetype>(fixed.size()));
}

}  // namespace corvanta
