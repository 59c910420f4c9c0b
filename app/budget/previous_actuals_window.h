#pragma once
// "前年度事業活動実績" (Tzenjitu): the previous year's actual figures of a unit's activity accounts,
// typed or corrected, totalled, combined into unit 0 and printed.
#ifndef Q_MOC_RUN
#include "budget/previous_actuals.h"
#endif
#include "core/app_context.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QRadioButton;
class QStandardItemModel;

namespace koeki::app {

class EntryGrid;

class PreviousActualsWindow : public QDialog {
    Q_OBJECT
public:
    explicit PreviousActualsWindow(AppContext& ctx, QWidget* parent = nullptr);

    std::function<void(const reports::Report&)> showReport;

    EntryGrid* grid() const { return grid_; }
    QStandardItemModel* model() const { return model_; }
    void chooseUnit(int unit);
    void recalculate(); // "再計算"
    void print();

protected:
    void done(int result) override;

private:
    void reload();
    budget::Side side() const;
    void onItemChanged(int row);

    AppContext& ctx_;
    int unit_ = 1;
    bool loading_ = false;
    QComboBox* units_;
    QLabel* totalLabel_;
    QRadioButton *all_, *credit_, *debit_;
    EntryGrid* grid_;
    QStandardItemModel* model_;
    std::vector<budget::ActualRow> rows_;
};

void openPreviousActualsScreen(AppContext& ctx, QWidget* parent);

} // namespace koeki::app
