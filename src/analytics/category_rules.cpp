/*
 * Turns one amount change of a contract line into a signed category code. The two texts that
 * matter are reduced once per line to a small set of traits. An ordered list of tests then
 * combines these with the sign of the change and what is known of the customer and contract, and
 * the first match decides.
 */
#include "analytics/category_rules.h"

#include <string>

#include "analytics/text_checks.h"

namespace corvanta {
namespace {

CategoryText category_text(const Value& mrr_category) {
  const std::string text = text_form_string(mrr_category);
  const std::string_view s = trim_blanks(text);
  if (s == "Quantity") return CategoryText::Quantity;
  if (s == "Pricing") return CategoryText::Pricing;
  if (s == "Upgrade at Renewal") return CategoryText::UpgradeAtRenewal;
  if (s == "Downgrade at Renewal") return CategoryText::DowngradeAtRenewal;
  return CategoryText::Other;
}

// ASCII letters are uppercased for the comparison, so " ritm001" matches once trimmed, while "RIT"
// is too short.
bool is_bco(const Value& item_description) {
  constexpr std::string_view kPrefix = "RITM";
  const std::string text = text_form_string(item_description);
  const std::string_view s = trim_blanks(text);
  if (s.size() < kPrefix.size()) return false;
  for (std::size_t i = 0; i < kPrefix.size(); ++i) {
    const char c = s[i] >= 'a' && s[i] <= 'z' ? static_cast<char>(s[i] - 'a' + 'A') : s[i];
    if (c != kPrefix[i]) return false;
  }
  return true;
}

}  // namespace

LineTraits line_traits(const Value& mrr_category, const Value& item_description) {
  return {is_bco(item_description), category_text(mrr_category)};
}

// A diff of 0 would be coded as a decrease, so callers leave such changes out. A diff of -50 on a
// Quantity line without the prefix gives -21, or -1 when the contract drops to zero. For a new
// customer it gives 1.
CategoryCode classify_change(double diff, bool new_customer, bool drops_to_zero,
                             const LineTraits& line) {
  const bool up = diff > 0;
  const CategoryText cat = line.category;
  if (new_customer) return line.bco ? 11 : 1;
  if (drops_to_zero && !up) return -1;
  // The renewal texts are tested before the sign, so they fix the code for rises and falls alike.
  if (cat == CategoryText::UpgradeAtRenewal) return 25;
  if (cat == CategoryText::DowngradeAtRenewal) return -25;
  if (line.bco) {
    if (up) return cat == CategoryText::Quantity ? 24 : 23;
    return cat == CategoryText::Quantity ? -24 : -23;
  }
  if (up) {
    if (cat == CategoryText::Quantity) return 21;
    if (cat == CategoryText::Pricing) return 22;
    return 2;
  }
  if (cat == CategoryText::Quantity) return -21;
  if (cat == CategoryText::Pricing) return -22;
  return -2;
}

}  // namespace corvanta
