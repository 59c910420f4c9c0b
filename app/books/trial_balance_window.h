#pragma once
// "試  算  表" (Tshisanhyou1): the four views of the last computation run with their check totals,
// the zero-row filter, the spreadsheet copy, the period change and the printed layouts.
#ifndef Q_MOC_RUN // moc stumbles over the standard library's C++20 headers these pull in
#include "books/trial_balance.h"
#endif
#include "compute/period_dialog.h"
#include "core/app_context.h"

#include <QDialog>
#include <functional>

class QLabel;
class QRadioButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;

namespace koeki::app {

class TrialBalanceWindow : public QDialog {
    Q_OBJECT
public:
    TrialBalanceWindow(AppContext& ctx, PeriodChoices& periodChoices, QWidget* parent = nullptr);

    // Shows a finished report (the preview); tests replace it.
    std::function<void(const reports::Report&)> showReport;

    books::TrialBalanceView currentView() const;
    QTableView* view(books::TrialBalanceView v) const;
    QLabel* checkLabel(int which) const { return which == 0 ? firstCheck_ : secondCheck_; }
    QRadioButton* hideZeroButton() const { return hideZero_; }
    void reload();

private:
    void fill(books::TrialBalanceView v);
    void updateChecks();
    void changePeriod();
    void openSubAccountTotals();
    void openDescriptionTotals();
    void exportCurrent();
    void print();

    AppContext& ctx_;
    PeriodChoices& periodChoices_;
    QTabWidget* tabs_;
    QTableView* views_[4];
    QStandardItemModel* models_[4];
    QLabel *period_, *firstCaption_, *firstCheck_, *secondCaption_, *secondCheck_;
    QRadioButton *showZero_, *hideZero_;
};

// "印　刷" options (Tshisanhyou1PForm): statement, zero and small accounts, shading, sizes, and the
// two print buttons. The options are loaded from and written back to the settings on every close.
class TrialBalancePrintDialog : public QDialog {
    Q_OBJECT
public:
    TrialBalancePrintDialog(AppContext& ctx, books::TrialBalanceView statement,
                            std::function<void(const reports::Report&)> showReport, QWidget* parent = nullptr);
    ~TrialBalancePrintDialog() override;
    void printA() { print(false); }
    void printB() { print(true); }

protected:
    void done(int result) override;

private:
    void print(bool withSubAccounts);
    books::TrialBalancePrintOptions options() const;
    void updateVisibility();

    AppContext& ctx_;
    std::function<void(const reports::Report&)> showReport_;
    struct Controls;
    Controls* c_; // owned; moc cannot read <memory> under C++20
};

} // namespace koeki::app
