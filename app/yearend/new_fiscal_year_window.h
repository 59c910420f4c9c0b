#pragma once
// "新年度更新処理" (TShinnendo): the new data path and the boundary date, the backup offered before
// the processing starts, and a progress display for every stage. Whatever happens, the main menu
// initialises the data path afterwards.
#include "core/app_context.h"
#ifndef Q_MOC_RUN
#include "yearend/new_fiscal_year.h"
#endif

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace koeki::app {

class NewFiscalYearWindow : public QDialog {
    Q_OBJECT
public:
    NewFiscalYearWindow(AppContext& ctx, QWidget* parent = nullptr);

    // Opens the backup window before the processing; tests replace it.
    std::function<void()> offerBackup;
    // The domain's hooks for the run (tests add a failure).
    yearend::NewYearHooks hooks;

    QLineEdit* previousPath() const { return previous_; }
    QLineEdit* newPath() const { return next_; }
    QSpinBox* yearField() const { return year_; }
    QSpinBox* monthField() const { return month_; }
    QSpinBox* dayField() const { return day_; }
    QProgressBar* progress() const { return progress_; }
    QLabel* stageLabel() const { return stage_; }
    QPushButton* executeButton() const { return execute_; }
    bool succeeded() const { return succeeded_; }

    void execute(); // "実    行"

private:
    AppContext& ctx_;
    QLineEdit *previous_, *next_;
    QSpinBox *year_, *month_, *day_;
    QProgressBar* progress_;
    QLabel* stage_;
    QPushButton *execute_, *cancel_;
    bool succeeded_ = false;
};

} // namespace koeki::app
