/*
 * Declares the two modal print dialogs that the budget screen opens: one prints the budget
 * statement of a unit and the other the supplementary budget. Each dialog keeps the AppContext,
 * the unit number and a ShowReport callback that receives the finished report. Its radio choices
 * are held in QButtonGroups, with line edits for sizes and margins and DateFields for dates.
 * options() returns the dialog's choices as one options value, and done() is overridden so that
 * closing the dialog goes through the dialog's own handling first.
 */
#pragma once
// The print dialogs of the budget lists: the budget statement (TyosanPForm) and the supplementary
// budget statement (TyosanPForm2). Options are loaded when shown and stored when closed.
#ifndef Q_MOC_RUN
#include "budget/activity_budget.h"
#include "budget/budget_statements.h"
#endif
#include "core/app_context.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace koeki::app {

class DateField;

using ShowReport = std::function<void(const reports::Report&)>;

class BudgetStatementDialog : public QDialog {
    Q_OBJECT
public:
    // preset is the statement kind that is selected when the dialog opens; BudgetWindow passes its
    // current tab index cast to StatementKind.
    BudgetStatementDialog(AppContext& ctx, int unit, budget::StatementKind preset, ShowReport showReport,
                          QWidget* parent = nullptr);
    void print(budget::StatementLayout layout);
    QButtonGroup* statementChoice() const { return statement_; }
    QPushButton* printB() const { return printB_; }
    // "活動計算書の様式" (令和6年基準 only; net-asset statements, layout Ａ).
    QCheckBox* activityForm() const { return activityForm_; }

protected:
    void done(int result) override;

private:
    budget::BudgetStatementOptions options() const;
    void updateVisibility();

    AppContext& ctx_;
    int unit_;
    ShowReport showReport_;
    QButtonGroup *statement_, *zero_, *major_, *small_, *zeroDisplay_, *pageNumbers_, *corporation_, *shading_,
        *fiscalYear_, *notes_, *draft_, *unitName_;
    QGroupBox *majorBox_, *draftBox_;
    QLineEdit *rowHeight_, *fontSize_, *leftMargin_;
    QCheckBox* useEnd_;
    DateField* end_;
    QPushButton* printB_;
    QCheckBox* activityForm_;
    bool activityOffered_ = false;
    int pageBreak_ = 1;
};

class SupplementaryBudgetDialog : public QDialog {
    Q_OBJECT
public:
    // preset is a budget table; BudgetWindow passes the table of its current tab, and it offers
    // this dialog only on the current-year net-assets and funds tabs.
    SupplementaryBudgetDialog(AppContext& ctx, int unit, budget::BudgetTable preset, ShowReport showReport,
                              QWidget* parent = nullptr);
    void run();
    QButtonGroup* stepChoice() const { return step_; }
    QCheckBox* activityForm() const { return activityForm_; }

protected:
    void done(int result) override;

private:
    budget::SupplementaryOptions options() const;

    AppContext& ctx_;
    int unit_;
    ShowReport showReport_;
    QButtonGroup *step_, *table_, *zero_, *major_, *small_, *zeroDisplay_, *shading_, *printDate_, *notes_, *period_,
        *unitName_, *pageNumbers_;
    QGroupBox* majorBox_;
    QLineEdit *rowHeight_, *fontSize_, *leftMargin_;
    QCheckBox *useEnd_, *activityForm_;
    DateField *end_, *printDay_;
    bool activityOffered_ = false;
};

} // namespace koeki::app
