/*
 * Builds the year-end set for the board. The date typed for the cover and, under the R6 standard,
 * the choice to include the property inventory go into PackageOptions. build() computes the
 * package and lists its problems on screen. check, savePdf and print each start from a fresh
 * build(). PDF output asks before writing when problems exist, while printing goes straight to the
 * print dialog.
 */
#include "statements/settlement_package_dialog.h"

#include "masters/accounting_standard.h"
#include "render/report_painter.h"
#include "statements/activity_statement.h"
#include "util/era.h"
#include "widgets/busy_cursor.h"
#include "widgets/buttons.h"
#include "widgets/guarded.h"
#include "widgets/screen_title.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>

namespace koeki::app {

SettlementPackageDialog::SettlementPackageDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(screenTitle(ctx_.session, QStringLiteral("決算書一式")));
    resize(820, 520);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    boardDate_ = new QLineEdit(this);
    boardDate_->setObjectName(QStringLiteral("boardDate"));
    boardDate_->setPlaceholderText(QStringLiteral("例　2026/05/20、令和8年5月20日"));
    boardDate_->setAttribute(Qt::WA_InputMethodEnabled, false);
    form->addRow(QStringLiteral("理事会の日（表紙に印刷）"), boardDate_);
    // Only under the R6 standard can the box be changed; otherwise it stays checked and disabled,
    // and build() treats a disabled box as included.
    const bool r6 = masters::accountingStandard(ctx_.store) == masters::Standard::R6;
    inventory_ = new QCheckBox(QStringLiteral("財産目録を含める"), this);
    inventory_->setObjectName(QStringLiteral("inventory"));
    inventory_->setChecked(true);
    inventory_->setEnabled(r6);
    inventory_->setToolTip(r6 ? QStringLiteral("注記4.(2) 資産及び負債の状況を記載するときは省略できます。")
                              : QStringLiteral("平成20年基準では財産目録を省略できません。"));
    form->addRow(QString(), inventory_);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("印刷前の点検（未記入の注記、一致しない数値）"), this));
    problems_ = new QListWidget(this);
    problems_->setObjectName(QStringLiteral("problems"));
    layout->addWidget(problems_, 1);

    auto* buttons = new QHBoxLayout;
    auto* checkButton = makeButton(QStringLiteral("点　　検"), QStringLiteral("check"), this, 110);
    auto* pdf = makeButton(QStringLiteral("ＰＤＦ出力"), QStringLiteral("pdf"), this, 110);
    auto* printButton = makeButton(QStringLiteral("印　　刷"), QStringLiteral("print"), this, 110);
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this, 110);
    for (auto* b : {checkButton, pdf, printButton})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(checkButton, &QPushButton::clicked, this, [this] { check(); });
    connect(pdf, &QPushButton::clicked, this, [this] { savePdf(); });
    connect(printButton, &QPushButton::clicked, this, &SettlementPackageDialog::print);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Pressing Enter in the date field runs the same check as the 点検 button.
    connect(boardDate_, &QLineEdit::returnPressed, this, [this] { check(); });
}

std::optional<statements::SettlementPackage> SettlementPackageDialog::build() {
    statements::PackageOptions options;
    const QString typed = boardDate_->text().trimmed();
    // A blank date leaves boardDate unset in the options; only non-empty text is parsed.
    if (!typed.isEmpty()) {
        auto date = util::parseTypedDate(typed.toStdString(), true);
        // An unparseable date stops before any computation, and the problem list keeps its
        // previous contents.
        if (!date) {
            ctx_.messages.warning(this, QStringLiteral("理事会の日が日付になっていません。"));
            boardDate_->setFocus();
            boardDate_->selectAll();
            return std::nullopt;
        }
        options.boardDate = *date;
    }
    // A disabled box (not R6) always includes the inventory, and an enabled one follows its check,
    // so R6 with the box unchecked is the only case giving false.
    options.propertyInventory = !inventory_->isEnabled() || inventory_->isChecked();
    std::optional<statements::SettlementPackage> pkg;
    BusyCursor busy;
    // The result of guarded is not used here. On failure pkg stays empty, so the caller receives
    // nullopt and the problem list is left as it was.
    guarded(ctx_.messages, this, [&] {
        // Unit 0's per-unit statements read the breakdown of the period the window shows.
        statements::computeActivityColumns(ctx_.store, ctx_.session);
        pkg = statements::settlementPackage(ctx_.store, ctx_.session, options);
    });
    if (pkg) {
        problems_->clear();
        for (const auto& p : pkg->problems)
            problems_->addItem(QString::fromStdString(p));
        // An empty problem list still shows one line, so a successful check is visible.
        if (pkg->problems.empty())
            problems_->addItem(QStringLiteral("問題はありません。"));
    }
    return pkg;
}

bool SettlementPackageDialog::check() {
    // False both for a date that does not parse and for a build that failed inside guarded.
    return build().has_value();
}

QString SettlementPackageDialog::savePdf() {
    auto pkg = build();
    if (!pkg)
        return {};
    // Problems only warn: answering Yes writes the PDF anyway.
    if (!pkg->problems.empty() &&
        ctx_.messages.question(this, QStringLiteral("点検で注意があります（一覧のとおり）。このまま出力しますか？"),
                                QMessageBox::Yes | QMessageBox::No) !=
            QMessageBox::Yes)
        return {};
    const QString suggested = QDir::home().filePath(QStringLiteral("決算書一式.pdf"));
    // A chooser set through setFileChooser replaces the save dialog; an empty result means the
    // user cancelled.
    QString file = chooseFile_ ? chooseFile_(this, suggested)
                               : QFileDialog::getSaveFileName(this, QStringLiteral("PDF保存"), suggested,
                                                              QStringLiteral("PDF ファイル (*.pdf)"));
    if (file.isEmpty())
        return {};
    // Adds the extension when missing, compared case-insensitively: "report" becomes "report.pdf",
    // while "A.PDF" stays as it is.
    if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    BusyCursor busy;
    if (!guarded(ctx_.messages, this, QStringLiteral("PDF を保存できませんでした。"),
                 [&] { render::writePdf(pkg->document, file); }))
        return {};
    ctx_.messages.information(this, QStringLiteral("保存しました: ") + file);
    return file;
}

void SettlementPackageDialog::print() {
    auto pkg = build();
    if (!pkg)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("決算書一式"));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    BusyCursor busy;
    // A result of zero or less from paintDocument is reported as a failed print.
    if (render::paintDocument(pkg->document, printer) <= 0)
        ctx_.messages.warning(this, QStringLiteral("印刷できませんでした。"));
}

} // namespace koeki::app
