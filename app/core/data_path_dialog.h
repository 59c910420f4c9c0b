#pragma once
// TDataPath, "データパス名の設定": the folder of one corporation-year is typed or browsed here.
// It has no close box and ignores Esc: it can only be left through an accepted "OK".
#include "core/app_context.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace koeki::app {

class DataPathDialog : public QDialog {
    Q_OBJECT
public:
    DataPathDialog(AppContext& ctx, QWidget* parent = nullptr);

    // The system's folder dialog by default; tests put their own picker here.
    using FolderPicker = std::function<QString(QWidget* parent, const QString& startDirectory)>;
    void setFolderPicker(FolderPicker picker) { pickFolder_ = std::move(picker); }

    QLineEdit* folderEdit() const { return folder_; }
    QToolButton* browseButton() const { return browse_; }
    QPushButton* okButton() const { return ok_; }

    void reject() override; // only "OK" leaves this window

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill();
    void onBrowse();
    void onOk();

    AppContext& ctx_;
    FolderPicker pickFolder_;
    bool filled_ = false;
    QLabel* relativeExample_;
    QLabel* absoluteExample_;
    QLabel* networkExample_;
    QLabel* programDirectory_;
    QLineEdit* folder_;
    QToolButton* browse_;
    QPushButton* ok_;
};

} // namespace koeki::app
