#pragma once
// The cascade that gives one month-over-month change of a contract line its category code.

#include "core/types.h"
#include "table/value.h"

namespace corvanta {

// The category texts that steer the cascade (exact, after trimming); anything else is Other.
enum class CategoryText { Other, Quantity, Pricing, UpgradeAtRenewal, DowngradeAtRenewal };

struct LineTraits {
  bool bco = false;  // the description starts with a service-request number ("RITM...")
  CategoryText category = CategoryText::Other;
};

[[nodiscard]] LineTraits line_traits(const Value& mrr_category, const Value& item_description);

// The first rule of the cascade that holds; -2 when none does.
[[nodiscard]] CategoryCode classify_change(double diff, bool new_customer, bool drops_to_zero,
                                           const LineTraits& line);

}  // namespace corvanta
