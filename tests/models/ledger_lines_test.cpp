// Which ledger lines can be assigned, how they are styled and what every cell of theirs answers.

#include <gtest/gtest.h>

#include "models/font_cache.h"
#include "models/model_check.h"
#include "models/palette.h"
#include "models/pivot_fixture.h"
#include "models/roles.h"
#include "models/tree_builder.h"

namespace corvanta {
namespace {

using testing::answered;
using testing::brush;
using testing::make_pivot;
using testing::PivotRow;

// Two months, to match the two amounts that posting() gives each row: make_pivot reads one amount
// per month, so a third month here would read past them.
const std::vector<MonthLabel> kMonths{"2024-01", "2024-02"};
const std::vector<int> kAssignRoles{ROLE_IS_UNASSIGNED_REF, ROLE_CUSTOMER_ID, ROLE_REF_NO,
                                    ROLE_ASSIGNED_CONTRACT_ID, ROLE_CAN_CLEAR};
// All nine roles are asked, not just the assignment ones, so the number answered also shows that
// the contract, month and category roles stay silent on a ledger line.
const std::vector<int> kAllCustomRoles{
    ROLE_CUSTOMER_ID,       ROLE_CONTRACT_ID,          ROLE_MONTH,
    ROLE_IS_CATEGORY_CELL,  ROLE_CATEGORY_CODE,        ROLE_REF_NO,
    ROLE_IS_UNASSIGNED_REF, ROLE_ASSIGNED_CONTRACT_ID, ROLE_CAN_CLEAR};

const QString kMoveTip = "Right-click or double-click to move to a different contract.";
const QString kAssignedTip = "Manually assigned. Right-click or double-click to change or clear.";
const QString kUnassignedTip = "No contract assigned. Right-click or double-click to assign.";

// Names are derived from the ids, so a row varies only by customer, contract and reference.
PivotRow posting(std::string cid, std::string ctid, Value ref) {
  return {cid, "Name " + cid, ctid, "Contract " + ctid, ref, {10.0, 20.0}};
}

// SetUp fills the pivot and the stored assignments before each test. build() makes a model from
// them and line() finds a row by its label, so the tests do not depend on row numbers.
class LedgerLines : public ::testing::Test {
 protected:
  void SetUp() override {
    // Customer 10 has lines inside a contract, lines without one and a reference held as an
    // integer; the last three rows use sentinel customer ids.
    pivot_ = make_pivot(kMonths, {
                                     posting("10", "C1", Value::text("R1")),
                                     posting("10", "C1", Value::text("R2")),
                                     posting("10", "Uncategorized", Value::text("R3")),
                                     posting("10", "Uncategorized", Value::text("R4")),
                                     posting("10", "C1", Value::integer(123)),
                                     posting("Missing ID", "C9", Value::text("S1")),
                                     posting("Missing Info", "Uncategorized", Value::text("S2")),
                                     posting("Uncategorized", "C9", Value::text("S3")),
                                 });
    // Each key pairs a reference with a customer. "123" is stored as text yet must match the
    // integer cell, R1 is stored for customer 99 and so must not match the line of customer 10,
    // and R4 has no key.
    refs_ = {{"R2", "10"},         {"R3", "10"},           {"123", "10"},
             {"S1", "Missing ID"}, {"S2", "Missing Info"}, {"S3", "Uncategorized"},
             {"R1", "99"}};
  }

  // Without refs the option is a null pointer, not an empty set.
  [[nodiscard]] std::unique_ptr<QAbstractItemModel> build(bool with_refs) const {
    TreeOptions options;
    options.is_ledger = true;
    options.assigned_refs = with_refs ? &refs_ : nullptr;
    return build_qt_model(pivot_, "2024-01", kMonths, options);
  }

  // The line whose label is `label`, searched under every customer and contract.
  static QModelIndex line(const QAbstractItemModel& model, const std::string& label, int col = 0) {
    // Compares the column 0 texts but returns column `col` of the matching row. The first match
    // wins, so labels must be unique in the pivot.
    for (int c = 0; c < model.rowCount(); ++c) {
      const QModelIndex customer = model.index(c, 0);
      for (int k = 0; k < model.rowCount(customer); ++k) {
        const QModelIndex contract = model.index(k, 0, customer);
        for (int l = 0; l < model.rowCount(contract); ++l) {
          if (testing::text(model.index(l, 0, contract)) == label)
            return model.index(l, col, contract);
        }
      }
    }
    // An invalid index answers no role, which would satisfy the checks that expect no answers, so
    // a missing line has to fail here by itself.
    ADD_FAILURE() << "no line " << label;
    return {};
  }

