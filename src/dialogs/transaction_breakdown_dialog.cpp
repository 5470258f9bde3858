/*
 * Builds a modal-style view of one figure entirely in the constructor: it collects the postings,
 * writes a headline, fills an item model row by row and shows it in a tree view above a Close
 * button. Everything shown comes from one CellPostings value that lives only as long as the
 * constructor, so cell texts and amounts go into model items and the ledger table is not needed
 * afterwards. The optional description column has to be decided alike in the headers, the posting
 * rows and the filler count of the total rows.
 */
#include "dialogs/transaction_breakdown_dialog.h"

#include <QBrush>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QStringList>
#include <QVBoxLayout>

#include "dialogs/ledger_postings.h"
#include "dialogs/rich_text.h"
#include "models/cell_helpers.h"
#include "models/number_format.h"
#include "models/palette.h"

namespace corvanta {
namespace {

constexpr AmountItemOptions kPostingAmount{.fmt = ",.2f", .threshold = 0.005};
constexpr AmountItemOptions kTotalAmount{
    .fmt = ",.2f", .threshold = 0.005, .bold = true, .total_bg = true};

QString qt_text(const std::string& text) { return QString::fromStdString(text); }

QStandardItem* text_cell(const Value& v) {
  return _no_edit(new QStandardItem(qt_text(text_form_string(v))));
}

// Names and months are escaped because the result is markup; a customer "A <b> B" would otherwise
// lose its letters. The difference is taken before rounding, so totals of 1000.4 and 1200.6 give
// 200, although the rounded 1,000 and 1,201 lie 201 apart.
QString headline_text(const CellPostings& postings, const MonthLabel& clicked_month) {
  const double diff = postings.clicked_total - postings.prior_total;
  return QStringLiteral("<b>") + plain_in_rich_text(postings.customer_name) +
         QStringLiteral("</b> / <b>") + plain_in_rich_text(postings.contract_name) +
         QStringLiteral("</b><br>") + plain_in_rich_text(postings.prior_month) +
         QStringLiteral(": ") + format_number(postings.prior_total, ",.0f") +
         QStringLiteral("  \u2192  ") + plain_in_rich_text(clicked_month) + QStringLiteral(": ") +
         format_number(postings.clicked_total, ",.0f") + QStringLiteral("  (MoM diff: <b>") +
         format_number(diff, ",.0f") + QStringLiteral("</b>)");
}

}  // namespace

TransactionBreakdownDialog::TransactionBreakdownDialog(const std::string& customer_id,
                                                       const std::string& contract_id,
                                                       const MonthLabel& clicked_month,
                                                       const Table& df_ledger, QWidget* parent)
    : QDialog(parent) {
  const CellPostings postings =
      collect_cell_postings(customer_id, contract_id, clicked_month, df_ledger);

  // A window title is plain text, so the names go in unescaped; escaping would show "A & B" as "A
  // &amp; B".
  setWindowTitle(qt_text(postings.customer_name) + QStringLiteral(" / ") +
                 qt_text(postings.contract_name) + QStringLiteral("  \u00b7  ") +
                 qt_text(clicked_month));
  resize(1000, 460);

  auto* layout = new QVBoxLayout(this);
  auto* headline = new QLabel(headline_text(postings, clicked_month), this);
  headline->setTextFormat(Qt::RichText);
  layout->addWidget(headline);

  QStringList headers{QStringLiteral("Posting Date"), QStringLiteral("Month"),
                      QStringLiteral("Reference"), QStringLiteral("Account")};
  if (postings.has_description) headers << QStringLiteral("Description");
  headers << QStringLiteral("Amount");
  // The dialog owns the model, since a view does not take ownership of the model it is given.
  auto* model = new QStandardItemModel(this);
  model->setHorizontalHeaderLabels(headers);

  // A total row spans every column: label, empty filler cells, amount.
  const auto _total_row = [&headers](const QString& label_text, double val) {
    QList<QStandardItem*> cells;
    QStandardItem* label = _no_edit(_bold(new QStandardItem(label_text)));
    label->setBackground(QBrush(SUMMARY_TOTAL_BG));
    cells << label;
    // Label and amount take two of the columns and fillers the rest: 3 fillers for 5 headers, 4
    // when Description is present. This keeps the amount under its header.
    for (qsizetype i = 0; i < headers.size() - 2; ++i) {
      QStandardItem* filler = _no_edit(new QStandardItem());
      filler->setBackground(QBrush(SUMMARY_TOTAL_BG));
      cells << filler;
    }
    cells << _amount_item(val, kTotalAmount);
    return cells;
  };

  const Table& rows = postings.rows;
  // Without postings a single message row stands in the first column, and no total rows follow.
  if (rows.empty()) {
    model->appendRow(
        _no_edit(new QStandardItem(QStringLiteral("No ledger postings found for this cell."))));
  } else {
    const Cells& dates = rows.column("posting_date");
    const Cells& months = rows.column("_month");
    const Cells& refs = rows.column(postings.ref_col);
    const Cells& accounts = rows.column("account");
    // The column is looked up only when the rows carry it; the null pointer then makes the loop
    // leave out that cell, matching the headers.
    const Cells* titles = postings.has_description ? &rows.column("account_title") : nullptr;
    const Cells& amounts = rows.column("_amount");
    for (std::size_t r = 0; r < rows.rows(); ++r) {
      QList<QStandardItem*> cells{text_cell(dates[r]), text_cell(months[r]), text_cell(refs[r]),
                                  text_cell(accounts[r])};
      if (titles != nullptr) cells << text_cell((*titles)[r]);
      // Each `_amount` is already a number with its sign flipped, 0 for an unreadable one, so it
      // needs no check here.
      cells << _amount_item(amounts[r].as_real(), kPostingAmount);
      model->appendRow(cells);
    }
    model->appendRow(
        _total_row(QStringLiteral("Total ") + qt_text(postings.prior_month), postings.prior_total));
    model->appendRow(
        _total_row(QStringLiteral("Total ") + qt_text(clicked_month), postings.clicked_total));
    model->appendRow(
        _total_row(QStringLiteral("MoM diff"), postings.clicked_total - postings.prior_total));
  }

  tree_view_ = new QTreeView(this);
  tree_view_->setRootIsDecorated(false);
  tree_view_->setModel(model);
  // Widths are fitted to contents, so this has to follow both the filling of the model and
  // setModel.
  for (int c = 0; c < model->columnCount(); ++c) tree_view_->resizeColumnToContents(c);
  layout->addWidget(tree_view_);

  auto* close = new QPushButton(QStringLiteral("Close"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(close);
}

}  // namespace corvanta
