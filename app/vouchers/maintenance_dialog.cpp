#include "vouchers/maintenance_dialog.h"

#include "core/backup_dialog.h"
#include "masters/display_marks_window.h"
#include "vouchers/voucher_csv_window.h"
#include "widgets/busy_cursor.h"
#include "widgets/buttons.h"
#include "widgets/date_field.h"
#include "widgets/guarded.h"

#ifndef Q_MOC_RUN
#include "core/unit_choice.h"
#include "util/errors.h"
#include "vouchers/code_table_csv.h"
#include "vouchers/learning.h"
#include "vouchers/maintenance.h"
#include "vouchers/voucher_load.h"
#include "vouchers/voucher_store.h"
#include "widgets/screen_title.h"
#endif

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace koeki::app {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
QString qs(const char* s) {
    return QString::fromUtf8(s);
}

QLineEdit* numberField(QWidget* parent, const QString& name, int width = 90, int maxLength = 6) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    e->setFixedWidth(width);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QLabel* note(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

// A typed whole number, or nothing when the field is empty or not a number.
std::optional<int> typedNumber(const QLineEdit* e) {
    bool ok = false;
    int v = e->text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

DateField* dateField(AppContext& ctx, QWidget* parent, const QString& name, util::Date d) {
    auto* e = new DateField(ctx, parent);
    e->setObjectName(name);
    e->setDate(d);
    return e;
}

// The day the windows offer: today while it lies in the data path's fiscal year.
util::Date defaultDay(const AppContext& ctx) {
    return util::defaultDay(ctx.session.fiscalStart, ctx.today());
}

// Both dates read as typed; false after one was refused.
bool commitDates(DateField* from, DateField* to) {
    return from->commit() && to->commit();
}

// The unit lists of the windows: the names of the session's units, entry i = unit i.
void fillUnits(QComboBox* box, const core::Session& session, bool withPrompt) {
    if (withPrompt)
        box->addItem(QStringLiteral("クリックして選択"), -1);
    for (int u = 0; u <= core::kHighestUnit; ++u) {
        if (u > 0 && session.unitNames[u].empty())
            continue;
        box->addItem(u == 0 ? QStringLiteral("自動按分") : qs(session.unitNames[u]), u);
    }
}

bool askAndOfferBackup(AppContext& ctx, QWidget* parent, const QString& question, QMessageBox::StandardButtons buttons,
                       const std::function<void()>& offerBackup) {
    if (ctx.messages.question(parent, question, buttons) != QMessageBox::Yes)
        return false;
    if (offerBackup && ctx.messages.question(parent, QStringLiteral("実行する前に、データのバックアップを取りますか？"),
                                             QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        offerBackup();
    return true;
}

std::function<void()> backupWindow(AppContext& ctx, QWidget* parent) {
    return [&ctx, parent] {
        BackupDialog dialog(ctx, parent);
        dialog.exec();
    };
}

} // namespace

// ---- 補助作業 ---------------------------------------------------------------------------------------

MaintenanceDialog::MaintenanceDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TInput_Work2"));
    setWindowTitle(ctx_.session.currentUnitName.empty() ? QStringLiteral("補助作業") : qs(ctx_.session.currentUnitName));
    offerBackup = backupWindow(ctx_, this);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(qs(vouchers::kMsgMaintenanceHeading), this);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setWordWrap(true);
    heading->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    layout->addWidget(heading);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    layout->addLayout(grid, 1);
    auto section = [this](int no, const QString& title) {
        auto* box = new QGroupBox(QString::number(no) + QStringLiteral("．") + title, this);
        return box;
    };

    // 1 delete a range
    {
        auto* box = section(1, QStringLiteral("伝票番号の範囲"));
        auto* row = new QHBoxLayout(box);
        deleteFirst_ = numberField(box, QStringLiteral("deleteFirst"));
        deleteLast_ = numberField(box, QStringLiteral("deleteLast"));
        row->addWidget(deleteFirst_);
        row->addWidget(new QLabel(QStringLiteral("～"), box));
        row->addWidget(deleteLast_);
        auto* run = makeButton(QStringLiteral("伝票削除の実行"), QStringLiteral("deleteRange"), box);
        connect(run, &QPushButton::clicked, this, &MaintenanceDialog::deleteRange);
        row->addWidget(run);
        row->addStretch();
        grid->addWidget(box, 0, 0);
    }
    // 2 renumbering
    {
        auto* box = section(2, QStringLiteral("伝票番号"));
        auto* v = new QVBoxLayout(box);
        auto* row = new QHBoxLayout;
        oneSequence_ = new QRadioButton(QStringLiteral("全体の連番"), box);
        oneSequence_->setObjectName(QStringLiteral("oneSequence"));
        perUnit_ = new QRadioButton(QStringLiteral("部門別の連番(既定)"), box);
        perUnit_->setObjectName(QStringLiteral("perUnit"));
        (ctx_.session.numberingMode == 0 ? oneSequence_ : perUnit_)->setChecked(true);
        row->addWidget(oneSequence_);
        row->addWidget(perUnit_);
        auto* run = makeButton(QStringLiteral("伝票番号の付替え"), QStringLiteral("renumber"), box);
        connect(run, &QPushButton::clicked, this, &MaintenanceDialog::renumber);
        row->addWidget(run);
        row->addStretch();
        v->addLayout(row);
        v->addWidget(note(QStringLiteral("日付順に伝票番号を付けなおします。"), box));
        grid->addWidget(box, 1, 0);
    }
    // 3 CSV, 4 code replacement, 5 learning boxes
    {
        auto* box = section(3, QStringLiteral("ＣＳＶ入力・出力"));
        auto* row = new QHBoxLayout(box);
        auto* run = makeButton(QStringLiteral("ＣＳＶ入力・出力"), QStringLiteral("csv"), box);
        connect(run, &QPushButton::clicked, this, &MaintenanceDialog::openCsv);
        row->addWidget(run);
        row->addWidget(note(QStringLiteral("この操作は、十分なテストと機能を熟知してから実行してください。"), box), 1);
        grid->addWidget(box, 2, 0);
    }
    {
        auto* box = section(4, QStringLiteral("科目コードの付け替え"));
        auto* row = new QHBoxLayout(box);
        auto* run = makeButton(QStringLiteral("科目コードの付け替え"), QStringLiteral("codeReplacement"), box);
        connect(run, &QPushButton::clicked, this, &MaintenanceDialog::openCodeReplacement);
        row->addWidget(run);
        row->addStretch();
        grid->addWidget(box, 3, 0);
    }
    {
        auto* box = section(5, QStringLiteral("学習箱の再編成"));
        auto* row = new QHBoxLayout(box);
        auto* run = makeButton(QStringLiteral("学習箱の再編成"), QStringLiteral("rebuildLearning"), box);
        connect(run, &QPushButton::clicked, this, &MaintenanceDialog::rebuildLearningBoxes);
        row->addWidget(run);
        row->addStretch();
        grid->addWidget(box, 4, 0);
    }
    // 6 description scope
    {
        auto* box = section(6, QStringLiteral("範囲選択"));
        auto* v = new QVBoxLayout(box);
        v->addWidget(note(QStringLiteral("摘要名の学習範囲を選択できます。"), box));
        scopeAll_ = new QRadioButton(QStringLiteral("部門を区別しない（既定値）"), box);
        scopeAll_->setObjectName(QStringLiteral("scopeAll"));
        scopeUnit_ = new QRadioButton(QStringLiteral("部門別に学習する"), box);
        scopeUnit_->setObjectName(QStringLiteral("scopeUnit"));
        int scope = 0;
        guarded(ctx_.messages, this, [&] { scope = vouchers::dictionaryScope(ctx_.store); });
        (scope == 1 ? scopeUnit_ : scopeAll_)->setChecked(true);
        auto* row = new QHBoxLayout;
        row->addWidget(scopeAll_);
        row->addWidget(scopeUnit_);
        row->addStretch();
        v->addLayout(row);
        grid->addWidget(box, 5, 0);
    }
    // 7 unit change
    {
        auto* box = section(7, QStringLiteral("伝票の部門変更"));
        auto* row = new QHBoxLayout(box);
        auto* run = makeButton(QStringLiteral("伝票の部門変更"), QStringLiteral("unitMove"), box);
        connect(run, &QPushButton::clicked, this, &MaintenanceDialog::openUnitMove);
        row->addWidget(run);
        row->addStretch();
        grid->addWidget(box, 0, 1);
    }
    // 8 tax classes
    {
        auto* box = section(8, QStringLiteral("消費税区分の一括設定"));
        auto* v = new QGridLayout(box);
        v->addWidget(new QLabel(QStringLiteral("期間範囲"), box), 0, 0);
        const util::DateRange period = util::defaultRange(ctx_.session.fiscalStart, ctx_.today());
        taxFrom_ = dateField(ctx_, box, QStringLiteral("taxFrom"), period.from);
        taxTo_ = dateField(ctx_, box, QStringLiteral("taxTo"), period.to);
        auto* dates = new QHBoxLayout;
        dates->addWidget(taxFrom_);
        dates->addWidget(new QLabel(QStringLiteral("から"), box));
        dates->addWidget(taxTo_);
        dates->addWidget(new QLabel(QStringLiteral("まで"), box));
        dates->addStretch();
        v->addLayout(dates, 0, 1);
        v->addWidget(new QLabel(QStringLiteral("選択"), box), 1, 0);
        taxSet_ = new QRadioButton(QStringLiteral("設　定"), box);
        taxSet_->setObjectName(QStringLiteral("taxSet"));
        taxClear_ = new QRadioButton(QStringLiteral("解　除"), box);
        taxClearAll_ = new QRadioButton(QStringLiteral("すべて解除"), box);
        taxClearAll_->setObjectName(QStringLiteral("taxClearAll"));
        taxSet_->setChecked(true);
        auto* choice = new QHBoxLayout;
        choice->addWidget(taxSet_);
        choice->addWidget(taxClear_);
        choice->addWidget(taxClearAll_);
        choice->addStretch();
        v->addLayout(choice, 1, 1);
        v->addWidget(new QLabel(QStringLiteral("消費税区分コードを入力"), box), 2, 0);
        taxLo_ = numberField(box, QStringLiteral("taxLow"), 50, 2);
        taxHi_ = numberField(box, QStringLiteral("taxHigh"), 50, 2);
        auto* classes = new QHBoxLayout;
        classes->addWidget(taxLo_);
        classes->addWidget(new QLabel(QStringLiteral("～"), box));
        classes->addWidget(taxHi_);
        auto* set = makeButton(QStringLiteral("一括設定の実行"), QStringLiteral("taxBulkSet"), box);
        connect(set, &QPushButton::clicked, this, &MaintenanceDialog::bulkSetTax);
        classes->addWidget(set);
        classes->addStretch();
        v->addLayout(classes, 2, 1);
        v->addWidget(new QLabel(QStringLiteral("消費税区分の一括変更"), box), 3, 0);
        changeFrom_ = numberField(box, QStringLiteral("changeFrom"), 50, 2);
        changeTo_ = numberField(box, QStringLiteral("changeTo"), 50, 2);
        auto* change = new QHBoxLayout;
        change->addWidget(changeFrom_);
        change->addWidget(new QLabel(QStringLiteral("→"), box));
        change->addWidget(changeTo_);
        auto* run = makeButton(QStringLiteral("一括変更の実行"), QStringLiteral("taxChange"), box);
        connect(run, &QPushButton::clicked, this, &MaintenanceDialog::bulkChangeTax);
        change->addWidget(run);
        change->addStretch();
        v->addLayout(change, 3, 1);
        grid->addWidget(box, 1, 1, 2, 1);
    }
    // 9 display accounts
    {
        auto* box = section(9, QStringLiteral("表示科目の設定"));
        auto* row = new QHBoxLayout(box);
        auto* run = makeButton(QStringLiteral("表示科目の設定"), QStringLiteral("displayMarks"), box);
        connect(run, &QPushButton::clicked, this, [this] {
            DisplayMarksWindow window(ctx_, this);
            window.exec();
        });
        row->addWidget(run);
        row->addWidget(note(QStringLiteral("勘定科目を選択する場合、\n部門ごとの表示科目の設定ができます。"), box), 1);
        grid->addWidget(box, 3, 1);
    }
    // 10 voucher load from another folder
    {
        auto* box = section(10, QStringLiteral("期間指定した伝票の読込"));
        auto* row = new QHBoxLayout(box);
        auto* run = makeButton(QStringLiteral("期間指定した伝票の読込"), QStringLiteral("voucherLoad"), box);
        connect(run, &QPushButton::clicked, this, &MaintenanceDialog::openVoucherLoad);
        row->addWidget(run);
        row->addStretch();
        grid->addWidget(box, 4, 1);
    }
    // 11 sub-account codes of an account
    {
        auto* box = section(11, QStringLiteral("補助コードの削除"));
        auto* row = new QHBoxLayout(box);
        row->addWidget(new QLabel(QStringLiteral("削除対象の科目コード"), box));
        subAccount_ = numberField(box, QStringLiteral("subCodeAccount"), 70, 5);
        row->addWidget(subAccount_);
        auto* run = makeButton(QStringLiteral("補助コードの削除"), QStringLiteral("deleteSubCodes"), box);
        connect(run, &QPushButton::clicked, this, &MaintenanceDialog::deleteSubCodes);
        row->addWidget(run);
        row->addStretch();
        grid->addWidget(box, 5, 1);
    }

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    resize(1080, 640);
}

bool MaintenanceDialog::confirm(const QString& question, QMessageBox::StandardButtons buttons, bool) {
    return askAndOfferBackup(ctx_, this, question, buttons, offerBackup);
}

void MaintenanceDialog::report(const std::string& summary) {
    changed_ = true;
    ctx_.messages.information(this, qs(summary));
}

void MaintenanceDialog::deleteRange() {
    auto first = typedNumber(deleteFirst_), last = typedNumber(deleteLast_);
    if (!first || !last) {
        ctx_.messages.warning(this, qs(vouchers::kMsgIncompleteSettings));
        return;
    }
    if (!confirm(qs(vouchers::kMsgConfirmRangeDelete), QMessageBox::Yes | QMessageBox::No))
        return;
    BusyCursor busy;
    vouchers::MaintenanceResult r;
    if (guarded(ctx_.messages, this, [&] { r = vouchers::deleteVoucherRangeCounted(ctx_.store, *first, *last); })) {
        report(r.summary);
        accept();
    }
}

void MaintenanceDialog::renumber() {
    if (!confirm(qs(vouchers::kMsgConfirmRenumber), QMessageBox::Yes | QMessageBox::No))
        return;
    BusyCursor busy;
    vouchers::MaintenanceResult r;
    if (guarded(ctx_.messages, this, [&] {
            r = vouchers::renumberCounted(ctx_.store, ctx_.session, oneSequence_->isChecked() ? 0 : 1);
        }))
        report(r.summary);
}

void MaintenanceDialog::openCodeReplacement() {
    CodeReplaceWindow window(ctx_, this);
    window.exec();
    // Back to this dialog: the vouchers changed, so voucher entry starts afresh when it closes.
    changed_ = changed_ || window.changed();
}

void MaintenanceDialog::openUnitMove() {
    UnitMoveWindow window(ctx_, this);
    window.exec();
    if (window.changed()) {
        changed_ = true;
        // The moved vouchers take their place in date order, as the window said.
        BusyCursor busy;
        guarded(ctx_.messages, this,
                [&] { vouchers::renumberCounted(ctx_.store, ctx_.session, ctx_.session.numberingMode); });
    }
}

void MaintenanceDialog::openCsv() {
    VoucherCsvWindow window(ctx_, this);
    window.offerBackup = offerBackup;
    window.exec();
    changed_ = changed_ || window.imported();
}

void MaintenanceDialog::bulkSetTax() {
    const bool all = taxClearAll_->isChecked();
    auto lo = typedNumber(taxLo_), hi = typedNumber(taxHi_);
    if (!all && (!lo || !hi)) {
        ctx_.messages.warning(this, qs(vouchers::kMsgTaxClassesMissingForSet));
        return;
    }
    if (!commitDates(taxFrom_, taxTo_))
        return;
    if (!confirm(qs(vouchers::kMsgConfirmTaxSet), QMessageBox::Yes | QMessageBox::No))
        return;
    auto action = all ? vouchers::TaxBulkAction::ClearAll
                      : taxSet_->isChecked() ? vouchers::TaxBulkAction::Set : vouchers::TaxBulkAction::Clear;
    BusyCursor busy;
    vouchers::MaintenanceResult r;
    if (guarded(ctx_.messages, this, [&] {
            r = vouchers::bulkSetTaxClasses(ctx_.store, taxFrom_->date(), taxTo_->date(), action,
                                            lo.value_or(0), hi.value_or(0));
        })) {
        report(r.summary);
        accept();
    }
}

void MaintenanceDialog::bulkChangeTax() {
    auto from = typedNumber(changeFrom_), to = typedNumber(changeTo_);
    if (!from || !to) {
        ctx_.messages.warning(this, qs(vouchers::kMsgTaxCodesMissing));
        return;
    }
    if (!confirm(qs(vouchers::kMsgConfirmTaxChange), QMessageBox::Yes | QMessageBox::No))
        return;
    BusyCursor busy;
    vouchers::MaintenanceResult r;
    if (guarded(ctx_.messages, this, [&] { r = vouchers::changeTaxClass(ctx_.store, *from, *to); }))
        report(r.summary);
}

void MaintenanceDialog::deleteSubCodes() {
    const std::string code = subAccount_->text().trimmed().toStdString();
    if (code.empty()) {
        ctx_.messages.warning(this, QStringLiteral("勘定科目が指定されていません。"));
        return;
    }
    if (!confirm(subAccount_->text().trimmed() + QStringLiteral("の補助コードをすべて削除します。"),
                 QMessageBox::Yes | QMessageBox::No))
        return;
    BusyCursor busy;
    vouchers::MaintenanceResult r;
    if (guarded(ctx_.messages, this, [&] { r = vouchers::clearSubCodes(ctx_.store, code); }))
        report(r.summary);
}

void MaintenanceDialog::rebuildLearningBoxes() {
    BusyCursor busy;
    if (guarded(ctx_.messages, this, [&] { vouchers::rebuildLearning(ctx_.store); }))
        ctx_.messages.information(this, QStringLiteral("学習箱を再編成しました。"));
}

void MaintenanceDialog::openVoucherLoad() {
    VoucherLoadWindow window(ctx_, this);
    window.exec();
    changed_ = changed_ || window.changed();
}

void MaintenanceDialog::done(int result) {
    guarded(ctx_.messages, this, [&] { vouchers::setDictionaryScope(ctx_.store, scopeUnit_->isChecked() ? 1 : 0); });
    QDialog::done(result);
}

// ---- 伝票の科目コードの付替 ---------------------------------------------------------------------------

CodeReplaceWindow::CodeReplaceWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("codeReplaceWindow"));
    setWindowTitle(screenTitle(ctx_.session, QStringLiteral("伝票の科目コードの変更"), false));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("伝票の科目コードの変更"), this);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(heading);
    layout->addWidget(note(QStringLiteral("必ずバックアップを取ってから実行してください。"), this));

    auto* body = new QHBoxLayout;
    table_ = new QTableWidget(20, 2, this);
    table_->setObjectName(QStringLiteral("conversionTable"));
    table_->setHorizontalHeaderLabels({QStringLiteral("OldCode"), QStringLiteral("NewCode")});
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->setMinimumWidth(240);
    chooseFile_ = [](QWidget* p, bool save) {
        return save ? QFileDialog::getSaveFileName(p, QString(), QStringLiteral("CodeTable.CSV"),
                                                   QStringLiteral("CSV (*.CSV *.csv)"))
                    : QFileDialog::getOpenFileName(p, QString(), QString(), QStringLiteral("CSV (*.CSV *.csv)"));
    };
    auto* tableColumn = new QVBoxLayout;
    tableColumn->addWidget(table_, 1);
    auto* csvRow = new QHBoxLayout;
    auto* csvOut = makeButton(QStringLiteral("CSV出力"), QStringLiteral("csvOut"), this);
    auto* csvIn = makeButton(QStringLiteral("CSV入力"), QStringLiteral("csvIn"), this);
    connect(csvOut, &QPushButton::clicked, this, &CodeReplaceWindow::exportTable);
    connect(csvIn, &QPushButton::clicked, this, &CodeReplaceWindow::importTable);
    csvRow->addWidget(csvOut);
    csvRow->addWidget(csvIn);
    csvRow->addStretch();
    tableColumn->addLayout(csvRow);
    body->addLayout(tableColumn);

    auto* side = new QVBoxLayout;
    accountMode_ = new QRadioButton(QStringLiteral("科目コードの付け替え"), this);
    accountMode_->setObjectName(QStringLiteral("accountMode"));
    subMode_ = new QRadioButton(QStringLiteral("補助コードの付け替え"), this);
    subMode_->setObjectName(QStringLiteral("subMode"));
    accountMode_->setChecked(true);
    side->addWidget(accountMode_);
    side->addWidget(subMode_);
    auto* accountRow = new QHBoxLayout;
    accountRow->addWidget(new QLabel(QStringLiteral("科目コード"), this));
    account_ = numberField(this, QStringLiteral("account"), 80, 5);
    account_->setEnabled(false);
    accountRow->addWidget(account_);
    accountRow->addStretch();
    side->addLayout(accountRow);
    connect(subMode_, &QRadioButton::toggled, account_, &QWidget::setEnabled);

    auto* unitBox = new QGroupBox(QStringLiteral("部門"), this);
    auto* unitLayout = new QVBoxLayout(unitBox);
    unit_ = new QComboBox(unitBox);
    unit_->setObjectName(QStringLiteral("unit"));
    fillUnits(unit_, ctx_.session, false);
    unit_->setCurrentIndex(std::max(0, unit_->findData(ctx_.session.currentUnit)));
    allUnits_ = new QCheckBox(QStringLiteral("全て　チェックを外すと下記選択が有効"), unitBox);
    allUnits_->setObjectName(QStringLiteral("allUnits"));
    allUnits_->setChecked(true);
    unit_->setEnabled(false);
    connect(allUnits_, &QCheckBox::toggled, unit_, [this](bool all) { unit_->setEnabled(!all); });
    unitLayout->addWidget(allUnits_);
    unitLayout->addWidget(unit_);
    side->addWidget(unitBox);

    auto* dateBox = new QGroupBox(QStringLiteral("期間"), this);
    auto* dateLayout = new QVBoxLayout(dateBox);
    allDates_ = new QCheckBox(QStringLiteral("全て　チェックを外すと下記選択が有効"), dateBox);
    allDates_->setObjectName(QStringLiteral("allDates"));
    allDates_->setChecked(true);
    from_ = dateField(ctx_, dateBox, QStringLiteral("from"), defaultDay(ctx_));
    to_ = dateField(ctx_, dateBox, QStringLiteral("to"), defaultDay(ctx_));
    from_->setEnabled(false);
    to_->setEnabled(false);
    connect(allDates_, &QCheckBox::toggled, this, [this](bool all) {
        from_->setEnabled(!all);
        to_->setEnabled(!all);
    });
    dateLayout->addWidget(allDates_);
    auto* dates = new QHBoxLayout;
    dates->addWidget(from_);
    dates->addWidget(new QLabel(QStringLiteral("～"), dateBox));
    dates->addWidget(to_);
    dateLayout->addLayout(dates);
    side->addWidget(dateBox);

    auto* run = makeButton(QStringLiteral("変換実行"), QStringLiteral("execute"), this);
    connect(run, &QPushButton::clicked, this, &CodeReplaceWindow::execute);
    side->addWidget(run);
    side->addStretch();
    body->addLayout(side);
    layout->addLayout(body, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    resize(720, 560);
}

void CodeReplaceWindow::exportTable() {
    std::vector<vouchers::CodePair> pairs;
    for (int r = 0; r < table_->rowCount(); ++r) {
        auto text = [&](int c) { return table_->item(r, c) ? table_->item(r, c)->text().trimmed().toStdString() : ""; };
        pairs.push_back({text(0), text(1)});
    }
    const QString file = chooseFile_(this, true);
    if (file.isEmpty())
        return;
    if (guarded(ctx_.messages, this, [&] { vouchers::exportCodePairs(file.toStdString(), pairs); }))
        ctx_.messages.information(this, QStringLiteral("CSVファイルに出力しました。"));
}

void CodeReplaceWindow::importTable() {
    const QString file = chooseFile_(this, false);
    if (file.isEmpty())
        return;
    std::vector<vouchers::CodePair> pairs;
    if (!guarded(ctx_.messages, this, [&] { pairs = vouchers::importCodePairs(file.toStdString()); }))
        return;
    table_->clearContents();
    table_->setRowCount(std::max(20, static_cast<int>(pairs.size())));
    for (int r = 0; r < static_cast<int>(pairs.size()); ++r) {
        table_->setItem(r, 0, new QTableWidgetItem(qs(pairs[static_cast<std::size_t>(r)].oldCode)));
        table_->setItem(r, 1, new QTableWidgetItem(qs(pairs[static_cast<std::size_t>(r)].newCode)));
    }
}

void CodeReplaceWindow::execute() {
    const bool sub = subMode_->isChecked();
    const std::string account = account_->text().trimmed().toStdString();
    std::vector<vouchers::CodeReplacement> rows;
    for (int r = 0; r < table_->rowCount(); ++r) {
        auto text = [&](int c) { return table_->item(r, c) ? table_->item(r, c)->text().trimmed().toStdString() : ""; };
        std::string from = text(0), to = text(1);
        if (from.empty() && to.empty())
            continue;
        if (sub)
            rows.push_back({account, from, account, to});
        else
            rows.push_back({from, "", to, ""});
    }
    if (rows.empty() || (sub && account.empty())) {
        ctx_.messages.warning(this, qs(vouchers::kMsgIncompleteSettings));
        return;
    }
    if (!allDates_->isChecked() && !commitDates(from_, to_))
        return;
    if (ctx_.messages.question(this, qs(sub ? vouchers::kMsgConfirmSubReplace : vouchers::kMsgConfirmAccountReplace),
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    vouchers::LineFilter filter;
    if (!allUnits_->isChecked())
        filter.unit = unit_->currentData().toInt();
    if (!allDates_->isChecked()) {
        filter.from = from_->date();
        filter.to = to_->date();
    }
    BusyCursor busy;
    vouchers::MaintenanceResult result;
    if (guarded(ctx_.messages, this, [&] { result = vouchers::replaceCodes(ctx_.store, rows, filter); })) {
        changed_ = true;
        ctx_.messages.information(this, qs(result.summary));
    }
}

// ---- 伝票の部門一括変更 -----------------------------------------------------------------------------

UnitMoveWindow::UnitMoveWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("unitMoveWindow"));
    setWindowTitle(screenTitle(ctx_.session, QStringLiteral("伝票の部門一括変更"), false));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("伝票の部門一括変更"), this);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(heading);
    auto* form = new QGridLayout;
    from_ = new QComboBox(this);
    from_->setObjectName(QStringLiteral("fromUnit"));
    fillUnits(from_, ctx_.session, true);
    to_ = new QComboBox(this);
    to_->setObjectName(QStringLiteral("toUnit"));
    fillUnits(to_, ctx_.session, true);
    first_ = numberField(this, QStringLiteral("first"));
    last_ = numberField(this, QStringLiteral("last"));
    int row = 0;
    if (ctx_.session.numberingMode == 0) {
        form->addWidget(new QLabel(QStringLiteral("変更前部門"), this), row, 0);
        form->addWidget(from_, row++, 1);
        form->addWidget(note(QStringLiteral("範囲指定した伝票のうち、変更前部門に該当する伝票のみを変更後部門へ移動します。"), this),
                        row++, 0, 1, 2);
    } else {
        from_->hide();
    }
    form->addWidget(new QLabel(QStringLiteral("伝票の範囲"), this), row, 0);
    auto* range = new QHBoxLayout;
    range->addWidget(first_);
    range->addWidget(new QLabel(QStringLiteral("～"), this));
    range->addWidget(last_);
    range->addStretch();
    form->addLayout(range, row++, 1);
    form->addWidget(new QLabel(QStringLiteral("変更後部門"), this), row, 0);
    form->addWidget(to_, row++, 1);
    layout->addLayout(form);
    auto* run = makeButton(QStringLiteral("部門変更の実行"), QStringLiteral("execute"), this);
    connect(run, &QPushButton::clicked, this, &UnitMoveWindow::execute);
    layout->addWidget(run, 0, Qt::AlignLeft);
    layout->addWidget(note(QStringLiteral("部門変更の実行後、この画面を閉じますと、全部門の伝票が日付順に並び変わりますので、"
                                          "伝票番号が変更されます。"),
                           this));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    resize(560, 300);
}

