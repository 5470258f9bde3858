// The start-up data pipeline: reads the ingested tables once, lays the stored decisions over
// them, computes every table and map the reports need, and fills the window.

#include <QComboBox>
#include <QSignalBlocker>
#include <QTreeView>
#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "analytics/backlog.h"
#include "analytics/categories.h"
#include "analytics/healing.h"
#include "analytics/months.h"
#include "analytics/pivots.h"
#include "core/console.h"
#include "core/task_pool.h"
#include "core/timing.h"
#include "models/backlog_builder.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/decisions.h"
#include "store/table_io.h"
#include "ui/local_time.h"
#include "ui/ledger_pivots.h"
#include "ui/main_window.h"
#include "ui/model_install.h"
#include "ui/month_range.h"
#include "ui/wait_cursor.h"

namespace corvanta {
namespace {

constexpr std::string_view PIPELINE_LABEL = "[timing] initial_load (data pipeline only):      ";
constexpr std::string_view MODELS_LABEL = "[timing] update_views (Qt model building):       ";
constexpr std::string_view TOTAL_LABEL = "[timing] initial_load total:                     ";

constexpr int BACKLOG_COLUMNS = 4;
// Reading is most of a later start; the two large tables are read in parts side by side.
constexpr int LEDGER_READ_PARTS = 8;
constexpr int CONTRACTS_READ_PARTS = 6;

struct SourceRows {
  Table ledger;
  Table contracts;
  Table billing;
};

// The three ingested tables, read side by side on connections of their own once the database
// is ready. A missing billing table only empties the backlog, so its read failing is a warning;
// every connection is released before returning or on any failure.
SourceRows read_source_rows(std::string_view ledger_sql, std::string_view contracts_sql,
                            std::string_view billing_sql) {
  // A table this start has just ingested is taken as written instead of being read back.
  IngestedRows ingested;
  Connection db = init_database({ledger_sql, contracts_sql, billing_sql}, ingested);
  SourceRows rows;
  std::optional<std::string> billing_failure;
  run_side_by_side({
      [&] {
        rows.ledger = ingested.ledger
                          ? std::move(*ingested.ledger)
                          : read_table_in_parts(db, ledger_sql, "ledger", LEDGER_READ_PARTS);
      },
      [&] {
        if (ingested.contracts) {
          rows.contracts = std::move(*ingested.contracts);
          return;
        }
        Connection own = open_database();
        rows.contracts = read_table_in_parts(own, contracts_sql, "contracts", CONTRACTS_READ_PARTS);
      },
      [&] {
        if (ingested.billing) {
          rows.billing = std::move(*ingested.billing);
          return;
        }
        try {
          Connection own = open_database();
          rows.billing = read_query(own, billing_sql);
        } catch (const std::exception& e) {
          billing_failure = e.what();
          rows.billing = Table{};
        }
      },
  });
  if (billing_failure) {
    print_warn("Could not read contracts_billing table: " + *billing_failure);
  }
  db.close();
  return rows;
}

// The sorted union of the month columns of the window-wide pivots.
std::vector<MonthLabel> month_list(const Table& p_l, const Table& p_c) {
  std::vector<MonthLabel> months;
  for (const Table* pivot : {&p_l, &p_c}) {
    for (const std::string& name : pivot->names()) {
      if (is_month_column(name)) months.push_back(name);
    }
  }
  std::sort(months.begin(), months.end());
  months.erase(std::unique(months.begin(), months.end()), months.end());
  return months;
}

void fill_selector(QComboBox& selector, const std::vector<MonthLabel>& months,
                   std::optional<std::size_t> current) {
  for (const MonthLabel& month : months) selector.addItem(QString::fromStdString(month));
  if (current) selector.setCurrentIndex(static_cast<int>(*current));
}

}  // namespace

void MainWindow::initial_load() {
  const double t0 = monotonic_seconds();
  try {
    const WaitCursor wait;
    SourceRows rows = read_source_rows(LEDGER_SQL, CONTRACTS_SQL, BILLING_SQL);
    _raw_df_l = rows.ledger;
    _raw_df_c = rows.contracts;

    ensure_ledger_assignments_table();
    ledger_assignments = load_ledger_assignments();
    _df_l_for_pivot = apply_ledger_assignments(rows.ledger, ledger_assignments);
    print_check("Applied " + std::to_string(ledger_assignments.size()) + " ledger assignment(s).");

    _populate_filter_combos();
    _connect_filter_combos();
    _contract_tab_pivots.clear();
    _ledger_tab_pivots.clear();
    _ledger_tab_diffs.clear();

    // The window-wide tables depend only on the rows read: they are made on the pool from copies
    // of them while this thread makes the sub-tab pivots, and put in place once all are made.
    Pending<ContractOutputs> contract_outputs =
        start_on_pool([contracts = rows.contracts] { return build_contract_outputs(contracts); });
    Pending<BacklogData> general = start_on_pool(
        [billing = rows.billing] { return build_backlog_data(&billing, PS_ITEMS_GENERAL); });
    Pending<BacklogData> recurring = start_on_pool(
        [billing = rows.billing] { return build_backlog_data(&billing, PS_ITEMS_RECURRING); });
    Pending<LedgerIndex> ledger_index =
        start_on_pool([ledger = *_df_l_for_pivot] { return LedgerIndex(ledger); });
    _contract_index = ContractIndex(rows.contracts);
    _rebuild_all_contract_tab_pivots();
    _ledger_index = ledger_index.get();
    WindowLedgerPivot window_pivot = window_ledger_pivot(_ledger_index);
    p_l = std::move(window_pivot.p_l);
    p_l_diff = std::move(window_pivot.p_l_diff);
    ContractOutputs contracts = contract_outputs.get();
    p_c = std::move(contracts.p_c);
    all_months = month_list(*p_l, *p_c);
    // The contracts' codes are made on the pool from here on, while this thread makes the ledger
    // sub-tabs, the first backlog model and the sums of the ledger's changes for the fallback.
    Pending<CategoryMap> contract_codes =
        start_on_pool([detail = std::move(contracts.detail), months = all_months] {
          return build_contract_category_map(&detail, months);
        });
    _rebuild_all_ledger_tab_pivots();

    BacklogData general_items = general.get();
    BacklogData recurring_items = recurring.get();
    _backlog_df_general = std::move(general_items.table);
    _backlog_has_remaining_general = std::move(general_items.has_remaining_keys);
    _backlog_df_recurring = std::move(recurring_items.table);
    _backlog_has_remaining_recurring = std::move(recurring_items.has_remaining_keys);
    install_model(*tree_backlog,
                  build_backlog_model(&*_backlog_df_general, &_backlog_has_remaining_general));
    for (int col = 0; col < BACKLOG_COLUMNS; ++col) tree_backlog->resizeColumnToContents(col);

    const LedgerPairChanges ledger_changes = ledger_pair_changes(&*p_l_diff, all_months);
    _contracts_only_category_map = contract_codes.get();
    // Copies of a category map are independent: each write replaces only the inner map it
    // touches, so the three maps never see each other's changes.
    category_map = _contracts_only_category_map;
    fill_from_ledger_changes(category_map, ledger_changes);
    _base_category_map = category_map;
    print_check("Category map built for " + std::to_string(category_map.size()) +
                " (customer, contract) pairs.");

    ensure_category_overrides_table();
    manual_override_keys.clear();
    for (const auto& [key, months] : load_category_overrides()) {
      category_map.ensure(key);
      for (const auto& [month, code] : *months) {
        category_map.set(key, month, code);
        manual_override_keys.insert({key.customer_id, key.contract_id, month});
      }
    }
    print_check("Loaded " + std::to_string(manual_override_keys.size()) +
                " manual category override(s).");

    {
      // Filling and positioning the selectors would otherwise refresh every view per change.
      const QSignalBlocker block_period(period_selector);
      const QSignalBlocker block_from(from_selector);
      const QSignalBlocker block_to(to_selector);
      const MonthDefaults defaults = default_month_positions(all_months, local_now());
      fill_selector(*period_selector, all_months, defaults.highlight);
      fill_selector(*from_selector, all_months, defaults.from);
      fill_selector(*to_selector, all_months, defaults.to);
    }

    const double t1 = monotonic_seconds();
    print_timing(PIPELINE_LABEL, _ms(t0));
    update_views();
    print_timing(MODELS_LABEL, _ms(t1));
    print_timing(TOTAL_LABEL, _ms(t0));
  } catch (const std::exception& e) {
    report_exception("initial_load", e);
    print_line(std::string("Data Load Error: ") + e.what());
  } catch (...) {
    report_unknown_exception("initial_load");
    print_line("Data Load Error: unknown failure");
  }
}

}  // namespace corvanta
