#pragma once
// Program-wide definitions read by more than one subsystem. Made once, never changed.
// Free of Qt, so the store and the analytics build without it; the report models keep their
// roles and palette in models/roles.h and models/palette.h.

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "core/types.h"

namespace corvanta {

// The texts that key healing writes into missing key values.
inline constexpr std::string_view SENTINEL_MISSING_INFO = "Missing Info";
inline constexpr std::string_view SENTINEL_MISSING_ID = "Missing ID";
inline constexpr std::string_view SENTINEL_UNCATEGORIZED = "Uncategorized";
inline constexpr std::array<std::string_view, 3> MISSING_SENTINELS{
    SENTINEL_MISSING_INFO, SENTINEL_MISSING_ID, SENTINEL_UNCATEGORIZED};
[[nodiscard]] bool is_missing_sentinel(std::string_view text);

struct Category {
  CategoryCode code;
  std::string_view label;
};

// Order matters: the category dialog, the MRR summary and the export list categories in it.
inline constexpr std::array<Category, 21> ALL_CATEGORIES{{
    {1, "New Customer"},
    {11, "New Customer (BCO)"},
    {12, "New Customer (Amendment)"},
    {13, "New Customer on Ramp"},
    {14, "New Customer, Returning"},
    {2, "Add On, New SOW / Amendment"},
    {21, "Add On (increase quantity)"},
    {22, "Add On (increase pricing)"},
    {23, "Add On, BCO (standard)"},
    {24, "Add On, BCO (increase quantity)"},
    {25, "Upgrade at Renewal"},
    {100, "Accounting Driven"},
    {101, "Overages / Underages"},
    {-1, "Lost Customer, Voluntary"},
    {-2, "Downgrade, New SOW / Amendment"},
    {-21, "Downgrade (decrease quantity)"},
    {-22, "Downgrade (decrease pricing)"},
    {-23, "Downgrade, BCO (standard)"},
    {-24, "Downgrade, BCO (decrease quantity)"},
    {-25, "Downgrade at Renewal"},
    {-3, "Lost Customer, Involuntary"},
}};
// The label of a code, or nothing for 0 and codes outside the table.
[[nodiscard]] std::optional<std::string_view> category_label(CategoryCode code);

using CodeList = std::span<const std::string_view>;

// Contract item codes.
inline constexpr std::array<std::string_view, 12> EXCLUDED_CONTRACT_ITEMS{
    "I590", "I900", "I901", "I902", "I904", "I905", "L214", "L217", "L231", "L310", "L311", "L198"};
inline constexpr std::array<std::string_view, 5> CONTRACT_INDEX_COLS{
    "customer_id", "customer_name", "contract_id", "contract_name", "line_number"};
inline constexpr std::array<std::string_view, 8> CONTRACT_TAB_PS_ITEMS{
    "I900", "I901", "I902", "I903", "I904", "I905", "L231", "L198"};
inline constexpr std::array<std::string_view, 14> CONTRACT_TAB_MS_EXCLUDED_ITEMS{
    "I590", "I900", "I901", "I902", "I903", "I904", "I905",
    "L214", "L217", "L231", "L310", "L311", "L198", "L401"};
inline constexpr std::array<std::string_view, 3> CONTRACT_TAB_CLOUD_ITEMS{"L203", "L204", "L401"};
inline constexpr std::array<std::string_view, 4> CONTRACT_TAB_OTHER_RESELL_ITEMS{
    "L214", "L217", "L310", "L311"};
inline constexpr std::array<std::string_view, 6> PS_ITEMS_GENERAL{
    "I900", "I901", "I902", "I903", "I905", "L231"};
inline constexpr std::array<std::string_view, 1> PS_ITEMS_RECURRING{"I904"};

// Sub-tab keys: tab order, tab labels and the keys of every per-sub-tab map.
inline constexpr std::array<std::string_view, 4> CONTRACT_TAB_KEYS{"PS", "MS", "Cloud",
                                                                   "Other Resell"};
inline constexpr std::array<std::string_view, 4> LEDGER_TAB_KEYS{"PS", "MS", "Cloud",
                                                                 "Other Resell"};

// Ledger base accounts.
inline constexpr std::array<std::string_view, 12> LEDGER_TAB_MS_ACCOUNTS{
    "40101", "40202", "40204", "40205", "40206", "40207",
    "40209", "40211", "40304", "42006", "43004", "44403"};
inline constexpr std::array<std::string_view, 9> LEDGER_TAB_PS_ACCOUNTS{
    "42001", "42002", "42003", "42004", "42005", "43005", "43006", "43007", "43008"};
inline constexpr std::array<std::string_view, 4> LEDGER_TAB_CLOUD_ACCOUNTS{
    "43001", "43002", "43003", "49100"};
inline constexpr std::array<std::string_view, 11> LEDGER_TAB_OTHER_RESELL_ACCOUNTS{
    "44101", "44102", "44103", "44201", "44202", "44203",
    "44301", "44302", "44401", "44402", "44404"};

struct TabAccounts {
  std::string_view key;
  CodeList accounts;
};
inline constexpr std::array<TabAccounts, 4> LEDGER_TAB_ACCOUNTS{{
    {"PS", LEDGER_TAB_PS_ACCOUNTS},
    {"MS", LEDGER_TAB_MS_ACCOUNTS},
    {"Cloud", LEDGER_TAB_CLOUD_ACCOUNTS},
    {"Other Resell", LEDGER_TAB_OTHER_RESELL_ACCOUNTS},
}};
// The accounts ticked at start on one Ledger sub-tab (empty for an unknown key).
[[nodiscard]] CodeList ledger_tab_accounts(std::string_view key);

[[nodiscard]] bool contains_code(CodeList codes, std::string_view code);

// Points added to the application font at start-up, and again by the model font cache.
inline constexpr int FONT_SIZE_OFFSET = 2;

}  // namespace corvanta
