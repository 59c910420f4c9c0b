/*
 * Builds a dialog that writes a range of vouchers to a CSV file and reads vouchers from one into
 * the current unit. File names come from chooseFile_, a replaceable function that defaults to the
 * Qt file dialogs and is called with save true for export and false for import. The import-mode
 * radio buttons start from the mode stored last time, and done stores the current choice back.
 * Store calls run inside guarded, which reports errors through ctx_.messages, and a successful
 * import sets imported_ for the caller.
 */
#include "vouchers/voucher_csv_window.h"

#include "widgets/busy_cursor.h"
#include "widgets/buttons.h"
#include "widgets/guarded.h"

#ifndef Q_MOC_RUN
#include "core/unit_choice.h"
#include "vouchers/voucher_csv.h"
#endif

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace koeki::app {

namespace {
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

VoucherCsvWindow::VoucherCsvWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TCSV_Out"));
    setWindowTitle(QStringLiteral("ＣＳＶ入力・出力"));
    // With save set, a save dialog suggests Denpyo.CSV; otherwise an open dialog is shown. Both
    // return empty text when cancelled.
    chooseFile_ = [](QWidget* p, bool save) {
        return save ? QFileDialog::getSaveFileName(p, QString(), QStringLiteral("Denpyo.CSV"),
                                                   QStringLiteral("ファイル (*.CSV *.csv)"))
                    : QFileDialog::getOpenFileName(p, QString(), QString(), QStringLiteral("CSV (*.CSV *.csv)"));
    };
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("CSVデータによる伝票の入力・出力"), this);
    heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 13pt;"));
    layout->addWidget(heading);
    auto* warn = new QLabel(QStringLiteral("この処理を実行すると、入力データは書き換わりますので、十分テストした後で活用してください。\n"
                                           "また、データのバックアップを取ってから実行してください。"),
                            this);
    warn->setWordWrap(true);
    layout->addWidget(warn);

    auto* out = new QGroupBox(QStringLiteral("CSV出力"), this);
    auto* outRow = new QHBoxLayout(out);
    first_ = new QLineEdit(out);
    first_->setObjectName(QStringLiteral("first"));
    last_ = new QLineEdit(out);
    last_->setObjectName(QStringLiteral("last"));
    for (auto* e : {first_, last_}) {
        // Each voucher number field takes at most six characters.
        e->setMaxLength(6);
        e->setFixedWidth(90);
        e->setAlignment(Qt::AlignRight);
    }
    // Return in the first number field moves focus to the last number field.
    connect(first_, &QLineEdit::returnPressed, last_, [this] { last_->setFocus(); });
    outRow->addWidget(new QLabel(QStringLiteral("始点伝票番号"), out));
    outRow->addWidget(first_);
    outRow->addWidget(new QLabel(QStringLiteral("終点伝票番号"), out));
    outRow->addWidget(last_);
    auto* exportButton = makeButton(QStringLiteral("CSV出力の実行"), QStringLiteral("export"), out);
    connect(exportButton, &QPushButton::clicked, this, &VoucherCsvWindow::exportRange);
    outRow->addWidget(exportButton);
    outRow->addStretch();
    layout->addWidget(out);

    auto* in = new QGroupBox(QStringLiteral("CSV入力"), this);
    auto* inLayout = new QVBoxLayout(in);
    auto* choice = new QGroupBox(QStringLiteral("選　　択"), in);
    auto* choiceLayout = new QVBoxLayout(choice);
    sync_ = new QRadioButton(QStringLiteral("同期上書及び新規登録モード（伝票番号不変）"), choice);
    sync_->setObjectName(QStringLiteral("sync"));
    append_ = new QRadioButton(QStringLiteral("無条件追加モード（伝票番号が変わる）"), choice);
    append_->setObjectName(QStringLiteral("append"));
    choiceLayout->addWidget(sync_);
    choiceLayout->addWidget(append_);
    // Append is the fallback when reading the stored mode fails.
    vouchers::ImportMode mode = vouchers::ImportMode::Append;
    guarded(ctx_.messages, this, [&] { mode = vouchers::lastImportMode(ctx_.store); });
    (mode == vouchers::ImportMode::Sync ? sync_ : append_)->setChecked(true);
    inLayout->addWidget(choice);
    // The unit row appears only in numbering mode 1, read-only, because import always targets the
    // session's current unit.
    if (ctx_.session.numberingMode == 1) {
        auto* unitRow = new QHBoxLayout;
        unitRow->addWidget(new QLabel(QStringLiteral("CSVデータを読み込む部門（経理区分）名"), in));
        auto* unit = new QLineEdit(qs(ctx_.session.currentUnitName), in);
        unit->setObjectName(QStringLiteral("unitName"));
        unit->setReadOnly(true);
        unitRow->addWidget(unit, 1);
        inLayout->addLayout(unitRow);
    }
    auto* importButton = makeButton(QStringLiteral("ＣＳＶ入力"), QStringLiteral("import"), in);
    importButton->setToolTip(QStringLiteral("ＣＳＶファイルを読込みます。"));
    connect(importButton, &QPushButton::clicked, this, &VoucherCsvWindow::importFile);
    inLayout->addWidget(importButton, 0, Qt::AlignLeft);
    layout->addWidget(in);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    resize(680, 420);
}

