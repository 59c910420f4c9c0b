/*
 * Builds and drives the backup window. The constructor lays out the fields and wires the signals.
 * The first showEvent loads the stored settings. Every change of destination text or mode
 * recomputes the shown final destination with a fresh time stamp, and Execute passes the same
 * text, mode and time stamp to core::runBackup. done() saves the mode, and saves the destination
 * only after a successful run from this window.
 */
#include "core/backup_dialog.h"

#include "widgets/buttons.h"
#include "widgets/busy_cursor.h"
#include "widgets/guarded.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace koeki::app {

namespace {

const QString kNote = QStringLiteral("例）　/media/usb/会計データBackup/\n"
                                     "　/media/usb の「会計データBackup」のフォルダの中にコピーします。\n"
                                     "　保存先にデータフォルダが無い場合は自動的に作成します。\n"
                                     "  【注意】\n"
                                     "　　　保存メディアは、HD、MO、DVD-RAM、ＵＳＢメモリー等 にしてください。\n"
                                     "　　　CD-RW ,DVD-RWは使用できません。");

// Read-only fields take click focus only, so Tab passes over them. Their base is painted in the
// window colour to set them apart from the editable destination.
QLineEdit* readOnlyField(const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::ClickFocus);
    QPalette p = field->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    field->setPalette(p);
    return field;
}

} // namespace

BackupDialog::BackupDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(QStringLiteral("データのバックアップ"));
    setObjectName(QStringLiteral("TdataBackUpB"));
    setModal(true);
    // Defaults; setFolderPicker and setClock replace them, and a clock set before the first
    // showing already stamps the first final destination.
    pickFolder_ = [](QWidget* p, const QString& start) {
        return QFileDialog::getExistingDirectory(p, QStringLiteral("B保存先"), start);
    };
    clock_ = [] { return core::Timestamp::now(); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);

    auto* panel = new QGroupBox(QStringLiteral("時系列のバックアップコピー"), this);
    panel->setObjectName(QStringLiteral("panel"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);

    dataPath_ = readOnlyField(QStringLiteral("dataPath"), panel);
    destination_ = new QLineEdit(panel);
    destination_->setObjectName(QStringLiteral("destination"));
    destination_->setAttribute(Qt::WA_InputMethodEnabled, false);
    browse_ = new QToolButton(panel);
    browse_->setObjectName(QStringLiteral("browse"));
    browse_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    browse_->setText(QStringLiteral("..."));
    browse_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    final_ = readOnlyField(QStringLiteral("finalDestination"), panel);

    auto* arrow = new QLabel(QStringLiteral("↓"), panel);
    QFont arrowFont = arrow->font();
    arrowFont.setPointSizeF(arrowFont.pointSizeF() * 1.4);
    arrow->setFont(arrowFont);

    grid->addWidget(new QLabel(QStringLiteral("A現在のデータパス名："), panel), 0, 0);
    grid->addWidget(dataPath_, 0, 1, 1, 2);
    grid->addWidget(arrow, 1, 1, Qt::AlignHCenter);
    grid->addWidget(new QLabel(QStringLiteral("B保存先："), panel), 2, 0);
    grid->addWidget(destination_, 2, 1);
    grid->addWidget(browse_, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("AからBへコピーします。"), panel), 3, 0);
    grid->addWidget(final_, 3, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(1, 460);
    layout->addWidget(panel);

    auto* modes = new QGroupBox(QStringLiteral("保存方式"), this);
    modes->setObjectName(QStringLiteral("mode"));
    auto* modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(14, 8, 14, 8);
    modeRow->setSpacing(28);
    timeSeries_ = new QRadioButton(QStringLiteral("時系列保存"), modes);
    timeSeries_->setObjectName(QStringLiteral("timeSeries"));
    overwrite_ = new QRadioButton(QStringLiteral("上書保存"), modes);
    overwrite_->setObjectName(QStringLiteral("overwrite"));
    auto* modeGroup = new QButtonGroup(this);
    // The ids are the BackupMode values, but mode() reads the radio buttons directly.
    modeGroup->addButton(timeSeries_, static_cast<int>(core::BackupMode::TimeSeries));
    modeGroup->addButton(overwrite_, static_cast<int>(core::BackupMode::Overwrite));
    // Time series stays checked only until fill() applies the stored mode.
    timeSeries_->setChecked(true);
    modeRow->addWidget(timeSeries_);
    modeRow->addWidget(overwrite_);
    modeRow->addStretch(1);
    layout->addWidget(modes);

    auto* note = new QLabel(kNote, this);
    note->setObjectName(QStringLiteral("note"));
    note->setFrameShape(QFrame::StyledPanel);
    note->setMargin(8);
    layout->addWidget(note);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    execute_ = makeButton(QStringLiteral("実　　行"), QStringLiteral("execute"), this);
    cancel_ = makeButton(QStringLiteral("キャンセル"), QStringLiteral("cancel"), this);
    buttons->addWidget(execute_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);

    connect(destination_, &QLineEdit::textChanged, this, [this] { updateFinalDestination(); });
    // buttonClicked fires on user clicks, not on setChecked, so fill() calls
    // updateFinalDestination itself.
    connect(modeGroup, &QButtonGroup::buttonClicked, this, [this] { updateFinalDestination(); });
    connect(browse_, &QToolButton::clicked, this, &BackupDialog::onBrowse);
    connect(execute_, &QPushButton::clicked, this, &BackupDialog::onExecute);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void BackupDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Loads once, on the first showing; showing the window again keeps what is on screen.
    if (!filled_) {
        filled_ = true;
        fill();
    }
}

