#pragma once
// "月別集計" (Ttukibetu): the months of the fiscal year for the balance sheet, the activity
// statement and the fund statement, as movements (月間増減) or month-end balances (累　計), with the
// zero-row filter, printing and the spreadsheet copy. It computes when opened and on a mode change.
#include "core/app_context.h"

#include <QDialog>

#ifndef Q_MOC_RUN
#include "compute/monthly_totals.h"
#endif

#include <functional>
#include <vector>

class QRadioButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;

namespace koeki::app {

class MonthlyTotalsWindow : public QDialog {
    Q_OBJECT
public:
    explicit MonthlyTotalsWindow(AppContext& ctx, QWidget* parent = nullptr);

    // Shows a finished report (the preview); tests replace it.
    std::function<void(const reports::Report&)> showReport;

    // False when the computation stopped (its message was shown): the caller does not show the window.
    bool computed() const { return computed_; }
    QTabWidget* tabs() const { return tabs_; }
    QTableView* view(int tab) const { return views_[static_cast<std::size_t>(tab)]; }
    QRadioButton* cumulativeButton() const { return cumulative_; }
    QRadioButton* hideZeroButton() const { return hideZero_; }

private:
    compute::MonthlyMode mode() const;
    void recompute();
    void refill();
    void print();

    AppContext& ctx_;
    bool computed_ = false;
    QTabWidget* tabs_;
    std::vector<QTableView*> views_;
    std::vector<QStandardItemModel*> models_;
    QRadioButton *movement_, *cumulative_, *showZero_, *hideZero_;
};

} // namespace koeki::app