void UnitMoveWindow::execute() {
    if (ctx_.messages.question(this, qs(vouchers::kMsgConfirmUnitMove), QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    auto first = typedNumber(first_), last = typedNumber(last_);
    const int to = to_->currentData().toInt(), from = from_->currentData().toInt();
    if (!first || !last || to < 0 || (ctx_.session.numberingMode == 0 && from < 0)) {
        ctx_.messages.warning(this, qs(vouchers::kMsgIncompleteSettings));
        return;
    }
    for (int u : {to, from}) {
        if (u < 1) // common vouchers belong to no unit's login
            continue;
        std::optional<std::string> refusal;
        guarded(ctx_.messages, this, [&] { refusal = core::unitAccessRefusal(ctx_.store, ctx_.session, u); });
        if (refusal) {
            ctx_.messages.warning(this, qs(*refusal));
            return;
        }
    }
    BusyCursor busy;
    vouchers::MaintenanceResult r;
    std::optional<int> fromUnit;
    if (ctx_.session.numberingMode == 0)
        fromUnit = from;
    if (guarded(ctx_.messages, this,
                [&] { r = vouchers::moveVouchersToUnit(ctx_.store, ctx_.session, *first, *last, to, fromUnit); })) {
        changed_ = true;
        ctx_.messages.information(this, qs(r.summary));
    }
}

// ---- 伝票の読込 ----------------------------------------------------------------------------------------

VoucherLoadWindow::VoucherLoadWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("voucherLoadWindow"));
    setWindowTitle(screenTitle(ctx_.session, QStringLiteral("”整理伝票”の読込"), false));
    pickFolder_ = [](QWidget* p, const QString& start) {
        return QFileDialog::getExistingDirectory(p, QStringLiteral("フォルダ参照"), start);
    };
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("”整理伝票”の読込"), this);
    heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 13pt;"));
    layout->addWidget(heading);
    layout->addWidget(note(QStringLiteral("データフォルダを会計事務所に預けている間も伝票を入力していた場合に、"
                                          "戻ってきたデータフォルダ（このデータパス）へ、日常使っているデータフォルダから"
                                          "指定した期間の伝票を追加します。\n指定した期間の全部門の伝票が一度だけ追加されます。"
                                          "同じ期間を二度読み込むと、伝票が二重になります。"),
                           this));
    layout->addWidget(new QLabel(QStringLiteral("読込先のデータフォルダの指定"), this));
    auto* row = new QHBoxLayout;
    folder_ = new QLineEdit(this);
    folder_->setObjectName(QStringLiteral("folder"));
    row->addWidget(folder_, 1);
    auto* browse = new QToolButton(this);
    browse->setObjectName(QStringLiteral("browse"));
    browse->setText(QStringLiteral("参照"));
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString chosen = pickFolder_(this, folder_->text());
        if (!chosen.isEmpty())
            folder_->setText(chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/'));
    });
    row->addWidget(browse);
    layout->addLayout(row);
    std::optional<vouchers::VoucherLoadSettings> last;
    guarded(ctx_.messages, this, [&] { last = vouchers::lastVoucherLoad(ctx_.store); });
    from_ = dateField(ctx_, this, QStringLiteral("from"), last ? last->from : defaultDay(ctx_));
    to_ = dateField(ctx_, this, QStringLiteral("to"), last ? last->to : defaultDay(ctx_));
    if (last)
        folder_->setText(qs(last->folder));
    auto* dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("期間指定"), this));
    dates->addWidget(from_);
    dates->addWidget(new QLabel(QStringLiteral("～"), this));
    dates->addWidget(to_);
    dates->addStretch();
    layout->addLayout(dates);
    auto* buttons = new QHBoxLayout;
    auto* run = makeButton(QStringLiteral("実　　行"), QStringLiteral("execute"), this);
    connect(run, &QPushButton::clicked, this, &VoucherLoadWindow::execute);
    buttons->addWidget(run);
    buttons->addStretch();
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(640, 300);
}

void VoucherLoadWindow::execute() {
    if (!commitDates(from_, to_))
        return;
    if (ctx_.messages.question(this, qs(vouchers::kMsgConfirmVoucherLoad), QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    BusyCursor busy;
    vouchers::VoucherLoadResult r;
    if (guarded(ctx_.messages, this, [&] {
            r = vouchers::loadVouchersFromFolder(ctx_.store, ctx_.session, folder_->text().trimmed().toStdString(),
                                                 from_->date(), to_->date());
        })) {
        changed_ = true;
        ctx_.messages.information(this, qs(r.message));
        accept();
    }
}

void VoucherLoadWindow::done(int result) {
    if (!ctx_.session.viewOnly)
        guarded(ctx_.messages, this, [&] {
            vouchers::saveVoucherLoad(ctx_.store, {folder_->text().trimmed().toStdString(), from_->date(),
                                                   to_->date()});
        });
    QDialog::done(result);
}

} // namespace koeki::app
