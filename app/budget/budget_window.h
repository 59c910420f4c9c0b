#pragma once
// "予算設定" (Tyosan): the budget of a unit on four tabs (net assets, funds, and both for next
// year), typed from the keyboard; the totals, the copies, unit 0 as the sum of the units, printing
// and the spreadsheet copy.
#ifndef Q_MOC_RUN
#include "budget/budget.h"
#include "reports/report.h"
#endif
#include "core/app_context.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace koeki::app {

class BudgetModel;
class EntryGrid;

class BudgetWindow : public QDialog {
    Q_OBJECT
public:
    explicit BudgetWindow(AppContext& ctx, QWidget* parent = nullptr);

    // Shows a finished report (the preview); tests replace it.
    std::function<void(const reports::Report&)> showReport;
    // Asks how unit 0 treats the internal-transaction accounts; nullopt cancels. Tests replace it.
    std::function<std::optional<budget::InternalAccounts>(QWidget*)> chooseInternal;

    EntryGrid* grid(budget::BudgetTab tab) const { return grids_[static_cast<int>(tab)]; }
    BudgetModel* model(budget::BudgetTab tab) const { return models_[static_cast<int>(tab)]; }
    budget::BudgetTab currentTab() const;
    QTabWidget* tabs() const { return tabs_; }
    int unit() const { return unit_; }
    void chooseUnit(int unit);
    // The totals; with combine ("再計算") unit 0 is first rebuilt from the units.
    void recalculate(bool combine = false);
    QLabel* statusLabel() const { return status_; }

protected:
    void done(int result) override;

private:
    // Rereads every tab; the cursor returns to (row, column) of the current tab when given.
    void reload(int row = -1, int column = -1);
    bool postRow(budget::BudgetTab tab, int row);
    bool settleUnsaved(); // false: the user stays
    void onEnter(budget::BudgetTab tab, const QModelIndex& index, bool* handled);
    void copyToFunds();
    void copyToNextYear();
    void exportCurrent();
    void printStatement();
    void printSupplementary();
    void updateButtons();
    budget::StepSwitches switches() const;
    std::optional<std::string> lockReason() const;

    AppContext& ctx_;
    int unit_ = 1;
    int shownUnit_ = -1; // the unit the grid showed last
    bool busy_ = false;
    bool sized_ = false;
    int lastTab_ = 0;
    QRadioButton* lastSide_ = nullptr; // column widths are set once, on the first load
    QComboBox* units_;
    QLabel *totalLabel_, *status_;
    QRadioButton *all_, *credit_, *debit_;
    QCheckBox* steps_[4];
    QCheckBox *fundNotes_, *nextNotes_;
    QPushButton *copyFunds_, *copyNext_, *printStatement_, *printSupplementary_;
    QTabWidget* tabs_;
    EntryGrid* grids_[4];
    BudgetModel* models_[4];
};

// Opens the screen maximised over `parent` with the program's report preview.
void openBudgetScreen(AppContext& ctx, QWidget* parent);

} // namespace koeki::app
