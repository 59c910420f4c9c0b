#pragma once
// Tinput4, the cash and deposit book: pick a cash account (and sub-account), unit and period, and
// type the book row by row with the keys of voucher entry (Enter moves on, the pickers, the
// description dictionary). Rows are stored as vouchers by the domain; this window shows them and
// routes keys and refusals.
#include "core/app_context.h"

#include <QDialog>

#ifndef Q_MOC_RUN
#include "reports/report.h"
#include "vouchers/cash_book.h"
#endif

#include <functional>
#include <vector>

class QComboBox;
class QKeyEvent;
class QLabel;
class QModelIndex;
class QPushButton;
class QStandardItemModel;

namespace koeki::app {

class AccountPicker;
class DictionaryDialog;
class DateField;
class EntryGrid;
class SubAccountPicker;

class CashBookWindow : public QDialog {
    Q_OBJECT
public:
    enum Column { Number, SubNo, Date, Counter, CounterName, Sub, SubName, Receipt, Payment, Desc1, Desc2, ColumnCount };

    CashBookWindow(AppContext& ctx, QWidget* parent = nullptr);
    ~CashBookWindow() override;

    // Prints through the report view; tests replace it.
    std::function<void(const reports::Report&)> showReport;
    // Opens transfer voucher entry ("振替仕訳画面へ"); the main window sets it.
    std::function<void()> openTransferEntry;
    // Opens a voucher in voucher entry (a row this book does not write: Enter or a double click on
    // it). By default the entry window, modal and maximised over the book.
    std::function<void(int voucher)> openVoucher;

    EntryGrid* grid() const { return grid_; }
    QStandardItemModel* model() const { return model_; }
    QComboBox* unitList() const { return units_; }
    QComboBox* accountList() const { return accounts_; }
    QComboBox* subAccountList() const { return subs_; }
    DateField* fromDate() const { return from_; }
    DateField* toDate() const { return to_; }
    QLabel* figure(const char* name) const; // "receipts", "payments", "carried", "balance", "count"
    QLabel* scopeNote() const { return scopeNote_; }
    QPushButton* button(const char* objectName) const;
    AccountPicker* accountPicker() const { return accountPicker_; }
    SubAccountPicker* subAccountPicker() const { return subPicker_; }
    const vouchers::CashBookSelection& selection() const { return sel_; }
    const std::vector<vouchers::CashBookRow>& rows() const { return rows_; }

    // The actions of the buttons.
    bool saveAll();      // stores every changed row; false at the first refused one
    void newVoucher();   // "新規伝票"
    void addLine();      // "枝番追加"
    void deleteRow();    // "削　除"
    void recompute();    // "再  計  算"
    void print();        // "印　　刷"
    void reload();
    void openRowInEntry(int row); // a row's voucher in voucher entry; the book is loaded again after

    void done(int result) override; // saves first; stays open when that fails

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildHeader(QWidget* header);
    void fillAccounts();
    void fillSubAccounts();
    bool selectionChanged(); // saves, then takes the header's choice; false restores the previous one
    void showRows();
    void showRow(int r);
    void cellEdited(int row, int column);
    void enterPressed(const QModelIndex& index, bool* handled);
    void counterEnter(int row);
    void subEnter(int row);
    void descriptionEnter(int row);
    void focusCell(int row, int column);
    void appendRow(int number, int subNo, util::Date date, int at);
    void makeBookUnitCurrent();
    void returnFromEntry(int number, int subNo);
    std::optional<std::string> accountName(const std::string& code, bool* hasSub, int* flgC, int* ratio) const;

    AppContext& ctx_;
    vouchers::CashBookSelection sel_;
    std::vector<vouchers::CashBookRow> rows_;
    std::vector<bool> dirty_;
    std::string lastCounter_;
    bool filling_ = false;

    QComboBox* units_ = nullptr;
    QComboBox* accounts_ = nullptr;
    QComboBox* subs_ = nullptr;
    DateField* from_ = nullptr;
    DateField* to_ = nullptr;
    EntryGrid* grid_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    AccountPicker* accountPicker_ = nullptr;
    SubAccountPicker* subPicker_ = nullptr;
    DictionaryDialog* dictionary_ = nullptr;
    QLabel* scopeNote_ = nullptr;
};

} // namespace koeki::app
