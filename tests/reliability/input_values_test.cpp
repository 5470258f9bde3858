// Input values that read differently from how they look, through the real start-up: white space
// that is not ASCII, amounts whose sum overflows, dates written with a time and a zone.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QTreeView>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "reliability/reliability_fixture.h"

namespace corvanta::testing {
namespace {

// `csv` with every `from` replaced by `to`.
std::string replaced(std::string_view csv, std::string_view from, std::string_view to) {
  std::string out(csv);
  for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at)) {
    out.replace(at, from.size(), to);
    at += to.size();
  }
  return out;
}

// True when some row of some tree of `trees` has `text` in column 0.
bool some_tree_shows(const TabMap<QTreeView*>& trees, const QString& text) {
  for (const auto& [key, tree] : trees) {
    if (tree->model() == nullptr) continue;
    if (find_index(*tree->model(), [&](const QModelIndex& i) {
          return i.column() == 0 && i.data().toString() == text;
        })) {
      return true;
    }
  }
  return false;
}

const std::string NBSP = "\u00A0";
const std::string EM_SPACE = "\u2003";
const std::string IDEOGRAPHIC_SPACE = "\u3000";

// Statuses and billed flags padded with white space that is not ASCII read as their words.
TEST_F(FaultTest, UnicodeWhiteSpaceAroundStatusAndBilledIsTrimmed) {
  std::string contracts(HANDLER_CONTRACTS_CSV);
  contracts = replaced(contracts, "2024-01-01,500,Active", "2024-01-01,500,Terminated" + NBSP);
  contracts =
      replaced(contracts, "2024-02-01,500,Active", "2024-02-01,500," + EM_SPACE + "Terminated");
  contracts = replaced(contracts, "2024-03-01,500,Active",
                       "2024-03-01,500," + IDEOGRAPHIC_SPACE + "TERMINATED" + NBSP);
  dir.write("data_source/contracts.csv", contracts);
  dir.write("data_source/contractsbilling.csv",
            replaced(HANDLER_BILLING_CSV, "300,False,Active",
                     "300," + EM_SPACE + "True" + NBSP + ",Active"));

  bool acme_cloud_shown = true;
  bool beta_outstanding = true;
  const AppRun run = run_app(dir.path(), [&](MainWindow& window) {
    acme_cloud_shown = some_tree_shows(window.contract_trees, QStringLiteral("K2 - Acme Cloud"));
    beta_outstanding = window._backlog_has_remaining_general.contains({"C2", "K3"});
  });
  EXPECT_FALSE(acme_cloud_shown) << "terminated lines are shown";
  EXPECT_FALSE(beta_outstanding) << "a billed row counts as unbilled";
  EXPECT_FALSE(any_line_has(run.out, "Data Load Error"));
  EXPECT_TRUE(run.err.empty()) << run.err.front();
}

// The column of `month` in `tree`, or -1.
int month_column(const QTreeView& tree, const QString& month) {
  const QAbstractItemModel& model = *tree.model();
  for (int col = 0; col < model.columnCount(); ++col) {
    if (model.headerData(col, Qt::Horizontal).toString() == month) return col;
  }
  return -1;
}

// The texts of every cell of `tree` in column `col`, depth first.
QStringList column_texts(const QAbstractItemModel& model, int col, const QModelIndex& parent = {}) {
  QStringList texts;
  for (int row = 0; row < model.rowCount(parent); ++row) {
    texts.append(model.index(row, col, parent).data().toString());
    texts.append(column_texts(model, col, model.index(row, 0, parent)));
  }
  return texts;
}

