#pragma once
// "部門別集計" (Tbumonbetu): the breakdown of unit 0 by unit in seven views, with the zero-row
// filter, the spreadsheet copy, the period change and printing ("総括表印刷").
#include "compute/period_dialog.h"
#include "core/app_context.h"

#include <QDialog>

#ifndef Q_MOC_RUN
#include "compute/breakdown.h"
#endif

#include <functional>
#include <vector>

class QRadioButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;

namespace koeki::app {

class BreakdownWindow : public QDialog {
    Q_OBJECT
public:
    BreakdownWindow(AppContext& ctx, PeriodChoices& periodChoices, QWidget* parent = nullptr);

    // Shows a finished report (the preview); tests replace it.
    std::function<void(const reports::Report&)> showReport;

    QTabWidget* tabs() const { return tabs_; }
    QTableView* view(int tab) const { return views_[static_cast<std::size_t>(tab)]; }
    QRadioButton* hideZeroButton() const { return hideZero_; }
    void reload();

private:
    compute::BreakdownView currentView() const;
    void changePeriod();
    void print();

    AppContext& ctx_;
    PeriodChoices& periodChoices_;
    QTabWidget* tabs_;
    std::vector<QTableView*> views_;
    std::vector<QStandardItemModel*> models_;
    QRadioButton* showZero_;
    QRadioButton* hideZero_;
};

} // namespace koeki::app
