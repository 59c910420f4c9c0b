#pragma once
// The sub-accounts of one account (hojokamoku): codes "001" … "999" and their names. A new row is
// added by pressing Down on the last row; every row is stored when the cursor leaves it.
#include "core/app_context.h"

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

namespace koeki::store {
class Store;
}

namespace koeki::app {

class EntryGrid;
class RecordCursor;
class SubAccountModel;

class SubAccountWindow : public QDialog {
    Q_OBJECT
public:
    // `chart` holds the chart being edited (the data path's store, or a template folder's).
    SubAccountWindow(AppContext& ctx, store::Store& chart, const std::string& accountCode, const QString& accountName,
                     QWidget* parent = nullptr);

    EntryGrid* grid() const { return grid_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* closeButton() const { return close_; }

    void done(int result) override; // the row in edit is posted first; a refusal keeps the window open

private:
    AppContext& ctx_;
    SubAccountModel* model_;
    EntryGrid* grid_;
    RecordCursor* cursor_;
    QPushButton* delete_;
    QPushButton* close_;
};

} // namespace koeki::app
