#include "compute/breakdown_window.h"

#include "compute/report_grid.h"
#include "widgets/buttons.h"
#include "widgets/grid_export.h"
#include "widgets/guarded.h"
#include "widgets/screen_title.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace koeki::app {

namespace {

const compute::BreakdownView kViews[] = {
    compute::BreakdownView::BalanceSheet,   compute::BreakdownView::NetAssets,
    compute::BreakdownView::Funds,          compute::BreakdownView::FundBudget,
    compute::BreakdownView::FundNextBudget, compute::BreakdownView::NetAssetBudget,
    compute::BreakdownView::NetAssetNextBudget};

} // namespace

BreakdownWindow::BreakdownWindow(AppContext& ctx, PeriodChoices& periodChoices, QWidget* parent)
    : QDialog(parent), ctx_(ctx), periodChoices_(periodChoices) {
    setWindowTitle(screenTitle(ctx_.session, QStringLiteral("内訳表")));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("部門別集計"), this);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.3);
    f.setBold(true);
    title->setFont(f);
    top->addWidget(title);
    top->addSpacing(24);
    auto* zeroBox = new QGroupBox(QStringLiteral("０円科目の表示"), this);
    auto* zeroLayout = new QHBoxLayout(zeroBox);
    showZero_ = new QRadioButton(QStringLiteral("する"), zeroBox);
    hideZero_ = new QRadioButton(QStringLiteral("しない"), zeroBox);
    showZero_->setChecked(true);
    zeroLayout->addWidget(showZero_);
    zeroLayout->addWidget(hideZero_);
    top->addWidget(zeroBox);
    top->addStretch();
    auto* period = makeButton(QStringLiteral("集計期間"), QStringLiteral("period"), this);
    auto* excel = makeButton(QStringLiteral("エクセル出力"), QStringLiteral("excel"), this);
    auto* printButton = makeButton(QStringLiteral("印　　刷"), QStringLiteral("print"), this);
    // The statements' footnotes belong to the statements window, which this build does not have yet.
    auto* notes = makeButton(QStringLiteral("決算書脚注"), QStringLiteral("notes"), this);
    notes->setEnabled(false);
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this);
    for (auto* b : {period, excel, printButton, notes, close})
        top->addWidget(b);
    layout->addLayout(top);

    tabs_ = new QTabWidget(this);
    for (auto v : kViews) {
        auto* model = new QStandardItemModel(this);
        auto* view = makeReportGrid(model, tabs_);
        models_.push_back(model);
        views_.push_back(view);
        tabs_->addTab(view, QString::fromUtf8(compute::breakdownTabCaption(v)));
    }
    layout->addWidget(tabs_, 1);

    connect(hideZero_, &QRadioButton::toggled, this, [this] { reload(); });
    connect(period, &QPushButton::clicked, this, &BreakdownWindow::changePeriod);
    connect(excel, &QPushButton::clicked, this, [this] {
        exportGrid(this, *views_[static_cast<std::size_t>(tabs_->currentIndex())],
                   tabs_->tabText(tabs_->currentIndex()), ctx_.messages);
    });
    connect(printButton, &QPushButton::clicked, this, &BreakdownWindow::print);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    reload();
}

compute::BreakdownView BreakdownWindow::currentView() const {
    return kViews[std::max(0, tabs_->currentIndex())];
}

void BreakdownWindow::reload() {
    compute::BreakdownOptions options;
    options.zeroRows = !hideZero_->isChecked();
    options.hiddenColumns = true; // the screen shows every column; printing leaves the hidden ones out
    guarded(ctx_.messages, this, [&] {
        for (std::size_t i = 0; i < views_.size(); ++i) {
            auto report = compute::breakdownReport(ctx_.store, ctx_.session, kViews[i], options);
            fillFromReport(*models_[i], report);
            views_[i]->setColumnWidth(0, 60);
            views_[i]->setColumnWidth(1, 260);
        }
    });
}

void BreakdownWindow::changePeriod() {
    PeriodDialog dialog(ctx_, PeriodDialog::Kind::Breakdown, periodChoices_, this);
    if (dialog.exec() == QDialog::Accepted)
        reload();
}

// "総括表印刷": the view of the active tab with the print options.
void BreakdownWindow::print() {
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("総括表印刷"));
    auto* form = new QFormLayout(&dialog);
    auto* zero = new QCheckBox(QStringLiteral("印刷する"), &dialog);
    zero->setChecked(!hideZero_->isChecked());
    auto* elimination = new QCheckBox(QStringLiteral("表示する"), &dialog);
    elimination->setChecked(true);
    auto* columns = new QSpinBox(&dialog);
    columns->setRange(1, 20);
    columns->setValue(6);
    form->addRow(QStringLiteral("帳票"), new QLabel(tabs_->tabText(tabs_->currentIndex()), &dialog));
    form->addRow(QStringLiteral("０円の科目"), zero);
    form->addRow(QStringLiteral("内部取引勘定の表示"), elimination);
    form->addRow(QStringLiteral("列数"), columns);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return;
    compute::BreakdownOptions options;
    options.zeroRows = zero->isChecked();
    options.eliminationColumn = elimination->isChecked();
    options.columnsPerPage = columns->value();
    reports::Report report;
    if (guarded(ctx_.messages, this,
                [&] { report = compute::breakdownReport(ctx_.store, ctx_.session, currentView(), options); }) &&
        showReport)
        showReport(report);
}

} // namespace koeki::app
