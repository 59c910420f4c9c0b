#pragma once
// TPathRec, "データパス名の記録": the registry of data paths by fiscal year, from which one is chosen.
#include "core/app_context.h"
#ifndef Q_MOC_RUN
#include "core/data_paths.h"
#endif

#include <QDialog>

#include <vector>

class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace koeki::app {

class PathRegistryDialog : public QDialog {
    Q_OBJECT
public:
    enum Column { ColNo = 0, ColFiscalYear = 1, ColFolder = 2 };

    PathRegistryDialog(AppContext& ctx, QWidget* parent = nullptr);

    QTableWidget* table() const { return table_; }
    QLineEdit* previousPath() const { return previous_; }
    QPushButton* selectButton() const { return select_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* cancelButton() const { return cancel_; }

    void done(int result) override; // a pending grid edit is written whichever way the window closes

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load(int currentRow);
    void positionOnCurrentPath();
    void commitPendingEdit();
    void onItemChanged(QTableWidgetItem* item);
    void onSelect();
    void onAdd();
    void onDelete();

    AppContext& ctx_;
    std::vector<core::PathRecRow> rows_;
    bool loading_ = false;
    bool shown_ = false;
    QLineEdit* previous_;
    QTableWidget* table_;
    QPushButton* select_;
    QPushButton* add_;
    QPushButton* delete_;
    QPushButton* cancel_;
};

} // namespace koeki::app