  Table pivot_;
  AssignmentKeySet refs_;
};

// What one line must answer; a null `label_fg` means the label has no colour of its own.
struct Expected {
  const char* label;
  const QString* tooltip;
  const QBrush* label_fg;
  bool italic;
  const char* assigned_ctid;  // nullptr: none
  bool can_clear;
};

TEST_F(LedgerLines, StylingAndRolesOfAssignableLines) {
  auto model = build(true);
  testing::expect_passes_model_tester(*model);
  const Expected cases[] = {
      {"Ref R1", &kMoveTip, nullptr, false, "C1", false},  // its key is stored for another customer
      {"Ref R2", &kAssignedTip, &BR_ASSIGNED_REF_FG, true, "C1", true},
      {"Ref R3", &kUnassignedTip, &BR_UNASSIGNED_REF_FG, true, nullptr, true},
      {"Ref R4", &kUnassignedTip, &BR_UNASSIGNED_REF_FG, true, nullptr, false},
      {"Ref 123", &kAssignedTip, &BR_ASSIGNED_REF_FG, true, "C1", true},
  };
  for (const Expected& e : cases) {
    SCOPED_TRACE(e.label);
    const QModelIndex label = line(*model, e.label);
    EXPECT_EQ(label.data(Qt::ToolTipRole).toString(), *e.tooltip);
    // Validity is checked apart from the colour, since brush() turns a missing answer into a
    // default brush.
    EXPECT_EQ(label.data(Qt::ForegroundRole).isValid(), e.label_fg != nullptr);
    if (e.label_fg) {
      EXPECT_EQ(brush(label, Qt::ForegroundRole), *e.label_fg);
    }
    EXPECT_EQ(label.data(Qt::FontRole).isValid(), e.italic);
    if (e.italic) {
      EXPECT_EQ(label.data(Qt::FontRole).value<QFont>(), _qfont(false, true));
    }

    // The label and every month cell answer the same five roles.
    for (int col : {0, 1, 2}) {
      const QModelIndex index = line(*model, e.label, col);
      // Assignable lines share four roles: the flag, the customer, the reference and whether it
      // can be cleared. A line inside a contract adds the contract id, making five.
      EXPECT_EQ(answered(index, kAllCustomRoles).size(), e.assigned_ctid ? 5U : 4U);
      // True for R1 as well, which sits in C1: the role marks a line as assignable, not as lacking
      // a contract.
      EXPECT_TRUE(index.data(ROLE_IS_UNASSIGNED_REF).toBool());
      EXPECT_EQ(index.data(ROLE_CUSTOMER_ID).toString(), "10");
      // Drops the four characters of "Ref ", so "Ref 123" must answer "123".
      EXPECT_EQ(index.data(ROLE_REF_NO).toString().toStdString(), std::string(e.label).substr(4));
      EXPECT_EQ(index.data(ROLE_CAN_CLEAR).toBool(), e.can_clear);
      // toBool() also gives false for an invalid value; the type shows that a real false was
      // answered.
      EXPECT_EQ(index.data(ROLE_CAN_CLEAR).typeId(), QMetaType::Bool);
      if (e.assigned_ctid) {
        EXPECT_EQ(index.data(ROLE_ASSIGNED_CONTRACT_ID).toString(), e.assigned_ctid);
      }
    }
    // Tooltip, colour and slant belong to the label only.
    const QModelIndex amount = line(*model, e.label, 1);
    EXPECT_EQ(testing::text(amount), "10.00");
    EXPECT_TRUE(answered(amount, {Qt::ToolTipRole, Qt::ForegroundRole, Qt::FontRole}).empty());
  }
}

TEST_F(LedgerLines, SentinelCustomersAreNeverInteractive) {
  // refs_ holds a key for each of these lines, so their silence must come from the customer id and
  // not from a missing assignment.
  auto model = build(true);
  for (const char* label : {"Ref S1", "Ref S2", "Ref S3"}) {
    for (int col : {0, 1}) {
      const QModelIndex index = line(*model, label, col);
      EXPECT_TRUE(answered(index, kAllCustomRoles).empty()) << label;
      EXPECT_TRUE(answered(index, {Qt::ToolTipRole, Qt::ForegroundRole, Qt::FontRole}).empty())
          << label;
    }
  }
}

TEST_F(LedgerLines, WithoutStoredAssignmentsNothingCanBeCleared) {
  auto model = build(false);
  for (const char* label : {"Ref R1", "Ref R2", "Ref R3", "Ref 123"}) {
    const QModelIndex index = line(*model, label);
    EXPECT_FALSE(index.data(ROLE_CAN_CLEAR).toBool()) << label;
    // The role must still be answered, as false, rather than be left out.
    EXPECT_TRUE(index.data(ROLE_CAN_CLEAR).isValid()) << label;
  }
  // With refs_ this line has the assigned tooltip; without it, a line in a contract falls back to
  // the move tooltip.
  EXPECT_EQ(line(*model, "Ref R2").data(Qt::ToolTipRole).toString(), kMoveTip);
  EXPECT_EQ(line(*model, "Ref R3").data(Qt::ToolTipRole).toString(), kUnassignedTip);
}

}  // namespace
}  // namespace corvanta
