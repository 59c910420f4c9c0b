#pragma once
// TBumonInOut, "部門データの入力・出力": the marked units' data to a folder, or from one. The marks
// live in this window only; they are written into the exported folder, never into the unit table.
#include "core/app_context.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QTableWidget;

namespace koeki::app {

class UnitDataWindow : public QDialog {
    Q_OBJECT
public:
    UnitDataWindow(AppContext& ctx, QWidget* parent = nullptr);

    using FolderPicker = std::function<QString(QWidget* parent, const QString& start)>;
    void setFolderPicker(FolderPicker picker) { pickFolder_ = std::move(picker); }
    std::function<void()> offerBackup;

    QTableWidget* grid() const { return grid_; }
    QLineEdit* folderField() const { return folder_; }
    void mark(int unit, bool on);
    std::vector<int> markedUnits() const;

public slots:
    void exportUnits();
    void importUnits();

protected:
    void done(int result) override;

private:
    AppContext& ctx_;
    FolderPicker pickFolder_;
    QTableWidget* grid_;
    QLineEdit* folder_;
};

} // namespace koeki::app
