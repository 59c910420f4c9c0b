#include "vouchers/journal_print_dialogs.h"

#include "compute/computation_run.h"
#include "compute/total_dialog.h"
#include "core/unit_choice.h"
#include "util/errors.h"
#include "vouchers/entry.h"
#include "vouchers/journal.h"
#include "widgets/busy_cursor.h"
#include "widgets/date_field.h"
#include "widgets/guarded.h"
#include "widgets/report_view.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace koeki::app {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
QGroupBox* choiceBox(QWidget* parent, const QString& title, QRadioButton* a, QRadioButton* b) {
    auto* box = new QGroupBox(title, parent);
    auto* row = new QHBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (auto* r : {a, b}) {
        r->setParent(box);
        group->addButton(r);
        row->addWidget(r);
    }
    a->setChecked(true);
    return box;
}

} // namespace

PrintDialogBase::PrintDialogBase(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {}

QWidget* PrintDialogBase::buildCommon() {
    auto* w = new QWidget(this);
    auto* form = new QFormLayout(w);
    form->setContentsMargins(0, 0, 0, 0);
    units_ = new QComboBox(w);
    units_->setObjectName(QStringLiteral("units"));
    for (const auto& name : vouchers::entryUnitNames(ctx_.session))
        units_->addItem(qs(name));
    units_->setItemText(0, QStringLiteral("合　計"));
    unit_ = ctx_.session.currentUnit >= 0 ? ctx_.session.currentUnit : 1;
    units_->setCurrentIndex(unit_);
    connect(units_, &QComboBox::activated, this, [this](int u) { unitChosen(u); });
    from_ = new DateField(ctx_, w);
    to_ = new DateField(ctx_, w);
    from_->setObjectName(QStringLiteral("from"));
    to_->setObjectName(QStringLiteral("to"));
    // The period of the last period dialog; without one, the fiscal year up to today.
    auto defaults = compute::periodDefaults(ctx_.store);
    const util::DateRange year = util::defaultRange(ctx_.session.fiscalStart, ctx_.today());
    from_->setDate(defaults.from.isValid() ? defaults.from : year.from);
    to_->setDate(defaults.to.isValid() ? defaults.to : year.to);
    form->addRow(QStringLiteral("会計部門の選択"), units_);
    form->addRow(QStringLiteral("自"), from_);
    form->addRow(QStringLiteral("至"), to_);
    return w;
}

bool PrintDialogBase::unitChosen(int unit) {
    if (unit < 0)
        return false;
    std::optional<std::string> refusal;
    if (unit > 0)
        guarded(ctx_.messages, this, [&] { refusal = core::unitAccessRefusal(ctx_.store, ctx_.session, unit); });
    if (refusal) {
        ctx_.messages.warning(this, qs(*refusal));
        units_->setCurrentIndex(unit_);
        return false;
    }
    // The print reads the chosen unit's lines; the entry window's unit stays as it is.
    unit_ = unit;
    if (unit == 0) {
        JournalUnitDialog selection(ctx_, this);
        selection.exec();
    }
    return true;
}

vouchers::PrintUnits PrintDialogBase::printUnits() const {
    vouchers::PrintUnits u;
    u.unit = units_->currentIndex();
    u.includeCommon = u.unit == 0 && ctx_.session.includeCommonLines;
    return u;
}

void PrintDialogBase::present(const reports::Report& report) {
    if (showReport) {
        showReport(report);
        return;
    }
    ReportView view(report, ctx_.messages, this);
    view.exec();
}

// ---- 伝票印刷 ---------------------------------------------------------------------------------

VoucherPrintDialog::VoucherPrintDialog(AppContext& ctx, int number, QWidget* parent) : PrintDialogBase(ctx, parent) {
    setObjectName(QStringLiteral("TInput3PForm"));
    setWindowTitle(QStringLiteral("印刷する伝票番号の範囲"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildCommon());

    layout_ = new QComboBox(this);
    layout_->setObjectName(QStringLiteral("layout"));
    for (const auto& name : vouchers::voucherLayoutNames())
        layout_->addItem(qs(name));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("選　　　　択"), layout_);
    layout->addLayout(form);

    byDate_ = new QRadioButton(QStringLiteral("日付順"));
    byNumber_ = new QRadioButton(QStringLiteral("伝票番号順"));
    layout->addWidget(choiceBox(this, QStringLiteral("整列順"), byDate_, byNumber_));
    auto* range = new QGroupBox(QStringLiteral("伝票番号範囲"), this);
    auto* rangeRow = new QHBoxLayout(range);
    fromNumber_ = new QLineEdit(range);
    toNumber_ = new QLineEdit(range);
    fromNumber_->setObjectName(QStringLiteral("fromNumber"));
    toNumber_->setObjectName(QStringLiteral("toNumber"));
    for (auto* e : {fromNumber_, toNumber_})
        e->setValidator(new QIntValidator(0, 999999, e));
    rangeRow->addWidget(fromNumber_);
    rangeRow->addWidget(new QLabel(QStringLiteral("～"), range));
    rangeRow->addWidget(toNumber_);
    layout->addWidget(range);
    auto* none = new QRadioButton(QStringLiteral("なし"));
    kinds_ = new QRadioButton(QStringLiteral("あり"));
    layout->addWidget(choiceBox(this, QStringLiteral("入出金振替別表示"), none, kinds_));
    receipt_ = new QRadioButton(QStringLiteral("あり"));
    auto* noReceipt = new QRadioButton(QStringLiteral("なし"));
    auto* receiptBox = choiceBox(this, QStringLiteral("領収書表示"), receipt_, noReceipt);
    layout->addWidget(receiptBox);
    auto* total = new QRadioButton(QStringLiteral("合計"));
    unitNames_ = new QRadioButton(QStringLiteral("部門名"));
    auto* unitNameBox = choiceBox(this, QStringLiteral("会計名"), total, unitNames_);
    layout->addWidget(unitNameBox);
    fontSize_ = new QLineEdit(this);
    fontSize_->setObjectName(QStringLiteral("fontSize"));
    fontSize_->setMaximumWidth(60);
    auto* fontRow = new QFormLayout;
    fontRow->addRow(QStringLiteral("摘要名のフォントサイズ（空白だと既定値8）"), fontSize_);
    layout->addLayout(fontRow);

    auto* buttons = new QHBoxLayout;
    auto* run = new QPushButton(QStringLiteral("実　　行"), this);
    run->setObjectName(QStringLiteral("run"));
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addStretch();
    buttons->addWidget(run);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(run, &QPushButton::clicked, this, &VoucherPrintDialog::run);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto showChoices = [this, range, unitNameBox, receiptBox] {
        range->setVisible(byNumber_->isChecked());
        from_->setEnabled(byDate_->isChecked());
        to_->setEnabled(byDate_->isChecked());
        unitNameBox->setVisible(units_->currentIndex() == 0);
        receiptBox->setVisible(layout_->currentIndex() + 1 == static_cast<int>(vouchers::VoucherLayout::OnePerPage20));
    };
    connect(byNumber_, &QRadioButton::toggled, this, showChoices);
    connect(units_, &QComboBox::currentIndexChanged, this, showChoices);
    connect(layout_, &QComboBox::currentIndexChanged, this, showChoices);

    // The last print's choices; "単票印刷" then takes the voucher on screen.
    vouchers::VoucherPrintSettings kept;
    guarded(ctx_.messages, this, [&] { kept = vouchers::loadVoucherPrintSettings(ctx_.store); });
    layout_->setCurrentIndex(static_cast<int>(kept.layout) - 1);
    (kept.byNumber ? byNumber_ : byDate_)->setChecked(true);
    (kept.receipt ? receipt_ : noReceipt)->setChecked(true);
    (kept.kindTitles ? kinds_ : none)->setChecked(true);
    fromNumber_->setText(qs(kept.fromNumber));
    toNumber_->setText(qs(kept.toNumber));
    fontSize_->setText(qs(kept.fontSize));
    if (number > 0) {
        byNumber_->setChecked(true);
        fromNumber_->setText(QString::number(number));
        toNumber_->setText(QString::number(number));
    }
    showChoices();
}

vouchers::VoucherPrintSettings VoucherPrintDialog::settings() const {
    vouchers::VoucherPrintSettings s;
    s.layout = static_cast<vouchers::VoucherLayout>(layout_->currentIndex() + 1);
    s.byNumber = byNumber_->isChecked();
    s.receipt = receipt_->isChecked();
    s.kindTitles = kinds_->isChecked();
    s.fromNumber = fromNumber_->text().toStdString();
    s.toNumber = toNumber_->text().toStdString();
    s.fontSize = fontSize_->text().toStdString();
    return s;
}

void VoucherPrintDialog::done(int result) {
    guarded(ctx_.messages, this, [&] { vouchers::saveVoucherPrintSettings(ctx_.store, settings()); });
    PrintDialogBase::done(result);
}

void VoucherPrintDialog::run() {
    vouchers::VoucherPrintOptions o;
    o.units = printUnits();
    o.layout = static_cast<vouchers::VoucherLayout>(layout_->currentIndex() + 1);
    o.byDate = byDate_->isChecked();
    o.fromNumber = fromNumber_->text().toInt(); // non-numbers read 0
    o.toNumber = toNumber_->text().toInt();
    if (!from_->commit() || !to_->commit())
        return;
    o.from = from_->date();
    o.to = to_->date();
    o.kindTitles = kinds_->isChecked();
    o.unitNamePerLine = unitNames_->isChecked();
    o.receipt = receipt_->isChecked();
    if (!guarded(ctx_.messages, this, [&] { o.descriptionFont = vouchers::descriptionFontSize(fontSize_->text().toStdString()); })) {
        fontSize_->setFocus();
        return;
    }
    reports::Report report;
    {
        BusyCursor busy;
        if (!guarded(ctx_.messages, this, [&] {
                vouchers::saveVoucherPrintSettings(ctx_.store, settings());
                if (o.byDate)
                    compute::setWorkPeriod(ctx_.store, o.from, o.to);
                report = vouchers::voucherFormsReport(ctx_.store, ctx_.session, o);
            }))
            return;
    }
    present(report);
}

// ---- 日記帳印刷 -------------------------------------------------------------------------------

JournalPrintDialog::JournalPrintDialog(AppContext& ctx, QWidget* parent) : PrintDialogBase(ctx, parent) {
    setObjectName(QStringLiteral("Tinput3PForm2"));
    setWindowTitle(QStringLiteral("仕訳日記帳の集計期間"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildCommon());
    daily_ = new QRadioButton(QStringLiteral("日次改ページ"));
    auto* continuous = new QRadioButton(QStringLiteral("連続印刷"));
    layout->addWidget(choiceBox(this, QStringLiteral("改ページの選択"), daily_, continuous));
    auto* buttons = new QHBoxLayout;
    auto* run = new QPushButton(QStringLiteral("実　　行"), this);
    run->setObjectName(QStringLiteral("run"));
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("close"));
    buttons->addStretch();
    buttons->addWidget(run);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(run, &QPushButton::clicked, this, &JournalPrintDialog::run);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    bool daily = false;
    guarded(ctx_.messages, this, [&] { daily = vouchers::loadJournalDailyPageBreak(ctx_.store); });
    (daily ? daily_ : continuous)->setChecked(true);
}

void JournalPrintDialog::done(int result) {
    guarded(ctx_.messages, this, [&] { vouchers::saveJournalDailyPageBreak(ctx_.store, daily_->isChecked()); });
    PrintDialogBase::done(result);
}

void JournalPrintDialog::run() {
    vouchers::JournalOptions o;
    o.units = printUnits();
    if (!from_->commit() || !to_->commit())
        return;
    o.from = from_->date();
    o.to = to_->date();
    o.dailyPageBreak = daily_->isChecked();
    if (o.to < o.from) {
        ctx_.messages.warning(this, QStringLiteral("期間が正しくありません。"));
        return;
    }
    reports::Report report;
    {
        BusyCursor busy;
        if (!guarded(ctx_.messages, this, [&] {
                compute::setWorkPeriod(ctx_.store, o.from, o.to);
                report = vouchers::journalReport(ctx_.store, ctx_.session, o);
            }))
            return;
    }
    present(report);
}

} // namespace koeki::app
