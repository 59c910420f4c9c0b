#include "budget/previous_actuals_window.h"

#include "budget/budget.h"
#include "core/unit_choice.h"
#include "util/money.h"
#include "widgets/modal_window.h"
#include "widgets/busy_cursor.h"
#include "widgets/buttons.h"
#include "widgets/entry_grid.h"
#include "widgets/guarded.h"
#include "widgets/report_view.h"
#include "widgets/screen_title.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace koeki::app {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

QString amountText(const budget::Amount& a) {
    if (!a || a->isZero())
        return {}; // zero shows blank here
    return qs(util::formatAmount(*a, util::NegativeStyle::Minus));
}

} // namespace

PreviousActualsWindow::PreviousActualsWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(screenTitle(ctx_.session, QStringLiteral("前年度実績")));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    units_ = new QComboBox(this);
    units_->setObjectName(QStringLiteral("units"));
    units_->setMinimumWidth(180);
    for (int u = 0; u < core::kUnitCount; ++u)
        if (!ctx_.session.unitNames[u].empty())
            units_->addItem(qs(ctx_.session.unitNames[u]), u);
    top->addWidget(units_);
    totalLabel_ = new QLabel(this);
    totalLabel_->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    top->addWidget(totalLabel_);
    auto* recalc = makeButton(QStringLiteral("再計算"), QStringLiteral("recalculate"), this, 100);
    top->addWidget(recalc);
    auto* sideBox = new QGroupBox(this);
    auto* sideLayout = new QHBoxLayout(sideBox);
    all_ = new QRadioButton(QStringLiteral("全科目"), sideBox);
    credit_ = new QRadioButton(QStringLiteral("収　入"), sideBox);
    debit_ = new QRadioButton(QStringLiteral("支　出"), sideBox);
    all_->setChecked(true);
    for (auto* b : {all_, credit_, debit_})
        sideLayout->addWidget(b);
    top->addWidget(sideBox);
    auto* printButton = makeButton(QStringLiteral("印　刷"), QStringLiteral("print"), this, 100);
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this, 90);
    top->addWidget(printButton);
    top->addStretch();
    top->addWidget(close);
    layout->addLayout(top);

    model_ = new QStandardItemModel(this);
    grid_ = new EntryGrid(this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setModel(model_);
    grid_->setSkippedColumns({0, 1});
    layout->addWidget(grid_, 1);

    // Enter moves down the figure column to the next row that takes a figure.
    connect(grid_, &EntryGrid::enterPressed, this, [this](const QModelIndex& index, bool* handled) {
        *handled = true;
        for (int r = index.row() + 1; r < model_->rowCount(); ++r)
            if (model_->item(r, 2)->isEditable()) {
                grid_->setCurrentIndex(model_->index(r, 2));
                return;
            }
    });
    connect(model_, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (!loading_ && item->column() == 2)
            onItemChanged(item->row());
    });
    int start = ctx_.session.currentUnit >= 0 ? ctx_.session.currentUnit : 1;
    unit_ = units_->findData(start) >= 0 ? start : units_->itemData(0).toInt();
    connect(units_, &QComboBox::activated, this, [this](int i) { chooseUnit(units_->itemData(i).toInt()); });
    for (auto* b : {all_, credit_, debit_})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                reload(); // the side choice refilters without totalling
        });
    connect(recalc, &QPushButton::clicked, this, &PreviousActualsWindow::recalculate);
    connect(printButton, &QPushButton::clicked, this, &PreviousActualsWindow::print);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    chooseUnit(unit_);
}

budget::Side PreviousActualsWindow::side() const {
    return credit_->isChecked() ? budget::Side::Credit : debit_->isChecked() ? budget::Side::Debit : budget::Side::All;
}

