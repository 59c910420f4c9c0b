#pragma once
// "令和6年決算書": the activity statement of the 令和6年 standard and its notes (財源区分別内訳,
// 会計区分及び事業区分別内訳, 事業費・管理費の形態別区分, 使途拘束資産, 資産及び負債の状況) and the
// financial-discipline figures, each on a tab as it prints, from the figures the period dialog computed.
#include "core/app_context.h"

#include <QDialog>

#ifndef Q_MOC_RUN
#include "statements/activity_statement.h"
#include "statements/financial_discipline.h"
#endif

#include <array>
#include <functional>

class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;

namespace koeki::app {

class ActivityWindow : public QDialog {
    Q_OBJECT
public:
    ActivityWindow(AppContext& ctx, QWidget* parent = nullptr);

    // Shows a finished report (the preview); tests replace it.
    std::function<void(const reports::Report&)> showReport;
    // Opens the property inventory, where the texts of the note on assets and liabilities are typed;
    // the note is read again afterwards. Unset: the button is disabled.
    std::function<void()> openPropertyInventory;
    // Open the notes window and the 決算書一式 dialog; the main window sets them.
    std::function<void()> openNotes, openPackage;

    QTabWidget* tabs() const { return tabs_; }
    QTableView* view(int tab) const { return views_[static_cast<std::size_t>(tab)]; }
    reports::Report report(int tab) const { return reports_[static_cast<std::size_t>(tab)]; }
    QLineEdit* earlierBalance(int i) const { return balances_[static_cast<std::size_t>(i)]; }
    QLineEdit* earlierExpenses(int i) const { return expenses_[static_cast<std::size_t>(i)]; }
    // Builds every tab again (the discipline with the earlier years typed in).
    void reload();

private:
    void print();
    void editTexts();

    AppContext& ctx_;
    statements::ActivityFigures figures_;
    QTabWidget* tabs_ = nullptr;
    std::array<QStandardItemModel*, 7> models_{};
    std::array<QTableView*, 7> views_{};
    std::array<reports::Report, 7> reports_;
    QPushButton* inventory_ = nullptr;
    std::array<QLineEdit*, 3> balances_{}, expenses_{};
    std::array<QLineEdit*, 3> adjustments_{}; // 引当金, 公益充実資金, みなし費用
};

} // namespace koeki::app
