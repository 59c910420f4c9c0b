#pragma once
// TCtoD: the conversion export of the masters, dictionaries and vouchers into a folder the user
// chooses.
#include "core/app_context.h"

#include <QDialog>

#include <functional>

class QLineEdit;

namespace koeki::app {

class ConversionExportWindow : public QDialog {
    Q_OBJECT
public:
    ConversionExportWindow(AppContext& ctx, QWidget* parent = nullptr);

    using FolderPicker = std::function<QString(QWidget* parent, const QString& start)>;
    void setFolderPicker(FolderPicker picker) { pickFolder_ = std::move(picker); }
    QLineEdit* folderField() const { return folder_; }

public slots:
    void execute();

private:
    AppContext& ctx_;
    FolderPicker pickFolder_;
    QLineEdit* folder_;
};

} // namespace koeki::app