void PreviousActualsWindow::chooseUnit(int unit) {
    if (auto refusal = core::unitAccessRefusal(ctx_.store, ctx_.session, unit);
        refusal && *refusal != core::kMsgSubtotalUnit) {
        ctx_.messages.warning(this, qs(*refusal));
        units_->setCurrentIndex(units_->findData(unit_));
        return;
    }
    unit_ = unit;
    units_->setCurrentIndex(units_->findData(unit));
    guarded(ctx_.messages, this, [&] {
        core::commitUnitChoice(ctx_.store, ctx_.session, unit);
        ctx_.store.exec(R"(UPDATE "WWW"."head" SET "施設名"=?)", {ctx_.session.currentUnitName});
    });
    totalLabel_->setText(unit == 0 ? QString::fromUtf8(budget::kMsgTotalNoInput) : QString());
    if (unit > 0 && ctx_.session.unitSubtotalKinds[unit] >= 2)
        ctx_.messages.warning(this, QString::fromUtf8(budget::kMsgSubtotalNoInput));
    // Totalling only; unit 0 is combined on "再計算".
    if (unit != 0)
        guarded(ctx_.messages, this, [&] { budget::recalculateActuals(ctx_.store, unit_); });
    reload();
}

void PreviousActualsWindow::recalculate() {
    BusyCursor busy;
    guarded(ctx_.messages, this, [&] { budget::recalculateActuals(ctx_.store, unit_); });
    reload();
}

void PreviousActualsWindow::reload() {
    loading_ = true;
    model_->clear();
    model_->setHorizontalHeaderLabels({QStringLiteral("code"), QStringLiteral("科目名"), QStringLiteral("前年度実績")});
    rows_.clear();
    guarded(ctx_.messages, this, [&] { rows_ = budget::loadActualRows(ctx_.store, unit_, side()); });
    bool locked = budget::inputRefusal(ctx_.session, unit_, budget::BudgetTab::NetAssets).has_value();
    const QColor tint(238, 243, 250);
    for (const auto& r : rows_) {
        auto* code = new QStandardItem(qs(r.code));
        auto* name = new QStandardItem(qs(r.name));
        auto* value = new QStandardItem(amountText(r.value()));
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        code->setEditable(false);
        name->setEditable(false);
        name->setToolTip(qs(r.name));
        code->setBackground(tint);
        name->setBackground(tint);
        value->setEditable(!locked && budget::isActualEnterable(r));
        int role = r.role.value_or(0);
        if (r.level.value_or(-1) != 0 && role != 112 && role != 132)
            for (auto* i : {code, name, value})
                i->setForeground(lockedRowColour());
        model_->appendRow({code, name, value});
    }
    grid_->resizeColumnsToContents();
    grid_->setColumnWidth(1, std::max(grid_->columnWidth(1), 360));
    grid_->setColumnWidth(2, 180);
    grid_->horizontalHeader()->setStretchLastSection(false);
    for (int r = 0; r < model_->rowCount(); ++r)
        if (model_->item(r, 2)->isEditable()) {
            grid_->setCurrentIndex(model_->index(r, 2));
            break;
        }
    loading_ = false;
}

void PreviousActualsWindow::onItemChanged(int row) {
    auto* item = model_->item(row, 2);
    std::string text = item->text().trimmed().toStdString();
    budget::Amount value;
    if (!text.empty()) {
        auto m = util::parseAmount(text);
        if (!m) {
            ctx_.messages.warning(this, QStringLiteral("金額を正しく入力してください。"));
            loading_ = true;
            item->setText(amountText(rows_[row].value()));
            loading_ = false;
            return;
        }
        value = *m;
    }
    rows_[row].value() = value;
    guarded(ctx_.messages, this, [&] { budget::saveActual(ctx_.store, unit_, rows_[row].code, value); });
    loading_ = true;
    item->setText(amountText(value));
    loading_ = false;
}

void PreviousActualsWindow::print() {
    reports::Report report;
    if (!guarded(ctx_.messages, this,
                 [&] { report = budget::previousActualsReport(ctx_.store, ctx_.session, unit_, side()); }))
        return;
    if (showReport)
        showReport(report);
}

void PreviousActualsWindow::done(int result) {
    if (unit_ != 0)
        guarded(ctx_.messages, this, [&] { budget::recalculateActuals(ctx_.store, unit_); });
    QDialog::done(result);
}

void openPreviousActualsScreen(AppContext& ctx, QWidget* parent) {
    guarded(ctx.messages, parent, [&] {
        PreviousActualsWindow window(ctx, parent);
        window.showReport = [&ctx, parent](const reports::Report& report) {
            ReportView view(report, ctx.messages, parent);
            view.exec();
        };
        execMaximised(window);
    });
}

} // namespace koeki::app
