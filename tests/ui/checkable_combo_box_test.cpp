/*
 * Exercises a drop-down with tick boxes in which row 0 is a pinned row standing for all items and
 * the items follow from row 1. Filling it sets ticks, pinned state and summary text without a
 * signal, while a user's toggle emits selectionChanged once. The fill tests read the model
 * directly; the others show the widget and send mouse, wheel and key events, since the popup's
 * behaviour depends on which widget receives a press or release. A toggle also makes the next
 * hidePopup() do nothing, so tests that toggle may have to close the popup twice.
 */
#include "ui/checkable_combo_box.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QWheelEvent>
#include <optional>


namespace corvanta {
namespace {

const QStringList TEN{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};

// Rows count the pinned row as 0, so an item's row is its list position plus one: "B" in TEN is
// row 2.
Qt::CheckState state(const CheckableComboBox& combo, int row) {
  return combo.model()->index(row, 0).data(Qt::CheckStateRole).value<Qt::CheckState>();
}

QString summary(const CheckableComboBox& combo) { return combo.lineEdit()->text(); }

// The drop-down with its popup open, as the user sees it.
class OpenComboBox : public ::testing::Test {
 protected:

  // Both waits matter because click_row takes its point from the popup's geometry, which has to be
  // laid out first. A failed ASSERT here returns from this helper and not from the calling test.
  void open(const QStringList& items, const std::optional<QStringList>& defaults = std::nullopt) {
    combo.set_items(items, defaults);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    combo.showPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(combo.view()->window()));
  }

  bool popup_open() const { return combo.view()->window()->isVisible(); }

