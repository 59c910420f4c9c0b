#pragma once
// The period dialogs shown before a report: Tkikan (statements, fund ledger), Tkikan1B (general
// ledger, trial balance), TkikanD (monthly totals) and Tkikan3C (the breakdown by unit). OK runs
// the computation for the first two and the breakdown's computation for the last.
#include "core/app_context.h"

#include <QDialog>

class QButtonGroup;
class QLabel;
class QPushButton;
class QSpinBox;

namespace koeki::app {

// What the radio groups showed when the dialog closed; kept by the caller while the program runs.
struct PeriodChoices {
    int adjustment = 0;  // 含める / 整理伝票は除く / 整理伝票のみ
    int unsettled = 0;   // 含める / 未決済伝票は除く
    int elimination = 0; // する / しない (Tkikan1B)
};

class PeriodDialog : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Statements, Ledger, Monthly, Breakdown }; // Tkikan, Tkikan1B, TkikanD, Tkikan3C

    PeriodDialog(AppContext& ctx, Kind kind, PeriodChoices& choices, QWidget* parent = nullptr);

    void setFrom(const util::Date& d);
    void setTo(const util::Date& d);
    QPushButton* runButton() const { return run_; }
    QLabel* dateMessage() const { return dateMessage_; }

private:
    void execute();
    void checkDates();
    QWidget* dateRow(QSpinBox*& year, QSpinBox*& month, QSpinBox*& day);
    std::optional<util::Date> dateOf(QSpinBox* y, QSpinBox* m, QSpinBox* d, const char* row, QString* message) const;

    AppContext& ctx_;
    Kind kind_;
    PeriodChoices& choices_;
    QSpinBox *fromYear_, *fromMonth_, *fromDay_, *toYear_, *toMonth_, *toDay_;
    QButtonGroup *adjustment_, *unsettled_, *elimination_ = nullptr;
    QLabel* dateMessage_;
    QPushButton* run_;
};

} // namespace koeki::app
