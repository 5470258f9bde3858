/*
 * Builds the window's widget tree, wires its signals and then hands over to initial_load. The tab
 * bar and the page stack are separate widgets joined only by index, so tab texts and stacked pages
 * must be added in the same order. The building steps fill member pointers that later steps read,
 * which fixes their order in the constructor. Handlers of the window run through guarded under
 * their own name, while the tab bar drives the stack directly.
 */
#include "ui/main_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <iterator>
#include <span>

#include "ui/checkable_combo_box.h"
#include "ui/guarded.h"
#include "ui/report_item_delegate.h"

namespace corvanta {
namespace {

// The sub-tab that opens first on the Contracts and Ledger pages.
constexpr std::string_view DEFAULT_SUB_TAB = "MS";

// A key that is not in the list gives the list's size, one past the last tab, and not -1.
int position_of(std::span<const std::string_view> keys, std::string_view key) {
  return static_cast<int>(std::distance(keys.begin(), std::find(keys.begin(), keys.end(), key)));
}

// The length is passed along because a string_view need not end in a null character.
QString qt_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A page that holds one widget or layout edge to edge.
QVBoxLayout* flush_page_layout(QWidget* page) {
  // Passing the page to the constructor installs the layout on it, so the page owns the layout and
  // callers only fill it.
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  return layout;
}

}  // namespace

MainWindow::MainWindow() : QMainWindow(nullptr) {
  setWindowTitle(QStringLiteral("Corvanta"));
  resize(1500, 800);

  auto* central_widget = new QWidget;
  setCentralWidget(central_widget);
  auto* layout = new QVBoxLayout(central_widget);

  create_main_tabs();
  QHBoxLayout* ctrl_layout = build_control_row();
  layout->addWidget(main_tabs);
  layout->addLayout(ctrl_layout);
  // The selectors exist only after build_control_row; connecting them earlier would use null
  // senders.
  connect_month_selectors();

  stack = new QStackedWidget;
  contracts_tabs = create_sub_tabs(CONTRACT_TAB_KEYS, contract_trees, contract_item_combos,
                                   QStringLiteral("Items:"), nullptr);
  ledger_tabs = create_sub_tabs(LEDGER_TAB_KEYS, ledger_trees, ledger_account_combos,
                                QStringLiteral("Accounts:"), [](QTreeView* tree) {
                                  // Keeps a double click from opening an editor in the cell, since
                                  // connect_report_views gives that gesture to
                                  // on_ledger_ref_double_clicked.
                                  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
                                  // Under the default policy the tree would not emit
                                  // customContextMenuRequested, and the handler connected in
                                  // connect_report_views would not run.
                                  tree->setContextMenuPolicy(Qt::CustomContextMenu);
                                });

  tree_summary = new QTreeView;
  // A view does not take ownership of its delegate, so the tree is made its parent to have it
  // deleted along with the tree. One delegate per tree also means one size cache per tree.
  tree_summary->setItemDelegate(new ReportItemDelegate(tree_summary));
  tree_backlog = new QTreeView;
  tree_backlog->setItemDelegate(new ReportItemDelegate(tree_backlog));
  tree_summary->setRootIsDecorated(false);

  QHBoxLayout* backlog_controls = build_backlog_controls();
  auto* backlog_page = new QWidget;
  QVBoxLayout* backlog_layout = flush_page_layout(backlog_page);
  backlog_layout->addLayout(backlog_controls);
  backlog_layout->addWidget(tree_backlog);
  auto* contracts_page = new QWidget;
  flush_page_layout(contracts_page)->addWidget(contracts_tabs);
  auto* ledger_page = new QWidget;
  flush_page_layout(ledger_page)->addWidget(ledger_tabs);

  // The order gives each page its index: contracts 0, ledger 1, summary 2, backlog 3. It has to
  // match the texts in create_main_tabs, because currentChanged hands the bare tab index to the
  // stack.
  stack->addWidget(contracts_page);
  stack->addWidget(ledger_page);
  stack->addWidget(tree_summary);
  stack->addWidget(backlog_page);
  layout->addWidget(stack);

  connect(main_tabs, &QTabBar::currentChanged, stack, &QStackedWidget::setCurrentIndex);
  // The first addTab already made tab 0 current, so this call emits no currentChanged; the stack
  // is therefore set by its own call.
  main_tabs->setCurrentIndex(0);
  stack->setCurrentIndex(0);

  // Needs the ledger trees and the summary tree, so it follows their creation. initial_load comes
  // last, when the widgets and fixed connections are in place.
  connect_report_views();
  initial_load();
}

void MainWindow::create_main_tabs() {
  main_tabs = new QTabBar;
  main_tabs->setDrawBase(false);
  main_tabs->setExpanding(false);
  // A text's position picks the page: "Backlog" is at 3 and shows the fourth widget of the stack.
  // A tab added or moved here needs the same change in the constructor.
  for (const char* text : {"Contracts", "Ledger", "MRR Summary", "Backlog"}) {
    main_tabs->addTab(QString::fromUtf8(text));
  }
}

QHBoxLayout* MainWindow::build_control_row() {
  auto* ctrl_layout = new QHBoxLayout;
  period_selector = new QComboBox;
  from_selector = new QComboBox;
  to_selector = new QComboBox;

  lbl_status = new QLabel(QString());
  // The fixed width keeps the row from shifting when the status text appears or goes.
  lbl_status->setFixedWidth(25);
  lbl_status->setStyleSheet(QStringLiteral("color: red; font-weight: bold; font-size: 16px;"));

  check_diff = new QCheckBox(QStringLiteral("Show Ledger MoM Differences"));
  // update_views throws on failure, and an exception must not travel through Qt's signal delivery,
  // hence the guarded call.
  connect(check_diff, &QCheckBox::toggled, this,
          [this] { guarded("update_views", [this] { update_views(); }); });
  check_highlight = new QCheckBox(QStringLiteral("Highlight Discrepancies"));
  // Ticked before the connection is made, so this does not run update_views while the trees are
  // still missing.
  check_highlight->setChecked(true);
  connect(check_highlight, &QCheckBox::toggled, this,
          [this] { guarded("update_views", [this] { update_views(); }); });

  btn_export = new QPushButton(QStringLiteral("Export to Excel"));
  btn_export->setStyleSheet(
      QStringLiteral("background-color: #2c7d32; color: white; font-weight: bold;"));
  connect(btn_export, &QPushButton::clicked, this,
          [this] { guarded("export_to_excel", [this] { export_to_excel(); }); });

  ctrl_layout->addWidget(new QLabel(QStringLiteral("Highlight Month:")));
  ctrl_layout->addWidget(period_selector);
  ctrl_layout->addSpacing(20);
  ctrl_layout->addWidget(new QLabel(QStringLiteral("Range:")));
  ctrl_layout->addWidget(from_selector);
  ctrl_layout->addWidget(new QLabel(QStringLiteral("-")));
  ctrl_layout->addWidget(to_selector);
  ctrl_layout->addSpacing(30);
  ctrl_layout->addWidget(check_diff);
  ctrl_layout->addWidget(check_highlight);
  ctrl_layout->addWidget(lbl_status);
  ctrl_layout->addStretch();
  ctrl_layout->addWidget(btn_export);
  ctrl_layout->addSpacing(10);
  return ctrl_layout;
}

// currentTextChanged also fires when code changes a selector, not just the user. Filling or
// presetting the three selectors can thus run update_views several times unless their signals are
// blocked meanwhile.
void MainWindow::connect_month_selectors() {
  for (QComboBox* selector : {period_selector, from_selector, to_selector}) {
    connect(selector, &QComboBox::currentTextChanged, this,
            [this] { guarded("update_views", [this] { update_views(); }); });
  }
}

// Creates a tree and a filter for each key, stores them in the two maps, and adds the pages in the
// order of `keys`. A key's tab index is therefore its position in `keys`, which the choice of the
// first sub-tab relies on. The maps only point at the widgets; their pages own them.
QTabWidget* MainWindow::create_sub_tabs(std::span<const std::string_view> keys,
                                        TabMap<QTreeView*>& trees,
                                        TabMap<CheckableComboBox*>& combos,
                                        const QString& label_text,
                                        void (*prepare_tree)(QTreeView*)) {
  auto* tabs = new QTabWidget;
  for (std::string_view key : keys) {
    trees[key] = new QTreeView;
    trees[key]->setItemDelegate(new ReportItemDelegate(trees[key]));
    combos[key] = new CheckableComboBox;
  }
  for (std::string_view key : keys) {
    QTreeView* tree = trees[key];
    if (prepare_tree != nullptr) prepare_tree(tree);
    tabs->addTab(_build_filtered_tab_page(tree, combos[key], label_text), qt_text(key));
  }
  tabs->setCurrentIndex(position_of(keys, DEFAULT_SUB_TAB));
  return tabs;
}

QHBoxLayout* MainWindow::build_backlog_controls() {
  rb_backlog_general = new QRadioButton(QStringLiteral("General PS"));
  rb_backlog_recurring = new QRadioButton(QStringLiteral("Recurring PS (I904)"));
  // Set before toggled is connected, so the starting choice causes no rebuild.
  rb_backlog_general->setChecked(true);
  // Exclusive, so every switch toggles the general button once: one connection, one rebuild.
  auto* backlog_ps_group = new QButtonGroup(this);
  backlog_ps_group->addButton(rb_backlog_general);
  backlog_ps_group->addButton(rb_backlog_recurring);
  connect(rb_backlog_general, &QRadioButton::toggled, this, [this](bool checked) {
    guarded("_rebuild_backlog_tree", [this, checked] { _rebuild_backlog_tree(checked); });
  });
  chk_backlog_outstanding =
      new QCheckBox(QStringLiteral("Show only contracts with outstanding amounts"));
  // Here the bool says whether the box is ticked, while from the radio button it says whether the
  // general kind is chosen. The handler cannot tell the two apart by its argument, so the choice
  // has to be read from the widgets.
  connect(chk_backlog_outstanding, &QCheckBox::toggled, this, [this](bool checked) {
    guarded("_rebuild_backlog_tree", [this, checked] { _rebuild_backlog_tree(checked); });
  });

  auto* row = new QHBoxLayout;
  row->addWidget(rb_backlog_general);
  row->addWidget(rb_backlog_recurring);
  row->addSpacing(20);
  row->addWidget(chk_backlog_outstanding);
  row->addStretch();
  return row;
}

// The inner lambdas hold `index` and `pos` by reference, which are valid only while the signal is
// delivered, so the handlers must not be put off until later.
void MainWindow::connect_report_views() {
  for (auto& [key, tree] : ledger_trees) {
    // A double click delivers clicked for its first press and release too, so on_category_clicked
    // runs before on_ledger_ref_double_clicked.
    connect(tree, &QTreeView::clicked, this, [this](const QModelIndex& index) {
      guarded("on_category_clicked", [this, &index] { on_category_clicked(index); });
    });
    connect(tree, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
      guarded("on_ledger_ref_double_clicked",
              [this, &index] { on_ledger_ref_double_clicked(index); });
    });
    // `pos` is in the coordinates of the tree's viewport and does not say which ledger tree sent
    // it.
    connect(tree, &QTreeView::customContextMenuRequested, this, [this](const QPoint& pos) {
      guarded("on_ledger_context_menu", [this, &pos] { on_ledger_context_menu(pos); });
    });
  }
  connect(tree_summary, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    guarded("on_summary_double_clicked", [this, &index] { on_summary_double_clicked(index); });
  });
}

// Tree and filter arrive without a parent; adding them to the page's layouts makes the page their
// owner.
QWidget* MainWindow::_build_filtered_tab_page(QTreeView* tree, CheckableComboBox* combo,
                                              const QString& label_text) {
  auto* page = new QWidget;
  QVBoxLayout* layout = flush_page_layout(page);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(label_text));
  combo->setMinimumWidth(220);
  row->addWidget(combo);
  row->addStretch();
  layout->addLayout(row);
  layout->addWidget(tree);
  return page;
}

}  // namespace corvanta