  // A click on one popup row: press and release on the popup's viewport.
  void click_row(int row) {
    // visualRect gives viewport coordinates, which is why the events go to the viewport and not to
    // the view itself.
    const QPoint at = combo.view()->visualRect(combo.model()->index(row, 0)).center();
    QTest::mousePress(combo.view()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(combo.view()->viewport(), Qt::LeftButton, {}, at);
  }

  // Loops because the first close after a toggle is swallowed, so a single call could leave the
  // popup open after the test.
  void TearDown() override {
    while (popup_open()) combo.hidePopup();
  }

  CheckableComboBox combo;
};

TEST(CheckableComboBoxFill, StartsEmptyWithoutText) {
  CheckableComboBox combo;
  EXPECT_EQ(combo.model()->rowCount(), 0);
  EXPECT_TRUE(summary(combo).isEmpty());
  EXPECT_TRUE(combo.isEditable());
  EXPECT_TRUE(combo.lineEdit()->isReadOnly());
  EXPECT_TRUE(combo.selected_items().isEmpty());
}

TEST(CheckableComboBoxFill, DefaultsDecideTicksPinnedRowAndText) {
  struct Case {
    const char* name;
    QStringList items;
    // Absent and empty differ: nullopt ticks every item, while an empty list ticks none.
    std::optional<QStringList> defaults;
    Qt::CheckState pinned;
    QStringList selected;
    QString text;
  };
  // Up to three ticked items are named and four or more are counted, but a full selection takes
  // precedence, so one of one reads "All (1)". Names come in item order whatever the order of the
  // defaults: H, B, E gives "B, E, H". A default ticks every row with its text, so a single "A"
  // ticks both.
  const Case cases[] = {
      {"empty list", {}, std::nullopt, Qt::Checked, {}, "(none available)"},
      {"no defaults tick all", TEN, std::nullopt, Qt::Checked, TEN, "All (10)"},
      {"empty defaults tick none", TEN, QStringList{}, Qt::Unchecked, {}, "None selected"},
      {"unknown defaults tick none",
       TEN,
       QStringList{"X", "Y"},
       Qt::Unchecked,
       {},
       "None selected"},
      {"one of one shows the count",
       {"I904"},
       QStringList{"I904"},
       Qt::Checked,
       {"I904"},
       "All (1)"},
      {"two of two", {"A", "B"}, std::nullopt, Qt::Checked, {"A", "B"}, "All (2)"},
      {"three of ten by name",
       TEN,
       QStringList{"H", "B", "E"},
       Qt::PartiallyChecked,
       {"B", "E", "H"},
       "B, E, H"},
      {"four of ten by count",
       TEN,
       QStringList{"A", "B", "C", "J"},
       Qt::PartiallyChecked,
       {"A", "B", "C", "J"},
       "4 of 10 selected"},
      {"duplicates are rows of their own",
       {"A", "A", "B", "C", "D"},
       QStringList{"A"},
       Qt::PartiallyChecked,
       {"A", "A"},
       "A, A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckableComboBox combo;
    QSignalSpy changed(&combo, &CheckableComboBox::selectionChanged);
    combo.set_items(c.items, c.defaults);
    EXPECT_EQ(changed.count(), 0);
    // One row more than the items, for the pinned row.
    ASSERT_EQ(combo.model()->rowCount(), c.items.size() + 1);
    EXPECT_EQ(combo.model()->index(0, 0).data().toString(), "All");
    EXPECT_EQ(state(combo, 0), c.pinned);
    EXPECT_EQ(combo.selected_items(), c.selected);
    EXPECT_EQ(combo.all_items(), c.items);
    EXPECT_EQ(summary(combo), c.text);
    for (int row = 0; row < combo.model()->rowCount(); ++row) {
      // Enabled must be the sole flag. With ItemIsUserCheckable, Qt's own delegate could flip the
      // tick as well as the widget, and with ItemIsSelectable a click could choose the row.
      EXPECT_EQ(combo.model()->flags(combo.model()->index(row, 0)), Qt::ItemIsEnabled);
    }
  }
}

TEST(CheckableComboBoxFill, RefillResetsTicksAndLabelWithoutSignal) {
  CheckableComboBox combo;
  QSignalSpy changed(&combo, &CheckableComboBox::selectionChanged);
  combo.set_items(TEN, QStringList{"A"});
  // The second fill has no defaults, so all four new items are ticked and nothing of the earlier
  // choice of "A" remains. The custom label changes the pinned row but not the summary, which
  // still says "All (4)".
  combo.set_items({"X", "Y", "Z", "W"}, std::nullopt, "Every account");
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(combo.model()->index(0, 0).data().toString(), "Every account");
  EXPECT_EQ(summary(combo), "All (4)");
  EXPECT_EQ(combo.selected_items(), QStringList({"X", "Y", "Z", "W"}));
}

TEST_F(OpenComboBox, ClickOnItemRowsTogglesAndKeepsThePinnedRowInStep) {
  open({"A", "B", "C", "D"}, QStringList{"A", "B", "C"});
  QSignalSpy changed(&combo, &CheckableComboBox::selectionChanged);
  ASSERT_EQ(state(combo, 0), Qt::PartiallyChecked);

  click_row(4);  // the last unticked item
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(state(combo, 4), Qt::Checked);
  EXPECT_EQ(state(combo, 0), Qt::Checked);
  EXPECT_EQ(summary(combo), "All (4)");

  for (int row : {1, 2, 3}) click_row(row);
  // One signal from the first click plus three from the loop. Rows 1 to 3 are now unticked,
  // leaving D alone.
  EXPECT_EQ(changed.count(), 4);
  EXPECT_EQ(state(combo, 0), Qt::PartiallyChecked);
  EXPECT_EQ(summary(combo), "D");

  click_row(4);  // the last ticked item
  EXPECT_EQ(changed.count(), 5);
  EXPECT_EQ(state(combo, 0), Qt::Unchecked);
  EXPECT_EQ(summary(combo), "None selected");
  EXPECT_TRUE(popup_open());
}

TEST_F(OpenComboBox, PinnedRowTicksThenUnticksEverything) {
  open(TEN, QStringList{"A", "B"});
  QSignalSpy changed(&combo, &CheckableComboBox::selectionChanged);

  // From a partial state the pinned row ticks everything instead of inverting each item. Eight
  // items change, yet a single signal is sent.
  click_row(0);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(combo.selected_items(), TEN);
  EXPECT_EQ(state(combo, 0), Qt::Checked);
  EXPECT_EQ(summary(combo), "All (10)");

  click_row(0);
  EXPECT_EQ(changed.count(), 2);
  EXPECT_TRUE(combo.selected_items().isEmpty());
  EXPECT_EQ(state(combo, 0), Qt::Unchecked);
  EXPECT_EQ(summary(combo), "None selected");
}

TEST_F(OpenComboBox, PinnedRowAloneFlipsAndSignals) {
  open({});
  QSignalSpy changed(&combo, &CheckableComboBox::selectionChanged);
  // With no items there is nothing to derive the pinned state from, so its own tick flips. It
  // starts checked, hence unchecked comes first.
  click_row(0);
  EXPECT_EQ(state(combo, 0), Qt::Unchecked);
  click_row(0);
  EXPECT_EQ(state(combo, 0), Qt::Checked);
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(summary(combo), "(none available)");
}

TEST_F(OpenComboBox, ReleaseOffTheRowsChangesNothing) {
  open({"A", "B"});
  QSignalSpy changed(&combo, &CheckableComboBox::selectionChanged);
  // Five pixels below the viewport's lower edge, where no row can be hit; the ASSERT confirms it
  // before the release is sent.
  const QPoint below(5, combo.view()->viewport()->height() + 5);
  ASSERT_FALSE(combo.view()->indexAt(below).isValid());
  QTest::mouseRelease(combo.view()->viewport(), Qt::LeftButton, {}, below);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(combo.selected_items(), QStringList({"A", "B"}));
  combo.hidePopup();
  EXPECT_FALSE(popup_open()) << "no toggle, so nothing to swallow";
}

TEST_F(OpenComboBox, FirstCloseAfterTogglesIsSwallowed) {
  open(TEN);
  click_row(1);
  click_row(2);
  // Two toggles came before, but one close is swallowed, not two: the toggles do not add up.
  combo.hidePopup();
  EXPECT_TRUE(popup_open());
  combo.hidePopup();
  EXPECT_FALSE(popup_open());
}

TEST_F(OpenComboBox, ClickOnRowNeitherChoosesNorCloses) {
  open(TEN);
  // The current index is compared because an ordinary combo box would make the clicked row current
  // and close its popup.
  const int current = combo.currentIndex();
  click_row(5);
  EXPECT_TRUE(popup_open());
  EXPECT_EQ(combo.currentIndex(), current);
  EXPECT_EQ(summary(combo), "9 of 10 selected");
}

// While the popup is open, Qt hands the release of the opening press to the popup window, or to
// the row under the pointer when the popup covers it.
TEST(CheckableComboBoxClosed, PressOnTextOpensThePopupAndItsReleaseKeepsItOpen) {
  CheckableComboBox combo;
  combo.set_items(TEN, QStringList{"C"});
  combo.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
  QSignalSpy changed(&combo, &CheckableComboBox::selectionChanged);
  QWidget* popup = combo.view()->window();
  QWidget* viewport = combo.view()->viewport();
  // Computed on demand, since the row's position is known only once the popup has been laid out.
  const auto row_2 = [&combo] {
    return combo.view()->visualRect(combo.model()->index(2, 0)).center();
  };

  for (QWidget* release_target : {popup, viewport}) {
    SCOPED_TRACE(release_target == popup ? "release outside the popup" : "release over a row");
    QTest::mousePress(combo.lineEdit(), Qt::LeftButton, {}, combo.lineEdit()->rect().center());
    ASSERT_TRUE(popup->isVisible());
    // A press on a line edit could start a text selection; here it must do no more than open the
    // popup.
    EXPECT_FALSE(combo.lineEdit()->hasSelectedText());
    ASSERT_TRUE(combo.view()->indexAt(row_2()).isValid());
    const QPoint at = release_target == popup ? QPoint(-10, -10) : row_2();
    QTest::mouseRelease(release_target, Qt::LeftButton, {}, at);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(changed.count(), 0);
    // One call has to be enough here: the opening release toggled nothing, so there is no close to
    // swallow.
    combo.hidePopup();
    EXPECT_FALSE(popup->isVisible());
  }

  // Once the opening press is over, a click on a row toggles it as usual.
  QTest::mousePress(combo.lineEdit(), Qt::LeftButton, {}, combo.lineEdit()->rect().center());
  // This release completes the opening click. Without it, the release over the row below would be
  // taken for the end of that click and toggle nothing.
  QTest::mouseRelease(popup, Qt::LeftButton, {}, QPoint(-10, -10));
  QTest::mousePress(viewport, Qt::LeftButton, {}, row_2());
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, row_2());
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(combo.selected_items(), QStringList({"B", "C"}));
  while (popup->isVisible()) combo.hidePopup();
}

// The closed drop-down shows the summary only: neither the wheel nor the arrow keys nor Enter
// may put an item's text there or add a row.
TEST(CheckableComboBoxClosed, WheelKeysAndEnterKeepTheSummary) {
  CheckableComboBox combo;
  combo.set_items({"A", "B", "C", "D", "E"}, QStringList{"B", "C"});
  combo.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
  combo.activateWindow();
  combo.setFocus();
  QSignalSpy changed(&combo, &CheckableComboBox::selectionChanged);

  // The text is checked after every step, not just at the end, so a change that the opposite notch
  // would undo is still caught.
  for (int delta : {-120, -120, 120, -120}) {
    const QPoint at = combo.rect().center();
    QWheelEvent wheel(at, combo.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&combo, &wheel);
    EXPECT_EQ(summary(combo), "B, C");
  }
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_End}) {
    QTest::keyClick(&combo, key);
    EXPECT_EQ(summary(combo), "B, C");
  }
  // Sent to the line edit because an editable QComboBox by default inserts the entered text as a
  // new row on Return. The six rows checked below are the five items and the pinned one.
  QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
  EXPECT_EQ(summary(combo), "B, C");
  EXPECT_EQ(combo.model()->rowCount(), 6);
  EXPECT_EQ(combo.all_items().size(), 5);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(combo.selected_items(), QStringList({"B", "C"}));
}

}  // namespace
}  // namespace corvanta
