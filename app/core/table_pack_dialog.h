#pragma once
// TTablePack, "テーブルの最適化": lists the tables of the data path and compacts them. Reached through
// the hidden "テーブルのPACK" button of the auxiliary page.
#include "core/app_context.h"

#include <QDialog>

class QListWidget;
class QPushButton;

namespace koeki::app {

// What the user reads after the run; the failure carries no technical detail (that goes to the log).

class TablePackDialog : public QDialog {
    Q_OBJECT
public:
    TablePackDialog(AppContext& ctx, QWidget* parent = nullptr);

    QListWidget* tableList() const { return list_; }
    QPushButton* executeButton() const { return execute_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void onExecute();

    AppContext& ctx_;
    bool loaded_ = false;
    QListWidget* list_;
    QPushButton* execute_;
};

} // namespace koeki::app
