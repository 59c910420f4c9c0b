/*
 * Shows one quarter's three statements. Choosing a quarter empties the grids. "計算実行" computes that
 * quarter into an owned QuarterlyFigures and fills one tab per QuarterStatement. Printing and
 * spreadsheet export then work from those figures, and both are gated by computed_, which every
 * grid-clearing path resets.
 */
#include "statements/quarterly_window.h"

#include "widgets/busy_cursor.h"
#include "widgets/buttons.h"
#include "widgets/grid_export.h"
#include "widgets/guarded.h"
#include "widgets/radio_group.h"
#include "widgets/screen_title.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace koeki::app {

using statements::QuarterStatement;

namespace {

// Tab captions in QuarterStatement order. Index i is cast to QuarterStatement in clearGrids, fill
// and printWith, so the two orders must agree.
const char* kTabs[] = {"貸借対照表", "正味財産増減計算書", "収支計算書"};

// Builds a titled radio group, places its box in the given layout and keeps only the button group
// for the caller.
QButtonGroup* radios(QWidget* parent, QBoxLayout* into, const QString& title, const QStringList& items, int checked) {
    auto r = makeRadioGroup(parent, title, items, checked);
    into->addWidget(r.box);
    return r.group;
}

} // namespace

QuarterlyWindow::QuarterlyWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(screenTitle(ctx_.session, QStringLiteral("四半期報告書")));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    // The checked id of this group is what computeQuarterly and quarterlyReport receive; the first
    // quarter starts checked.
    quarter_ = radios(
        this, top, QString(),
        {QStringLiteral("第一期"), QStringLiteral("第二期"), QStringLiteral("第三期"), QStringLiteral("第四期")}, 0);
    top->addStretch();
    auto* run = makeButton(QStringLiteral("計算実行"), QStringLiteral("compute"), this);
    auto* printButton = makeButton(QStringLiteral("印　　刷"), QStringLiteral("print"), this);
    auto* excel = makeButton(QStringLiteral("エクセル出力"), QStringLiteral("excel"), this);
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this);
    for (auto* b : {run, printButton, excel, close})
        top->addWidget(b);
    layout->addLayout(top);

    tabs_ = new QTabWidget(this);
    for (int i = 0; i < 3; ++i) {
        models_[i] = new QStandardItemModel(this);
        views_[i] = new QTableView(this);
        views_[i]->setModel(models_[i]);
        views_[i]->setEditTriggers(QAbstractItemView::NoEditTriggers);
        views_[i]->setSelectionBehavior(QAbstractItemView::SelectRows);
        views_[i]->setAlternatingRowColors(true);
        views_[i]->verticalHeader()->hide();
        views_[i]->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
        tabs_->addTab(views_[i], QString::fromUtf8(kTabs[i]));
    }
    layout->addWidget(tabs_, 1);
    // Starts with empty grids that still carry each statement's column headers.
    clearGrids();

    // Another quarter closes the grids until it is computed.
    connect(quarter_, &QButtonGroup::idClicked, this, [this] { clearGrids(); });
    connect(run, &QPushButton::clicked, this, &QuarterlyWindow::compute);
    connect(printButton, &QPushButton::clicked, this, &QuarterlyWindow::print);
    // Export is silently skipped before a computation, and it copies only the tab on screen.
    connect(excel, &QPushButton::clicked, this, [this] {
        if (computed_)
            exportGrid(this, *views_[tabs_->currentIndex()], tabs_->tabText(tabs_->currentIndex()), ctx_.messages);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

QuarterlyWindow::~QuarterlyWindow() {
    // figures_ is a raw owned pointer, null until the first successful computation, so it is freed
    // here.
    delete figures_;
}

void QuarterlyWindow::clearGrids() {
    computed_ = false;
    for (int i = 0; i < 3; ++i) {
        // QStandardItemModel::clear() drops the header labels as well, so they are set again from
        // quarterlyColumns.
        models_[i]->clear();
        QStringList headers;
        for (const auto& c : statements::quarterlyColumns(static_cast<QuarterStatement>(i)))
            headers << QString::fromStdString(c);
        models_[i]->setHorizontalHeaderLabels(headers);
    }
}

void QuarterlyWindow::compute() {
    // Clearing before computing means a failed computation leaves empty grids and computed_ false,
    // rather than the previous quarter's figures.
    clearGrids();
    statements::QuarterlyFigures figures;
    {
        BusyCursor busy;
        if (!guarded(ctx_.messages, this,
                     [&] { figures = statements::computeQuarterly(ctx_.store, ctx_.session, quarter_->checkedId()); }))
            return;
    }
    // The old figures are replaced only after a successful run.
    delete figures_;
    figures_ = new statements::QuarterlyFigures(std::move(figures));
    computed_ = true;
    for (int i = 0; i < 3; ++i)
        fill(i);
}

void QuarterlyWindow::fill(int tab) {
    auto* model = models_[tab];
    const QColor tint(238, 243, 250);
    for (const auto& cells : statements::quarterlyRows(*figures_, static_cast<QuarterStatement>(tab))) {
        QList<QStandardItem*> items;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            auto* item = new QStandardItem(QString::fromStdString(cells[i]));
            // Cells 0 and 1 are label columns, left-aligned and tinted; every later cell is an
            // amount and is right-aligned.
            item->setTextAlignment(i >= 2 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
            if (i < 2)
                item->setBackground(tint);
            items << item;
        }
        model->appendRow(items);
    }
    // Columns are first sized to their contents, then each amount column from index 2 is widened
    // to at least 130 px: a column measured at 90 becomes 130, one at 160 stays 160. Column 1 then
    // stretches to take the remaining width.
    views_[tab]->resizeColumnsToContents();
    for (int c = 2; c < model->columnCount(); ++c)
        views_[tab]->setColumnWidth(c, std::max(views_[tab]->columnWidth(c), 130));
    views_[tab]->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
}

void QuarterlyWindow::print() {
    // Printing needs computed figures; the message asks the user to press 計算実行 first.
    if (!computed_) {
        ctx_.messages.information(this, QStringLiteral("「計算実行」を押してから印刷してください。"));
        return;
    }
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("四半期報告書の印刷"));
    auto* layout = new QVBoxLayout(&dialog);
    // Zero-amount rows offer three choices, the second preselected; the chosen id (0, 1 or 2) is
    // passed on unchanged as zeroRows.
    auto* zero =
        radios(&dialog, layout, QStringLiteral("0円印刷"),
               {QStringLiteral("する"), QStringLiteral("しない（正式）"), QStringLiteral("しない（略式）")}, 1);
    // Small-account printing defaults to the second choice; smallAccounts is true only when the
    // first is picked.
    auto* small =
        radios(&dialog, layout, QStringLiteral("小科目印刷"), {QStringLiteral("する"), QStringLiteral("しない")}, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* execute = makeButton(QStringLiteral("実　　行"), QStringLiteral("execute"), &dialog);
    auto* cancel = makeButton(QStringLiteral("キャンセル"), QStringLiteral("cancel"), &dialog);
    buttons->addWidget(execute);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(execute, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Cancelling or closing the dialog prints nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    statements::QuarterlyPrintOptions o;
    o.zeroRows = zero->checkedId();
    o.smallAccounts = small->checkedId() == 0;
    printWith(o);
}

void QuarterlyWindow::printWith(const statements::QuarterlyPrintOptions& options) {
    // Checked again because printWith is public and can be called without going through print().
    if (!computed_)
        return;
    reports::Report report;
    if (!guarded(ctx_.messages, this, [&] {
            // The quarter still checked is the one computed, since clicking another quarter clears
            // computed_; the statement is the tab on screen.
            report = statements::quarterlyReport(ctx_.store, ctx_.session, *figures_, quarter_->checkedId(),
                                                 static_cast<QuarterStatement>(tabs_->currentIndex()), options);
        }))
        return;
    // Without a showReport callback the report is built and then dropped.
    if (showReport)
        showReport(report);
}

} // namespace koeki::app
