#include <exception>
#include <string>

#include "core/console.h"
#include "core/timing.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/table_io.h"
#include "ui/main_window.h"

namespace corvanta {
namespace {

constexpr std::string_view PIPELINE_LABEL = "[timing] initial_load (data pipeline only):      ";
constexpr std::string_view MODELS_LABEL = "[timing] update_views (Qt model building):       ";
constexpr std::string_view TOTAL_LABEL = "[timing] initial_load total:                     ";

struct SourceRows {
  Table ledger;
  Table contracts;
  Table billing;
};

// The three ingested tables. A missing billing table only empties the backlog, so its read
// failing is a warning; the connection is released before returning or on any failure.
SourceRows read_source_rows(std::string_view ledger_sql, std::string_view contracts_sql,
                            std::string_view billing_sql) {
  Connection db = init_database();
  SourceRows rows;
  rows.ledger = read_query(db, ledger_sql);
  rows.contracts = read_query(db, contracts_sql);
  try {
    rows.billing = read_query(db, billing_sql);
  } catch (const std::exception& e) {
    print_warn(std::string("Could not read contracts_billing table: ") + e.what());
    rows.billing = Table{};
  }
  db.close();
  return rows;
}

}  // namespace

void MainWindow::initial_load() {
  const double t0 = monotonic_seconds();
  try {
    SourceRows rows = read_source_rows(LEDGER_SQL, CONTRACTS_SQL, BILLING_SQL);
    _raw_df_l = rows.ledger;
    _raw_df_c = rows.contracts;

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
