#pragma once
// TdataBackUpB, "データのバックアップ": copies the data path folder into a destination folder, either
// into a new time-stamped subfolder or over the previous copy. The destination and the mode are
// remembered in headM whichever way the window closes.
#include "core/app_context.h"
#ifndef Q_MOC_RUN
#include "core/backup.h"
#endif

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace koeki::app {

class BackupDialog : public QDialog {
    Q_OBJECT
public:
    BackupDialog(AppContext& ctx, QWidget* parent = nullptr);

    // The system's folder dialog and clock by default; tests put their own here.
    using FolderPicker = std::function<QString(QWidget* parent, const QString& startDirectory)>;
    void setFolderPicker(FolderPicker picker) { pickFolder_ = std::move(picker); }
    using Clock = std::function<core::Timestamp()>;
    void setClock(Clock clock) { clock_ = std::move(clock); }

    QLineEdit* dataPathField() const { return dataPath_; }
    QLineEdit* destinationEdit() const { return destination_; }
    QToolButton* browseButton() const { return browse_; }
    QLineEdit* finalDestinationField() const { return final_; }
    QRadioButton* timeSeriesButton() const { return timeSeries_; }
    QRadioButton* overwriteButton() const { return overwrite_; }
    QPushButton* executeButton() const { return execute_; }
    QPushButton* cancelButton() const { return cancel_; }

    void done(int result) override; // stores the destination and the mode

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill();
    core::BackupMode mode() const;
    void updateFinalDestination();
    void onBrowse();
    void onExecute();

    AppContext& ctx_;
    FolderPicker pickFolder_;
    Clock clock_;
    core::Timestamp shownAt_; // the time stamp of the final destination on screen
    bool filled_ = false;
    std::string verified_; // the destination a backup from this window was verified in
    QLineEdit* dataPath_;
    QLineEdit* destination_;
    QToolButton* browse_;
    QLineEdit* final_;
    QRadioButton* timeSeries_;
    QRadioButton* overwrite_;
    QPushButton* execute_;
    QPushButton* cancel_;
};

} // namespace koeki::app
