/*
 * Compares ReportItemDelegate with Qt's own QStyledItemDelegate on the same kind of cells, first
 * by single size hints and then by the column widths a tree view works out from them. Both tests
 * ask the tested delegate more than once, so an answer given again is held to the same result as
 * the first.
 */
#include "ui/report_item_delegate.h"

#include <gtest/gtest.h>

#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace corvanta {
namespace {

// Cells like the report trees': plain and bold labels, figures aligned right, a check box, texts
// that repeat, and texts past the Latin alphabet.
QStandardItemModel* report_like_model(QObject* parent) {
  auto* model = new QStandardItemModel(0, 3, parent);
  const QStringList labels{QStringLiteral("1001 - Halvorsen, Pike & Co."),
                           QStringLiteral("Ref RA-100234"), QStringLiteral("Total"),
                           QStringLiteral("1002 - Br\u00f8nn\u00f8y Fjordtech AS"),
                           QStringLiteral("Ref RA-100234"), QString()};
  for (int r = 0; r < labels.size(); ++r) {
    auto* label = new QStandardItem(labels[r]);
    QFont font = label->font();
    // Rows 1 and 4 carry the same text, but row 1 is italic and two points larger while row 4 is
    // plain. A size remembered by text alone would therefore be wrong for one of them.
    font.setBold(r % 3 == 2);
    font.setItalic(r % 2 == 1);
    font.setPointSize(font.pointSize() + 2 * (r % 2));
    label->setFont(font);
    auto* figure = new QStandardItem(QStringLiteral("%1").arg(-1234567.0 * r, 0, 'f', 0));
    figure->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* flag = new QStandardItem(QStringLiteral("\u2014"));
    flag->setCheckable(r % 2 == 0);
    model->appendRow({label, figure, flag});
  }
  return model;
}

TEST(ReportItemDelegate, GivesTheSizesQtsDelegateGivesFirstAndAgain) {
  QTreeView view;
  QStandardItemModel* model = report_like_model(&view);
  view.setModel(model);
  ReportItemDelegate remembered(&view);
  QStyledItemDelegate plain(&view);
  QStyleOptionViewItem option;
  option.initFrom(&view);
  option.widget = &view;
  // The second pass asks for the same cells again with nothing changed in between.
  for (int pass = 0; pass < 2; ++pass) {
    for (int r = 0; r < model->rowCount(); ++r) {
      for (int c = 0; c < model->columnCount(); ++c) {
        const QModelIndex index = model->index(r, c);
        EXPECT_EQ(remembered.sizeHint(option, index), plain.sizeHint(option, index))
            << "pass " << pass << " cell " << r << "," << c;
      }
    }
  }
}

TEST(ReportItemDelegate, ColumnsSizedToContentsComeOutAsWide) {
  QTreeView with_plain;
  QTreeView with_remembered;
  with_remembered.setItemDelegate(new ReportItemDelegate(&with_remembered));
  with_plain.setModel(report_like_model(&with_plain));
  with_remembered.setModel(report_like_model(&with_remembered));
  for (int c = 0; c < 3; ++c) {
    with_plain.resizeColumnToContents(c);
    // The width is taken after the second call, so a repeated measurement must not drift from the
    // plain view's width.
    with_remembered.resizeColumnToContents(c);
    with_remembered.resizeColumnToContents(c);
    EXPECT_EQ(with_remembered.columnWidth(c), with_plain.columnWidth(c)) << c;
  }
}

}  // namespace
}  // namespace corvanta
