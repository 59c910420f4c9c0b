#pragma once
// "合計処理" (Theigou): which units the total takes, which are subtotal columns of the breakdown and
// which columns are hidden, and the total's name. Closing it, by OK or cancel alike, stores the
// selection and the name; the caller runs the merges only after OK.
#include "core/app_context.h"

#include <QDialog>

#ifndef Q_MOC_RUN
#include "compute/consolidation.h"
#endif

#include <vector>

class QLineEdit;
class QPushButton;
class QStandardItemModel;

namespace koeki::app {

class EntryGrid;

class TotalDialog : public QDialog {
    Q_OBJECT
public:
    enum Column { Name = 0, Choice = 1, Hidden = 2 };

    explicit TotalDialog(AppContext& ctx, QWidget* parent = nullptr);

    EntryGrid* grid() const { return grid_; }
    QStandardItemModel* model() const { return model_; }
    QLineEdit* totalName() const { return totalName_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    void done(int result) override;

private:
    std::vector<compute::UnitSelectionRow> typedRows() const;

    AppContext& ctx_;
    std::vector<compute::UnitSelectionRow> opened_;
    EntryGrid* grid_;
    QStandardItemModel* model_;
    QLineEdit* totalName_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// "合計に含む部門の選択" (Theigou4) for the journal of unit 0: which units' lines it prints and
// whether the common lines go with them.
class JournalUnitDialog : public QDialog {
    Q_OBJECT
public:
    explicit JournalUnitDialog(AppContext& ctx, QWidget* parent = nullptr);

    EntryGrid* grid() const { return grid_; }
    QStandardItemModel* model() const { return model_; }
    class QCheckBox* includeCommon() const { return includeCommon_; }

    void done(int result) override;

private:
    AppContext& ctx_;
    std::vector<compute::JournalUnitRow> rows_;
    EntryGrid* grid_;
    QStandardItemModel* model_;
    QCheckBox* includeCommon_;
};

} // namespace koeki::app
