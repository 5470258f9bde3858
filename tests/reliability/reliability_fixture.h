#pragma once
// The working folder of a fault test: the handler fixture's inputs, its fixed clock, and the
// two decisions the tests store and look for afterwards.

#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "core/types.h"
#include "reliability/app_run.h"
#include "reliability/decision_gestures.h"
#include "reliability/stored_state.h"
#include "support/temp_dir.h"
#include "ui/handler_fixture.h"
#include "ui/local_time.h"
#include "ui/main_window.h"

namespace corvanta::testing {

inline const std::filesystem::path DB_FILE = "data_source/mrr_data.db";

// Acme's K1 in February set to 100; Acme's R-9 moved to K2.
inline const QString ACME = QStringLiteral("C1");
inline const QString K1 = QStringLiteral("K1");
inline const QString K2 = QStringLiteral("K2");
inline const QString FEB = QStringLiteral("2024-02");
inline const QString R9 = QStringLiteral("R-9");
inline constexpr CategoryCode CHOSEN_CODE = 100;
inline const OverrideKey STORED_OVERRIDE{"C1", "K1", "2024-02"};
inline const AssignmentKey STORED_ASSIGNMENT{"R-9", "C1"};
inline const std::string OVERRIDE_ROW = "C1|K1|2024-02";
inline const std::string ASSIGNMENT_ROW = "R-9|C1";

inline const std::string EXISTING_DB =
    "--- [CHECK] Existing database found. Skipping CSV ingestion. ---";

// The names in the folder that look like an export.
inline std::vector<std::string> exports_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("MRR_Export_")) names.push_back(name);
  }
  return names;
}

// Public, so that the cases of a parameter table can arrange the folder.
class FaultTest : public ::testing::Test {
 public:
  FaultTest() { write_handler_inputs(dir); }

  [[nodiscard]] std::filesystem::path db_file() const { return dir.path() / DB_FILE; }

  // A first start that builds the database and stores both decisions through the window.
  void store_both_decisions() const {
    const AppRun run = run_app(dir.path(), [](MainWindow& window) {
      EXPECT_TRUE(set_override(window, ACME, K1, FEB, CHOSEN_CODE));
      EXPECT_TRUE(assign_reference(window, ACME, R9, K2));
    });
    ASSERT_TRUE(run.err.empty()) << run.err.front();
    expect_both_stored();
  }

  // The database holds exactly the two decisions.
  void expect_both_stored() const {
    const auto state = read_stored_state(db_file());
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->overrides,
              (std::map<std::string, std::string>{{OVERRIDE_ROW, std::to_string(CHOSEN_CODE)}}));
    EXPECT_EQ(state->assignments,
              (std::map<std::string, std::string>{{ASSIGNMENT_ROW, "K2|Acme Cloud"}}));
  }

  // A start that finds both decisions and shows them: counted, in the maps, R-9 under K2.
  void expect_next_start_shows_both() const {
    bool shown = false;
    const AppRun run = run_app(dir.path(), [&shown](MainWindow& window) {
      const auto line = ledger_line(ledger_ms(window), ACME, R9);
      shown = window.manual_override_keys.contains(STORED_OVERRIDE) &&
              window.category_map.code({"C1", "K1"}, "2024-02") == CHOSEN_CODE &&
              window.ledger_assignments.contains(STORED_ASSIGNMENT) && line &&
              contract_of(*line) == QStringLiteral("K2 - Acme Cloud");
    });
    EXPECT_TRUE(any_line_has(run.out, "--- [CHECK] Applied 1 ledger assignment(s). ---"));
    EXPECT_TRUE(any_line_has(run.out, "--- [CHECK] Loaded 1 manual category override(s). ---"));
    EXPECT_TRUE(shown) << "the stored decisions are not what the window shows";
    EXPECT_TRUE(run.err.empty()) << run.err.front();
  }

  TempDir dir;
  LocalTimeOverride now{fixture_now()};
};

}  // namespace corvanta::testing