// Two amounts of 1e308 in one month overflow: the contract line and the ledger posting keep
// their rows and show infinity, and the summary shows it too, never "nan".
TEST_F(FaultTest, OverflowingSumsShowAsInfinityInTheirRows) {
  dir.write("data_source/contracts.csv",
            std::string(HANDLER_CONTRACTS_CSV) +
                "C3,Gamma,K5,Gamma MS,1,M100,Managed service,2024-02-01,1e308,Active,\n"
                "C3,Gamma,K5,Gamma MS,1,M100,Managed service,2024-02-01,1e308,Active,\n");
  dir.write("data_source/ledger.csv", std::string(HANDLER_LEDGER_CSV) +
                                          "40101,-1e308,C3,Gamma,K5,Gamma MS,2024-02-15,R-8\n"
                                          "40101,-1e308,C3,Gamma,K5,Gamma MS,2024-02-16,R-8\n");

  std::string contract_line;
  std::string ledger_line_text;
  QStringList summary_feb;
  const AppRun run = run_app(dir.path(), [&](MainWindow& window) {
    const QString gamma = QStringLiteral("K5 - Gamma MS");
    for (const auto& [key, tree] : window.contract_trees) {
      const auto contract = row_titled(*tree, gamma);
      if (!contract) continue;
      const QModelIndex line = tree->model()->index(0, 0, *contract);
      contract_line =
          line.siblingAtColumn(month_column(*tree, FEB)).data().toString().toStdString();
    }
    QTreeView& ledger = ledger_ms(window);
    if (const auto line = ledger_line(ledger, QStringLiteral("C3"), QStringLiteral("R-8"))) {
      ledger_line_text =
          line->siblingAtColumn(month_column(ledger, FEB)).data().toString().toStdString();
    }
    summary_feb =
        column_texts(*window.tree_summary->model(), month_column(*window.tree_summary, FEB));
  });
  EXPECT_EQ(contract_line, "inf");
  EXPECT_EQ(ledger_line_text, "inf");
  EXPECT_TRUE(summary_feb.contains(QStringLiteral("inf"))) << summary_feb.join('|').toStdString();
  EXPECT_FALSE(summary_feb.contains(QStringLiteral("nan"))) << summary_feb.join('|').toStdString();
  EXPECT_FALSE(any_line_has(run.out, "Data Load Error"));
  EXPECT_TRUE(run.err.empty()) << run.err.front();
}

// `csv` with each date of 2024 ("2024-" up to the next comma) passed through `rewrite`.
std::string with_dates(std::string_view csv,
                       const std::function<std::string(std::string)>& rewrite) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = csv.find(",2024-"); at != std::string_view::npos;
       at = csv.find(",2024-", from)) {
    const std::size_t end = csv.find(',', at + 1);
    out.append(csv.substr(from, at + 1 - from));
    out.append(rewrite(std::string(csv.substr(at + 1, end - at - 1))));
    from = end;
  }
  return out.append(csv.substr(from));
}

// A ledger exported with timestamps in a zone, some dates unpadded, and contract lines dated by
// year and month alone: every posting and line lands in the month written.
TEST_F(FaultTest, IsoTimestampsUnpaddedDatesAndYearMonthsGiveTheirMonths) {
  int row = 0;
  dir.write("data_source/ledger.csv", with_dates(HANDLER_LEDGER_CSV, [&row](std::string date) {
              switch (row++ % 3) {
                case 0:
                  return date + "T00:00:00Z";
                case 1:
                  return date + "T00:00:00.000+02:00";
                default:  // 2024-03-05 as 2024-3-5
                  return date.substr(0, 5) + std::to_string(std::stoi(date.substr(5, 2))) + "-" +
                         std::to_string(std::stoi(date.substr(8, 2))) + " 23:59:59-0500";
              }
            }));
  dir.write("data_source/contracts.csv",
            with_dates(HANDLER_CONTRACTS_CSV, [](std::string date) { return date.substr(0, 7); }));

  std::vector<MonthLabel> months;
  std::string r1_in_january;
  std::string k1_in_march;
  const AppRun run = run_app(dir.path(), [&](MainWindow& window) {
    months = window.all_months;
    QTreeView& ledger = ledger_ms(window);
    if (const auto line = ledger_line(ledger, ACME, QStringLiteral("R-1"))) {
      r1_in_january = line->siblingAtColumn(month_column(ledger, QStringLiteral("2024-01")))
                          .data()
                          .toString()
                          .toStdString();
    }
    for (const auto& [key, contracts] : window.contract_trees) {
      if (const auto k1 = row_titled(*contracts, QStringLiteral("K1 - Acme MS"))) {
        k1_in_march = k1->siblingAtColumn(month_column(*contracts, QStringLiteral("2024-03")))
                          .data()
                          .toString()
                          .toStdString();
      }
    }
  });
  EXPECT_EQ(months, (std::vector<MonthLabel>{"2024-01", "2024-02", "2024-03"}));
  EXPECT_EQ(r1_in_january, "1,000.00");
  EXPECT_EQ(k1_in_march, "1,500.00");
  EXPECT_TRUE(any_line_has(run.out, "Category map built for 5 (customer, contract) pairs."));
  EXPECT_TRUE(run.err.empty()) << run.err.front();
}

}  // namespace
}  // namespace corvanta::testing
