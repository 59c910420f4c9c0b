/*
 * Lets the user pick an output folder, asks for confirmation, then runs the conversion export of
 * the store into that folder under a busy cursor and shows the summary it returns. The folder
 * field starts as the program directory with "Conv/" appended as is. The browse button goes
 * through a replaceable picker function rather than calling the file dialog directly, so a caller
 * can supply the folder. The dialog closes only after an export that succeeds; otherwise it stays
 * open with the folder as typed.
 */
#include "vouchers/conversion_export_window.h"

#include "widgets/busy_cursor.h"
#include "widgets/buttons.h"
#include "widgets/guarded.h"

#ifndef Q_MOC_RUN
#include "vouchers/conversion_export.h"
#endif

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace koeki::app {

ConversionExportWindow::ConversionExportWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TCtoD"));
    setWindowTitle(QStringLiteral("変換 CSV出力"));
    // Default picker; setFolderPicker replaces it, and the browse handler always calls whatever is
    // stored here.
    pickFolder_ = [](QWidget* p, const QString& start) {
        return QFileDialog::getExistingDirectory(p, QStringLiteral("フォルダ参照"), start);
    };
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("出力先のフォルダ"), this));
    auto* row = new QHBoxLayout;
    folder_ = new QLineEdit(QString::fromStdString(ctx_.session.programDirectory) + QStringLiteral("Conv/"), this);
    folder_->setObjectName(QStringLiteral("folder"));
    row->addWidget(folder_, 1);
    auto* browse = new QToolButton(this);
    browse->setObjectName(QStringLiteral("browse"));
    browse->setText(QStringLiteral("参照"));
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString chosen = pickFolder_(this, folder_->text());
        // An empty result means the folder dialog was cancelled, so the field keeps its text; a
        // chosen folder gets a trailing "/" to match the form of the default path.
        if (!chosen.isEmpty())
            folder_->setText(chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/'));
    });
    row->addWidget(browse);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    auto* run = makeButton(QStringLiteral("CSV出力"), QStringLiteral("execute"), this);
    connect(run, &QPushButton::clicked, this, &ConversionExportWindow::execute);
    buttons->addWidget(run);
    buttons->addStretch();
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(560, 160);
}

void ConversionExportWindow::execute() {
    // Only an explicit Yes goes on; No, Cancel or closing the box returns without exporting
    // anything.
    if (ctx_.messages.question(
            this,
            QStringLiteral("この処理を実行すると、会計ミズナラに関関するためのデータが作成されます。\n出力先は「") +
                folder_->text() + QStringLiteral("」フォルダの中に出来ます。"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    BusyCursor busy;
    vouchers::ConversionResult r;
    // The trimmed field text is the target; the summary is shown and the dialog accepted only when
    // guarded returns true, so a failure leaves the window open for another try.
    if (guarded(ctx_.messages, this,
                [&] { r = vouchers::conversionExport(ctx_.store, folder_->text().trimmed().toStdString()); })) {
        ctx_.messages.information(this, QString::fromStdString(r.summary));
        accept();
    }
}

} // namespace koeki::app
