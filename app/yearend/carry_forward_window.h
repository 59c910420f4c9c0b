#pragma once
// "繰越金設定": per unit, the balance each balance-sheet account brings into the fiscal year, the
// recomputed total rows, the debit and credit totals for checking, unit 0 as the sum of the units,
// the sub-account balances and the printed opening balance sheet.
#include "core/app_context.h"
#ifndef Q_MOC_RUN
#include "yearend/carry_forward.h"
#include "yearend/opening_balance_sheet.h"
#endif

#include <QDialog>
#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QLineEdit;
class QRadioButton;

namespace koeki::app {

class CarryForwardWindow : public QDialog {
    Q_OBJECT
public:
    CarryForwardWindow(AppContext& ctx, QWidget* parent = nullptr);
    ~CarryForwardWindow() override;

    // Shows a finished report (the preview); tests replace it.
    std::function<void(const reports::Report&)> showReport;

    QListWidget* unitList() const { return units_; }
    QTableView* grid() const { return grid_; }
    QStandardItemModel* model() const { return model_; }
    QLabel* debitTotal() const { return debit_; }
    QLabel* creditTotal() const { return credit_; }
    QPushButton* subAccountButton() const { return subButton_; }
    int unit() const { return unit_; }

    void chooseUnit(int unit);
    void recalculate(); // "再計算"
    void print();       // "印　　刷"
    // Enters a balance into the row of `code` as typing it in the grid does.
    void enterBalance(const QString& code, const QString& text);
    void openSubAccounts();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    void reload();
    void fill(const std::vector<yearend::CarryForwardRow>& rows);
    void commitEdit(int row, const QString& text);
    void updateButtons();
    int rowOf(const QString& code) const;

    AppContext& ctx_;
    QListWidget* units_;
    QTableView* grid_;
    QStandardItemModel* model_;
    QLabel *debit_, *credit_;
    QPushButton* subButton_;
    std::vector<yearend::CarryForwardRow> rows_;
    int unit_ = -1;
    bool filling_ = false;
};

// "補助科目の繰越金設定": the sub-accounts of one account with their balances.
class SubAccountBalanceDialog : public QDialog {
    Q_OBJECT
public:
    SubAccountBalanceDialog(AppContext& ctx, int unit, const std::string& account, const QString& accountName,
                            QWidget* parent = nullptr);
    QTableView* grid() const { return grid_; }
    QStandardItemModel* model() const { return model_; }
    // The balances as typed; false (with a message) when one is not an amount.
    bool save();

protected:
    void done(int r) override;

private:
    AppContext& ctx_;
    int unit_;
    std::string account_;
    QTableView* grid_;
    QStandardItemModel* model_;
    std::vector<yearend::SubAccountBalance> balances_;
};

// The print options of the opening balance sheet.
class OpeningSheetPrintDialog : public QDialog {
    Q_OBJECT
public:
    OpeningSheetPrintDialog(AppContext& ctx, int unit, std::function<void(const reports::Report&)> showReport,
                            QWidget* parent = nullptr);
    void printA(); // "印　刷　Ａ"

private:
    AppContext& ctx_;
    int unit_;
    std::function<void(const reports::Report&)> showReport_;
    QLineEdit *rowHeight_, *fontSize_;
    QRadioButton *zeroPrint_, *smallPrint_;
};

} // namespace koeki::app