void BackupDialog::fill() {
    dataPath_->setText(QString::fromStdString(ctx_.session.dataPath));
    core::BackupSettings settings;
    // If loading fails, the default BackupSettings are applied.
    guarded(ctx_.messages, this, [&] { settings = core::loadBackupSettings(ctx_.store); });
    (settings.mode == core::BackupMode::Overwrite ? overwrite_ : timeSeries_)->setChecked(true);
    {
        // Blocks textChanged so the final destination is computed once, by the call below.
        const QSignalBlocker block(destination_);
        destination_->setText(QString::fromStdString(settings.destination));
    }
    updateFinalDestination();
    destination_->setFocus();
    destination_->selectAll();
}

core::BackupMode BackupDialog::mode() const {
    return overwrite_->isChecked() ? core::BackupMode::Overwrite : core::BackupMode::TimeSeries;
}

// The time stamp is the one of this moment; the copy goes where the field says.
void BackupDialog::updateFinalDestination() {
    // Each recomputation takes a new time stamp. onExecute reuses this stored one, so the copy
    // lands in the folder shown on screen even if time has passed since.
    shownAt_ = clock_();
    final_->setText(
        QString::fromStdString(core::finalDestination(destination_->text().toStdString(), mode(), shownAt_)));
}

void BackupDialog::onBrowse() {
    const QString picked = pickFolder_(this, destination_->text());
    if (picked.isEmpty())
        return;
    // Adds a trailing slash, so "/media/usb" becomes "/media/usb/" and a picked "/media/usb/" is
    // kept as is. The text change then refreshes the final destination.
    destination_->setText(picked.endsWith(QLatin1Char('/')) ? picked : picked + QLatin1Char('/'));
    destination_->setFocus();
}

void BackupDialog::onExecute() {
    // Disabled during the run so a second click cannot start another copy; every path that does
    // not close the window enables it again.
    execute_->setEnabled(false);
    core::BackupResult result;
    bool ran = false;
    {
        // The busy cursor ends with this scope, before any message box opens.
        BusyCursor busy;
        ran = guarded(ctx_.messages, this, [&] {
            result = core::runBackup(ctx_.store, ctx_.session, destination_->text().toStdString(), mode(), shownAt_);
        });
    }
    // A run that threw has already been reported by guarded. Only a completed run with ok false
    // shows its own message.
    if (ran && result.ok) {
        // This is the only place verified_ is set, so done() stores a destination only after a
        // successful copy into it.
        verified_ = destination_->text().toStdString();
        ctx_.messages.information(this, QString::fromStdString(result.message));
        accept();
        return;
    }
    if (ran)
        ctx_.messages.warning(this, QString::fromStdString(result.message));
    execute_->setEnabled(true);
    destination_->setFocus();
    destination_->selectAll();
}

void BackupDialog::done(int result) {
    // Before fill() the radio buttons show the default mode, so saving at this point would
    // overwrite the stored one.
    if (!filled_) { // closed before it showed anything: nothing of the user's to keep
        QDialog::done(result);
        return;
    }
    // The mode is kept whenever the window closes; the destination only once a copy into it was verified.
    guarded(ctx_.messages, this, [&] {
        if (verified_.empty())
            core::saveBackupMode(ctx_.store, mode());
        else
            core::saveBackupSettings(ctx_.store, {verified_, mode()});
    });
    QDialog::done(result);
}

} // namespace koeki::app
