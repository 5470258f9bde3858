// Texts reach the workbook as the window shows them: one that another program stored in another
// encoding than UTF-8, and one that holds what XLSX readers take for an escape.

#include <QString>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "reliability/export_box.h"
#include "reliability/reliability_fixture.h"
#include "support/archive_parts.h"
#include "support/model_search.h"

namespace corvanta::testing {
namespace {

const std::string EXPORT_NAME = "MRR_Export_20240315_090000.xlsx";
const char* const CONTRACTS_SHEET = "xl/worksheets/sheet1.xml";
const char* const LEDGER_SHEET = "xl/worksheets/sheet2.xml";

// Whether a cell of `sheet` holds exactly `text`, as the file writes it.
bool holds_cell(const std::map<std::string, std::string>& parts, const std::string& sheet,
                const std::string& text) {
  return parts.at(sheet).find("<t>" + text + "</t>") != std::string::npos;
}

// A text in the database as SQL writes its bytes, whatever they are.
std::string sql_bytes(const std::string& bytes) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out = "CAST(X'";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out + "' AS TEXT)";
}

// Beta's name in Latin-1 and its contract's name with a lone surrogate, written into the
// database by another program: the window shows each bad byte as U+FFFD, and the export writes
// what the window shows instead of breaking the workbook.
TEST_F(FaultTest, TextsStoredInAnotherEncodingAreExportedAsTheWindowShowsThem) {
  const AppRun first = run_app(dir.path());
  ASSERT_TRUE(first.err.empty()) << first.err.front();
  const std::string latin1 = "Br\xF8nn\xF8y";
  const std::string surrogate = "Beta \xED\xA0\x80 MS";
  for (const char* table : {"contracts", "ledger"}) {
    execute_sql(db_file(),
                "UPDATE " + std::string(table) + " SET customer_name = " + sql_bytes(latin1) +
                    ", contract_name = " + sql_bytes(surrogate) + " WHERE customer_id = 'C2'");
  }
  const QString shown_customer = QString::fromUtf8(latin1.data(), qsizetype(latin1.size()));
  const QString shown_contract = QString::fromUtf8(surrogate.data(), qsizetype(surrogate.size()));
  ASSERT_EQ(shown_customer, QStringLiteral(u"Br\uFFFDnn\uFFFDy"));

  std::optional<ExportBox> box;
  bool window_shows_them = false;
  const AppRun run = run_app(dir.path(), [&](MainWindow& window) {
    const QAbstractItemModel& tree = *(*window.contract_trees.find("MS"))->model();
    const auto shows = [&tree](const QString& text) {
      return find_index(tree,
                        [&text](const QModelIndex& index) {
                          return index.data().toString().contains(text);
                        })
          .has_value();
    };
    window_shows_them = shows(shown_customer) && shows(shown_contract);
    box = export_from(window);
  });
  EXPECT_TRUE(window_shows_them);
  ASSERT_TRUE(box.has_value()) << "no message box";
  ASSERT_EQ(box->title, QStringLiteral("Export Successful")) << box->text.toStdString();
  const std::map<std::string, std::string> parts = read_archive_parts(dir.path() / EXPORT_NAME);
  for (const char* sheet : {CONTRACTS_SHEET, LEDGER_SHEET}) {
    EXPECT_TRUE(holds_cell(parts, sheet, shown_customer.toUtf8().toStdString())) << sheet;
    EXPECT_TRUE(holds_cell(parts, sheet, shown_contract.toUtf8().toStdString())) << sheet;
  }
  EXPECT_TRUE(run.err.empty()) << run.err.front();
}

// Names that hold "_x000D_", or "_x0000_" beside a real NUL: the underscore that begins each is
// written escaped, so that a reader shows the characters themselves and the NUL as a NUL.
TEST_F(FaultTest, TextsThatLookLikeEscapesKeepTheirCharacters) {
  const std::string nul(1, '\0');
  struct Name {
    std::string customer;
    std::string written;
  };
  const std::vector<Name> names{
      {"Lit_x000D_Name", "Lit_x005F_x000D_Name"},
      {"Z_x0000_" + nul + "End", "Z_x005F_x0000__x0000_End"},
  };
  std::string contracts(HANDLER_CONTRACTS_CSV);
  std::string ledger(HANDLER_LEDGER_CSV);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string n = std::to_string(i + 5);
    const std::string keys = "C" + n + "," + names[i].customer + ",K" + n + ",Plan " + n;
    contracts += keys + ",1,M100,Managed service,2024-02-01,100,Active,\n";
    ledger += "40101,-100," + keys + ",2024-02-15,R-" + n + "\n";
  }
  dir.write("data_source/contracts.csv", contracts);
  dir.write("data_source/ledger.csv", ledger);

  std::optional<ExportBox> box;
  const AppRun run = run_app(dir.path(), [&](MainWindow& window) { box = export_from(window); });
  ASSERT_TRUE(box.has_value()) << "no message box";
  ASSERT_EQ(box->title, QStringLiteral("Export Successful")) << box->text.toStdString();
  const std::map<std::string, std::string> parts = read_archive_parts(dir.path() / EXPORT_NAME);
  for (const Name& name : names) {
    for (const char* sheet : {CONTRACTS_SHEET, LEDGER_SHEET}) {
      EXPECT_TRUE(holds_cell(parts, sheet, name.written)) << sheet << ": " << name.written;
    }
  }
  EXPECT_TRUE(run.err.empty()) << run.err.front();
}

}  // namespace
}  // namespace corvanta::testing
