#pragma once
// "四半期報告書" (Tshihanki): the quarter choice, its computation, the three statements in tabs,
// the print dialog (TshihankiPForm) and the spreadsheet copy of the active tab.
#ifndef Q_MOC_RUN
#include "statements/quarterly_report.h"
#endif
#include "core/app_context.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QStandardItemModel;
class QTabWidget;
class QTableView;

namespace koeki::app {

class QuarterlyWindow : public QDialog {
    Q_OBJECT
public:
    QuarterlyWindow(AppContext& ctx, QWidget* parent = nullptr);

    std::function<void(const reports::Report&)> showReport;

    QButtonGroup* quarterChoice() const { return quarter_; }
    QTabWidget* tabs() const { return tabs_; }
    QTableView* view(int tab) const { return views_[tab]; }
    bool computed() const { return computed_; }
    void compute();
    void print();
    // What "実　　行" of the print dialog does.
    void printWith(const statements::QuarterlyPrintOptions& options);

private:
    void clearGrids();
    void fill(int tab);

    AppContext& ctx_;
    QButtonGroup* quarter_;
    QTabWidget* tabs_;
    QTableView* views_[3];
    QStandardItemModel* models_[3];
    statements::QuarterlyFigures* figures_ = nullptr; // owned; moc cannot read <memory> under C++20
    bool computed_ = false;

public:
    ~QuarterlyWindow() override;
};

} // namespace koeki::app
