// The filter drop-downs of the Contracts and Ledger sub-tabs and the sub-tab pivots built from
// what they tick.

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "analytics/pivots.h"
#include "core/task_pool.h"
#include "core/definitions.h"
#include "ui/checkable_combo_box.h"
#include "ui/filter_codes.h"
#include "ui/guarded.h"
#include "ui/main_window.h"
#include "ui/wait_cursor.h"

namespace corvanta {
namespace {

// The pivot of a Contracts sub-tab that shows nothing: its key columns only.
Table empty_contract_pivot() {
  Table table;
  for (std::string_view name : CONTRACT_INDEX_COLS) table.add_column(std::string(name), Cells{});
  return table;
}

std::vector<std::string> to_strings(const QStringList& texts) {
  std::vector<std::string> strings;
  strings.reserve(static_cast<std::size_t>(texts.size()));
  for (const QString& text : texts) strings.push_back(text.toStdString());
  return strings;
}

QStringList contract_tab_defaults(std::string_view key, const QStringList& items) {
  if (key == "PS") return codes_in(items, CONTRACT_TAB_PS_ITEMS);
  if (key == "MS") return codes_in(items, CONTRACT_TAB_MS_EXCLUDED_ITEMS, /*excluding=*/true);
  if (key == "Cloud") return codes_in(items, CONTRACT_TAB_CLOUD_ITEMS);
  if (key == "Other Resell") return codes_in(items, CONTRACT_TAB_OTHER_RESELL_ITEMS);
  return {};
}

}  // namespace

void MainWindow::_populate_filter_combos() {
  const QStringList items = _raw_df_c ? distinct_codes(*_raw_df_c, "item") : QStringList{};
  for (auto& [key, combo] : contract_item_combos) {
    combo->set_items(items, contract_tab_defaults(key, items));
  }
  const QStringList accounts =
      _df_l_for_pivot ? distinct_codes(*_df_l_for_pivot, "account", /*cut_at_dash=*/true)
                      : QStringList{};
  for (auto& [key, combo] : ledger_account_combos) {
    combo->set_items(accounts, codes_in(accounts, ledger_tab_accounts(key)));
  }
}

void MainWindow::_connect_filter_combos() {
  for (auto& [key, combo] : contract_item_combos) {
    connect(combo, &CheckableComboBox::selectionChanged, this, [this, key = key] {
      guarded("_on_contract_filter_changed", [this, &key] { _on_contract_filter_changed(key); });
    });
  }
  for (auto& [key, combo] : ledger_account_combos) {
    connect(combo, &CheckableComboBox::selectionChanged, this, [this, key = key] {
      guarded("_on_ledger_filter_changed", [this, &key] { _on_ledger_filter_changed(key); });
    });
  }
}

namespace {

// The ticked codes of a sub-tab's drop-down, or none.
std::vector<std::string> ticked_codes(const TabMap<CheckableComboBox*>& combos,
                                      std::string_view key) {
  const CheckableComboBox* const* combo = combos.find(key);
  return combo != nullptr ? to_strings((*combo)->selected_items()) : std::vector<std::string>{};
}

Table contract_tab_pivot(const std::optional<Table>& raw_contracts,
                         const std::vector<std::string>& ticked_items) {
  if (ticked_items.empty() || !raw_contracts) return empty_contract_pivot();
  const std::unordered_set<std::string_view> selected(ticked_items.begin(), ticked_items.end());
  // The ticked items replace the window-wide exclusion of items.
  const ItemFilter item_filter = [&selected](const Cells& item_texts) {
    std::vector<char> keep(item_texts.size(), 0);
    for (std::size_t r = 0; r < item_texts.size(); ++r) {
      keep[r] = item_texts[r].is_text() && selected.contains(item_texts[r].as_text()) ? 1 : 0;
    }
    return keep;
  };
  const Table sub = _preprocess_contracts_df(*raw_contracts, item_filter);
  if (sub.empty()) return empty_contract_pivot();
  return pivot_contract_lines(sub);
}

Table ledger_tab_pivot(const std::optional<Table>& ledger,
                       const std::vector<std::string>& ticked_accounts) {
  if (ticked_accounts.empty() || !ledger) return Table{};
  return build_ledger_pivot(*ledger, ticked_accounts);
}

}  // namespace

Table MainWindow::_build_contract_tab_pivot(std::string_view key) const {
  return contract_tab_pivot(_raw_df_c, ticked_codes(contract_item_combos, key));
}

Table MainWindow::_build_ledger_tab_pivot(std::string_view key) const {
  return ledger_tab_pivot(_df_l_for_pivot, ticked_codes(ledger_account_combos, key));
}

void MainWindow::_rebuild_all_contract_tab_pivots(const Tasks& alongside) {
  // The ticks are read here, on the GUI thread; each sub-tab's pivot is then its own task.
  std::vector<Table> pivots(CONTRACT_TAB_KEYS.size());
  Tasks tasks = alongside;
  for (std::size_t i = 0; i < CONTRACT_TAB_KEYS.size(); ++i) {
    tasks.emplace_back([this, ticked = ticked_codes(contract_item_combos, CONTRACT_TAB_KEYS[i]),
                        &pivot = pivots[i]] { pivot = contract_tab_pivot(_raw_df_c, ticked); });
  }
  run_side_by_side(tasks);
  for (std::size_t i = 0; i < CONTRACT_TAB_KEYS.size(); ++i) {
    _contract_tab_pivots[CONTRACT_TAB_KEYS[i]] = std::move(pivots[i]);
  }
}

void MainWindow::_rebuild_all_ledger_tab_pivots(const Tasks& alongside) {
  std::vector<Table> pivots(LEDGER_TAB_KEYS.size());
  std::vector<Table> diffs(LEDGER_TAB_KEYS.size());
  Tasks tasks = alongside;
  for (std::size_t i = 0; i < LEDGER_TAB_KEYS.size(); ++i) {
    tasks.emplace_back([this, ticked = ticked_codes(ledger_account_combos, LEDGER_TAB_KEYS[i]),
                        &pivot = pivots[i], &diff = diffs[i]] {
      pivot = ledger_tab_pivot(_df_l_for_pivot, ticked);
      diff = calculate_mom_diff(pivot);
    });
  }
  run_side_by_side(tasks);
  for (std::size_t i = 0; i < LEDGER_TAB_KEYS.size(); ++i) {
    _ledger_tab_pivots[LEDGER_TAB_KEYS[i]] = std::move(pivots[i]);
    _ledger_tab_diffs[LEDGER_TAB_KEYS[i]] = std::move(diffs[i]);
  }
}

void MainWindow::_on_contract_filter_changed(std::string_view key) {
  const WaitCursor wait;
  _contract_tab_pivots[key] = _build_contract_tab_pivot(key);
  _refresh_contract_tab(key);
}

void MainWindow::_on_ledger_filter_changed(std::string_view key) {
  const WaitCursor wait;
  Table pivot = _build_ledger_tab_pivot(key);
  Table diff = calculate_mom_diff(pivot);
  _ledger_tab_pivots[key] = std::move(pivot);
  _ledger_tab_diffs[key] = std::move(diff);
  _refresh_ledger_tab(key);
}

}  // namespace corvanta
