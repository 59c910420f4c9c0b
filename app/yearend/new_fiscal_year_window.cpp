/*
 * Builds the new-fiscal-year dialog: the current data path shown read-only, a proposed path for
 * the new year, spin boxes for the boundary date proposed from the data path's fiscal start, a
 * stage label with a progress bar, and Execute and Cancel buttons. execute() checks the target
 * path step by step, asks for confirmation and offers a backup, then calls
 * yearend::runNewFiscalYear with the dialog's hooks. Their progress callback is wrapped so it
 * drives the bar before calling the caller's own callback. The dialog ends with accept() only when
 * the run reports success; once the confirmation has been answered, every other outcome ends in
 * reject().
 */
#include "yearend/new_fiscal_year_window.h"

#include "core/backup_dialog.h"
#include "widgets/busy_cursor.h"
#include "widgets/buttons.h"
#include "widgets/guarded.h"
#include "widgets/screen_title.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QVBoxLayout>

namespace koeki::app {

namespace {

// Spin box for one part of the boundary date; Qt clamps a value outside [from, to] into that
// range, and the object name lets the widget be found with findChild.
QSpinBox* numberField(int from, int to, int value, const QString& name, QWidget* parent) {
    auto* s = new QSpinBox(parent);
    s->setRange(from, to);
    s->setValue(value);
    s->setObjectName(name);
    s->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    s->setAlignment(Qt::AlignRight);
    return s;
}

} // namespace

NewFiscalYearWindow::NewFiscalYearWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(screenTitle(ctx_.session, QStringLiteral("新年度更新処理"), false));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    auto* heading = new QFrame(this);
    heading->setFrameShape(QFrame::StyledPanel);
    heading->setStyleSheet(QStringLiteral("QFrame { background: #1f3f7f; } QLabel { color: white; }"));
    auto* headingLayout = new QVBoxLayout(heading);
    auto* title = new QLabel(QStringLiteral("新年度更新処理"), heading);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    title->setFont(big);
    headingLayout->addWidget(title);
    headingLayout->addWidget(new QLabel(QStringLiteral("すべての部門（経理区分）が同時に新年度更新処理されます。"), heading));
    layout->addWidget(heading);

    auto* paths = new QGridLayout;
    paths->addWidget(new QLabel(QStringLiteral("データパス名"), this), 0, 0, 1, 2);
    previous_ = new QLineEdit(QString::fromStdString(ctx_.session.dataPath), this);
    previous_->setObjectName(QStringLiteral("previousPath"));
    previous_->setReadOnly(true);
    // The next year's folder is proposed: the current one is never a valid answer.
    util::Date start;
    // If dataPathFiscalStart throws, guarded handles it and start keeps its default-constructed
    // value, which proposedNewDataPath then receives unchanged.
    guarded(ctx_.messages, this, [&] { start = yearend::dataPathFiscalStart(ctx_.store); });
    next_ = new QLineEdit(QString::fromStdString(yearend::proposedNewDataPath(ctx_.session.dataPath, start)), this);
    next_->setObjectName(QStringLiteral("newPath"));
    // With the input method off, typing in the new path goes in as plain key events without
    // composition.
    next_->setAttribute(Qt::WA_InputMethodEnabled, false);
    paths->addWidget(new QLabel(QStringLiteral("前年度"), this), 1, 0);
    paths->addWidget(previous_, 1, 1);
    auto* arrow = new QLabel(QStringLiteral("↓"), this);
    arrow->setAlignment(Qt::AlignCenter);
    paths->addWidget(arrow, 2, 1);
    paths->addWidget(new QLabel(QStringLiteral("新年度"), this), 3, 0);
    paths->addWidget(next_, 3, 1);
    paths->addWidget(new QLabel(QStringLiteral("新年度のデータパス名を入れてください。"), this), 4, 1);
    paths->setColumnStretch(1, 1);
    layout->addLayout(paths);

    util::Date fiscalStart;
    guarded(ctx_.messages, this, [&] { fiscalStart = yearend::dataPathFiscalStart(ctx_.store); });
    // proposedBoundary works from the fiscal start; when it gives an invalid date, the three
    // fields below fall back to year 2000, month 3, day 31.
    util::Date proposed = yearend::proposedBoundary(fiscalStart);
    auto* dateBox = new QGridLayout;
    dateBox->addWidget(new QLabel(QStringLiteral("会計期末期日"), this), 0, 0);
    year_ = numberField(1, 2999, proposed.isValid() ? proposed.year() : 2000, QStringLiteral("year"), this);
    month_ = numberField(1, 12, proposed.isValid() ? proposed.month() : 3, QStringLiteral("month"), this);
    day_ = numberField(1, 31, proposed.isValid() ? proposed.day() : 31, QStringLiteral("day"), this);
    auto* fields = new QHBoxLayout;
    for (auto [field, label] : {std::pair{year_, "年"}, std::pair{month_, "月"}, std::pair{day_, "日"}}) {
        fields->addWidget(field);
        fields->addWidget(new QLabel(QString::fromUtf8(label), this));
    }
    fields->addStretch();
    dateBox->addLayout(fields, 0, 1);
    dateBox->addWidget(new QLabel(QStringLiteral("前年度会計と新年度会計の境になる期日"), this), 1, 1);
    // The text carries Windows line breaks; replacing them with \n gives the label ordinary line
    // breaks.
    auto* note = new QLabel(QStringLiteral("会計期末の正しい期日が自動的に出ますが、もし違って\r\nいる場合はこの処理を"
                                           "中断して、会計期首期日や会計の\r\n選択をもう一度、確認してください。")
                                .replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                            this);
    note->setStyleSheet(QStringLiteral("color: #a00000;"));
    dateBox->addWidget(note, 2, 1);
    layout->addLayout(dateBox);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    // A range of 0..1 at value 0 shows an empty bar until the first progress callback sets the
    // real range; the format shows done over total, e.g. "3 / 10".
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progress_->setFormat(QStringLiteral("%v / %m"));
    stage_ = new QLabel(this);
    stage_->setObjectName(QStringLiteral("stage"));
    layout->addWidget(stage_);
    layout->addWidget(progress_);

