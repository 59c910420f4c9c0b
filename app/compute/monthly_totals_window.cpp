#include "compute/monthly_totals_window.h"

#include "compute/report_grid.h"
#include "widgets/buttons.h"
#include "widgets/busy_cursor.h"
#include "widgets/grid_export.h"
#include "widgets/guarded.h"

#include "util/errors.h"
#include "widgets/screen_title.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace koeki::app {

namespace {

const compute::MonthlyTable kTables[] = {compute::MonthlyTable::BalanceSheet, compute::MonthlyTable::NetAssets,
                                         compute::MonthlyTable::Funds};

QGroupBox* pair(const QString& title, QRadioButton*& first, const QString& a, QRadioButton*& second, const QString& b,
                QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QHBoxLayout(box);
    first = new QRadioButton(a, box);
    second = new QRadioButton(b, box);
    first->setChecked(true);
    layout->addWidget(first);
    layout->addWidget(second);
    return box;
}

} // namespace

MonthlyTotalsWindow::MonthlyTotalsWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(screenTitle(ctx_.session, QStringLiteral("月別集計")));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("月別集計"), this);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.3);
    f.setBold(true);
    title->setFont(f);
    top->addWidget(title);
    top->addSpacing(24);
    top->addWidget(pair(QString(), movement_, QStringLiteral("月間増減"), cumulative_, QStringLiteral("累　計"), this));
    top->addWidget(pair(QStringLiteral("０円科目の表示"), showZero_, QStringLiteral("する"), hideZero_,
                        QStringLiteral("しない"), this));
    top->addStretch();
    auto* printButton = makeButton(QStringLiteral("印　　刷"), QStringLiteral("print"), this);
    auto* excel = makeButton(QStringLiteral("エクセル出力"), QStringLiteral("excel"), this);
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this);
    for (auto* b : {printButton, excel, close})
        top->addWidget(b);
    layout->addLayout(top);

    tabs_ = new QTabWidget(this);
    for (const QString& caption : {QStringLiteral("Ｂ／Ｓ科目表"), QStringLiteral("P/L科目"), QStringLiteral("C/F科目")}) {
        auto* model = new QStandardItemModel(this);
        auto* view = makeReportGrid(model, tabs_);
        models_.push_back(model);
        views_.push_back(view);
        tabs_->addTab(view, caption);
    }
    layout->addWidget(tabs_, 1);

    connect(cumulative_, &QRadioButton::toggled, this, [this] { recompute(); });
    connect(hideZero_, &QRadioButton::toggled, this, [this] { refill(); });
    connect(excel, &QPushButton::clicked, this, [this] {
        exportGrid(this, *views_[static_cast<std::size_t>(tabs_->currentIndex())],
                   tabs_->tabText(tabs_->currentIndex()), ctx_.messages);
    });
    connect(printButton, &QPushButton::clicked, this, &MonthlyTotalsWindow::print);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    recompute();
}

compute::MonthlyMode MonthlyTotalsWindow::mode() const {
    return cumulative_->isChecked() ? compute::MonthlyMode::Cumulative : compute::MonthlyMode::Movement;
}

void MonthlyTotalsWindow::recompute() {
    BusyCursor busy;
    computed_ = guarded(ctx_.messages, this, [&] {
        auto result = compute::computeMonthlyTotals(ctx_.store, ctx_.session, mode());
        if (!result.ok)
            throw Refusal(result.message);
    });
    if (computed_)
        refill();
    else
        for (auto* m : models_)
            m->clear(); // no partial figures
}

void MonthlyTotalsWindow::refill() {
    guarded(ctx_.messages, this, [&] {
        for (std::size_t i = 0; i < views_.size(); ++i) {
            auto report =
                compute::monthlyTotalsReport(ctx_.store, ctx_.session, kTables[i], mode(), !hideZero_->isChecked());
            fillFromReport(*models_[i], report);
            views_[i]->setColumnWidth(0, 60);
            views_[i]->setColumnWidth(1, 200);
            for (int c = 2; c < models_[i]->columnCount(); ++c)
                views_[i]->setColumnWidth(c, 82);
        }
    });
}

void MonthlyTotalsWindow::print() {
    if (!computed_ || !showReport)
        return;
    reports::Report report;
    if (guarded(ctx_.messages, this, [&] {
            report = compute::monthlyTotalsReport(ctx_.store, ctx_.session,
                                                  kTables[std::max(0, tabs_->currentIndex())], mode(),
                                                  !hideZero_->isChecked());
        }))
        showReport(report);
}

} // namespace koeki::app