// Both numbers must parse as integers; an empty field or text such as 12a stops with a warning.
// The range goes to exportVouchers exactly as typed.
void VoucherCsvWindow::exportRange() {
    bool ok1 = false, ok2 = false;
    const int first = first_->text().trimmed().toInt(&ok1), last = last_->text().trimmed().toInt(&ok2);
    if (!ok1 || !ok2) {
        ctx_.messages.warning(this, QStringLiteral("伝票番号を数字で入力してください。"));
        return;
    }
    const QString file = chooseFile_(this, true);
    if (!file.isEmpty()) {
        BusyCursor busy;
        // If the export fails, its error has already been shown and the done message is skipped.
        if (!guarded(ctx_.messages, this,
                     [&] { vouchers::exportVouchers(ctx_.store, file.toStdString(), first, last); }))
            return;
    }
    ctx_.messages.information(this, QString::fromUtf8(vouchers::kMsgExportDone));
}

// In numbering mode 1, the current unit must be nonnegative and accessible. A negative unit with
// no refusal text falls back to kMsgNeedsUnit. The backup offer comes before the file is chosen,
// so a backup can be taken even if the user then cancels the file dialog.
void VoucherCsvWindow::importFile() {
    const int unit = ctx_.session.currentUnit;
    if (ctx_.session.numberingMode == 1) {
        std::optional<std::string> refusal;
        guarded(ctx_.messages, this, [&] { refusal = core::unitAccessRefusal(ctx_.store, ctx_.session, unit); });
        if (unit < 0 || refusal) {
            ctx_.messages.warning(this, qs(refusal.value_or(core::kMsgNeedsUnit)));
            return;
        }
    }
    if (offerBackup && ctx_.messages.question(this, QStringLiteral("実行する前に、データのバックアップを取りますか？"),
                                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        offerBackup();
    const QString file = chooseFile_(this, false);
    if (file.isEmpty())
        return;
    // The mode is read from the radio buttons at this moment, not from the stored value.
    auto mode = sync_->isChecked() ? vouchers::ImportMode::Sync : vouchers::ImportMode::Append;
    BusyCursor busy;
    vouchers::ImportResult r;
    // A negative unit is passed as 0, so for example -1 outside numbering mode 1 reaches
    // importVouchers as 0.
    if (guarded(ctx_.messages, this, [&] {
            r = vouchers::importVouchers(ctx_.store, ctx_.session, file.toStdString(), mode, std::max(unit, 0));
        })) {
        // Set only on success and never cleared, so imported() tells whether any import in this
        // dialog worked.
        imported_ = true;
        ctx_.messages.information(this, QString::fromUtf8(vouchers::kMsgImportDone) + QStringLiteral("（伝票 ") +
                                            QString::number(r.vouchers) + QStringLiteral(" 件、") +
                                            QString::number(r.lines) + QStringLiteral(" 行）"));
    }
}

// Stores the selected import mode on every close, even when nothing was imported. A failure is
// reported but does not keep the dialog open.
void VoucherCsvWindow::done(int result) {
    guarded(ctx_.messages, this, [&] {
        vouchers::setLastImportMode(ctx_.store, sync_->isChecked() ? vouchers::ImportMode::Sync
                                                                   : vouchers::ImportMode::Append);
    });
    QDialog::done(result);
}

} // namespace koeki::app