    auto* buttons = new QHBoxLayout;
    execute_ = makeButton(QStringLiteral("実    行"), QStringLiteral("execute"), this);
    cancel_ = makeButton(QStringLiteral("キャンセル"), QStringLiteral("cancel"), this);
    buttons->addStretch();
    buttons->addWidget(execute_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);

    // The default backup offer is a modal BackupDialog; the member is public, so it can be
    // replaced before execute() runs.
    offerBackup = [this] {
        BackupDialog dialog(ctx_, this);
        dialog.exec();
    };
    connect(execute_, &QPushButton::clicked, this, &NewFiscalYearWindow::execute);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    next_->setFocus();
    next_->selectAll();
    resize(640, 520);
}

void NewFiscalYearWindow::execute() {
    // A folder a killed run left half-built is the program's own: offered for removal first.
    std::optional<std::string> unfinished;
    if (!guarded(ctx_.messages, this,
                 [&] { unfinished = yearend::unfinishedNewYearFolder(ctx_.session, next_->text().toStdString()); }))
        return;
    // On No the dialog stays open with the path selected for correction; on Yes the folder is
    // removed, and if removal fails execute stops without closing the dialog.
    if (unfinished) {
        if (ctx_.messages.question(this,
                                   QString::fromStdString(yearend::unfinishedFolderText(*unfinished) +
                                                          "\r\nこのフォルダを削除してやり直しますか？"),
                                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
            next_->setFocus();
            next_->selectAll();
            return;
        }
        if (!guarded(ctx_.messages, this,
                     [&] { yearend::removeUnfinishedNewYearFolder(ctx_.session, next_->text().toStdString()); }))
            return;
    }
    // A path that cannot be used is said before anything is asked; the user corrects it here.
    std::optional<std::string> pathRefusal;
    if (!guarded(ctx_.messages, this,
                 [&] { pathRefusal = yearend::newPathRefusal(ctx_.session, next_->text().toStdString()); }))
        return;
    if (pathRefusal) {
        ctx_.messages.warning(this, QString::fromStdString(*pathRefusal));
        next_->setFocus();
        next_->selectAll();
        return;
    }
    // From here the window closes afterwards in every case, as it does when the answer is No.
    if (ctx_.messages.question(this, QString::fromUtf8(yearend::kMsgConfirmNewYear),
                               QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        reject();
        return;
    }
    // A backup is offered only on Yes and only when offerBackup is set; an empty function skips it
    // without a message.
    if (ctx_.messages.question(this,
                               QStringLiteral("処理を始める前に、前年度のデータのバックアップを取りますか？"),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes &&
        offerBackup)
        offerBackup();

    yearend::NewYearRequest request;
    request.target = next_->text().toStdString();
    request.boundary = util::Date::fromYmd(year_->value(), month_->value(), day_->value());
    // run copies the public hooks so that only its progress callback is replaced; the caller's
    // callback from hooks.progress is kept in outer and called after the display is updated.
    yearend::NewYearHooks run = hooks;
    auto outer = hooks.progress;
    run.progress = [this, outer](yearend::NewYearStage stage, int done, int total) {
        stage_->setText(QString::fromUtf8(yearend::stageCaption(stage)));
        // Clamping total to at least 1 keeps the range from becoming 0..0, which QProgressBar
        // draws as a busy indicator; a stage reporting done 0 of total 0 shows "0 / 1".
        progress_->setRange(0, std::max(total, 1));
        progress_->setValue(done);
        // Lets the window repaint between steps of the synchronous run while leaving clicks and
        // keys unhandled.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (outer)
            outer(stage, done, total);
    };
    // Both buttons stay disabled from here on, because every path below ends in accept() or
    // reject().
    execute_->setEnabled(false);
    cancel_->setEnabled(false);
    yearend::NewYearResult result;
    bool ran = false;
    {
        BusyCursor busy;
        ran = guarded(ctx_.messages, this,
                      [&] { result = yearend::runNewFiscalYear(ctx_.store, ctx_.session, request, run); });
    }
    // When guarded returns false, no result message is shown here and succeeded_ stays false, so
    // the dialog is rejected.
    if (ran) {
        succeeded_ = result.ok;
        if (result.ok)
            ctx_.messages.information(this, QString::fromStdString(result.message));
        else
            ctx_.messages.warning(this, QString::fromStdString(result.message));
    }
    // The caller reads succeeded() to tell a completed run from every other ending.
    if (succeeded_)
        accept();
    else
        reject();
}

} // namespace koeki::app
