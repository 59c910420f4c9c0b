#pragma once
// "財産目録" (Tzaisan): the inventory lines refreshed from the last computation on opening, with
// adding, editing and deleting lines, the print options and the spreadsheet copy.
#ifndef Q_MOC_RUN
#include "statements/property_inventory.h"
#endif
#include "core/app_context.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QStandardItem;
class QStandardItemModel;

namespace koeki::app {

class EntryGrid;

class PropertyInventoryWindow : public QDialog {
    Q_OBJECT
public:
    PropertyInventoryWindow(AppContext& ctx, QWidget* parent = nullptr);

    std::function<void(const reports::Report&)> showReport;

    EntryGrid* grid() const { return grid_; }
    QStandardItemModel* model() const { return model_; }
    void insertLine();
    void deleteLine();
    void print();
    statements::PropertyPrintOptions options() const;
    QButtonGroup* notesChoice() const { return notes_; }
    QButtonGroup* zeroWithNoteChoice() const { return zeroWithNote_; }

private:
    void load();
    void cellChanged(QStandardItem* item);

    AppContext& ctx_;
    EntryGrid* grid_;
    QStandardItemModel* model_;
    QButtonGroup *pageNumbers_, *zeroWithNote_, *notes_;
    QGroupBox* firstPageBox_;
    QLineEdit *firstPage_, *rowHeight_;
    bool loading_ = false;
};

} // namespace koeki::app
