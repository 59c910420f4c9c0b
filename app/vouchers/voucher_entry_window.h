#pragma once
// TInput3, "伝票入力": transfer voucher entry and correction. The page "仕訳入力" keys a voucher
// from the keyboard alone (Enter moves field by field as the entry rules say, F5 new voucher, F7
// save, Page Up / Page Down browse); the list pages look through, search and check the stored lines. The rules (what a
// code gives, defaults, checks, numbering, storing) are the domain's: this window shows the entry
// buffer, routes the keys and maps refusals to messages and focus.
#include "core/app_context.h"
#include "vouchers/voucher_grid.h"

#include <QDialog>

#ifndef Q_MOC_RUN
#include "vouchers/entry.h"
#include "vouchers/voucher_store.h"
#endif

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace koeki::app {

class AccountPicker;
class AccountPopup;
class DictionaryDialog;
class JournalListPage;
class VoucherCheckPage;
class VoucherSearchPage;
class LearningBox;
class SubAccountPicker;

class VoucherEntryWindow : public QDialog {
    Q_OBJECT
public:
    enum class Mode { New, Correction };

    // Opens in new-entry mode for the session's current unit (unit 1 when none is chosen).
    VoucherEntryWindow(AppContext& ctx, QWidget* parent = nullptr);
    ~VoucherEntryWindow() override;

    // Shows voucher `number` in correction mode (a number without lines gives a new voucher).
    void openVoucher(int number);

    // False when the entry table could not be prepared ("問題が発生！！" was shown); exec() then
    // returns at once.
    bool isUsable() const { return buffer_ != nullptr; }
    int exec() override;

    Mode mode() const { return mode_; }
    int voucherNumber() const { return number_; }
    int entryUnit() const { return entryUnit_; }
    const vouchers::EntryBuffer& buffer() const { return *buffer_; }

    // The widgets, for the main window's tests and for screenshots.
    VoucherGrid* grid() const { return grid_; }
    QLineEdit* field(int row, EntryField f) const { return grid_->field(row, f); }
    QLineEdit* yearField() const { return year_; }
    QLineEdit* monthField() const { return month_; }
    QLineEdit* dayField() const { return day_; }
    QLineEdit* numberField() const { return numberShown_; }
    QLineEdit* searchField() const { return search_; }
    QComboBox* unitList() const { return units_; }
    QLabel* modeLabel() const { return modeLabel_; }
    QLabel* savedLabel() const { return savedLabel_; }
    QLabel* countLabel() const { return count_; }
    QLabel* statusLine() const { return statusLine_; }
    QCheckBox* adjustingBox() const { return adjusting_; }
    QCheckBox* unsettledBox() const { return unsettled_; }
    QCheckBox* popupBox() const { return popupBox_; }
    QTabWidget* pages() const { return pages_; }
    QPushButton* button(const QString& objectName) const;
    AccountPicker* accountPicker() const { return accountPicker_; }
    SubAccountPicker* subAccountPicker() const { return subPicker_; }
    AccountPopup* accountPopup() const { return popup_; }
    JournalListPage* journalPage() const { return journalPage_; }
    VoucherSearchPage* searchPage() const { return searchPage_; }
    VoucherCheckPage* checkPage() const { return checkPage_; }

    // The actions of the buttons and keys.
    bool save();           // "書込（F7)"; false when refused or failed
    void newVoucher();     // "新規登録(F5)"
    void insertRow();      // "行挿入"
    void deleteRow();      // "行削除"
    void undoEdits();      // "編集前に戻す"
    void copyVoucher();    // "伝票複写"
    void deleteVoucher();  // "伝票削除"
    void browse(int step); // navigator: -2 first, -1 prior, +1 next, +2 last
    void openMaintenance(); // "補助作業"
    void openTemplates();  // "雛型登録" / "雛型読出"

    void done(int result) override; // asks about unsaved input first

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Building the window (voucher_entry_window.cpp).
    QWidget* buildEntryPage();
    QWidget* buildTopBar(QWidget* page);
    QWidget* buildHeader(QWidget* page);
    QPushButton* addButton(QWidget* parent, const QString& caption, const char* objectName, const char* tip = nullptr);
    // F5, F7, Page Up and Page Down, wherever the focus is.
    bool windowKey(QKeyEvent* key);

    // Modes, loading and the voucher list (voucher_entry_window.cpp).
    void startUnit(int unit);
    bool changeUnit(int unit);
    void refreshList(std::optional<int> positionOn);
    void resetAndLoad();
    void showMode();
    void showAllRows();
    void showDate(util::Date d);
    void showEra();
    void searchNumber();
    bool askUnsaved();

    // Keys and fields (voucher_entry_keys.cpp).
    bool fieldKey(QLineEdit* edit, FieldAt at, QKeyEvent* key);
    bool dateKey(QLineEdit* edit, QKeyEvent* key);
    void enterField(QLineEdit* edit);
    void leaveField(QLineEdit* edit);
    void focusField(int row, EntryField f);
    void moveFocus(QLineEdit* edit);
    void commitGridField(FieldAt at);
    bool commitDateField(QLineEdit* edit);
    void accountEnter(int row, bool debit);
    void subAccountEnter(int row, bool debit);
    void amountEnter(int row, bool debit);
    void classEnter(int row, bool debit);
    void description1Enter(int row);
    void amountKey(QLineEdit* edit, char key);
    void showRow(int row);
    void showAccountPopup(int row, bool debit, QWidget* anchor);
    // The status line under the grid: why a typed code was not taken (with a beep), until another
    // field is entered or a code is taken.
    void showStatus(const QString& text);
    void refuseInStatus(QLineEdit* field, const QString& why);
    // The totals and their difference while an amount is typed.
    void showLiveTotals(int row, bool debit, const QString& typed);
    std::string debitCodeFor(int row) const;
    util::Date typedDate() const;

    AppContext& ctx_;
    std::unique_ptr<vouchers::EntryBuffer> buffer_;
    Mode mode_ = Mode::New;
    int number_ = 0;
    int entryUnit_ = 1;
    std::vector<vouchers::VoucherListEntry> list_;
    int listPos_ = -1;

    // Entry state: the code held by a code field when it was entered, the codes accepted last on
    // each side, whether a row's code was changed by its lookup, and the field being visited.
    QLineEdit* visiting_ = nullptr;
    QString codeOnEntry_;
    bool acceptedInVisit_ = false;
    std::string lastDebit_, lastCredit_;
    std::array<std::array<bool, 2>, vouchers::kEntryRows> codeChanged_{};
    QLineEdit* popupField_ = nullptr;
    bool saving_ = false;
    int voucherToOpen_ = 0; // chosen on a list page
    bool fieldRefused_ = false; // leaving a field refused what it held
    QLineEdit* statusField_ = nullptr;

    QTabWidget* pages_ = nullptr;
    VoucherGrid* grid_ = nullptr;
    QLabel* modeLabel_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* savedLabel_ = nullptr;
    QLabel* eraLabel_ = nullptr;
    QLabel* statusLine_ = nullptr;
    QLineEdit* numberShown_ = nullptr;
    QLineEdit* year_ = nullptr;
    QLineEdit* month_ = nullptr;
    QLineEdit* day_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* units_ = nullptr;
    QCheckBox* adjusting_ = nullptr;
    QCheckBox* unsettled_ = nullptr;
    QCheckBox* popupBox_ = nullptr;
    QPushButton* templateButton_ = nullptr;
    std::array<QToolButton*, 4> navigator_{};

    AccountPicker* accountPicker_ = nullptr;
    SubAccountPicker* subPicker_ = nullptr;
    LearningBox* debitBox_ = nullptr;
    LearningBox* creditBox_ = nullptr;
    DictionaryDialog* dictionary_ = nullptr;
    AccountPopup* popup_ = nullptr;
    JournalListPage* journalPage_ = nullptr;
    VoucherSearchPage* searchPage_ = nullptr;
    VoucherCheckPage* checkPage_ = nullptr;
};

} // namespace koeki::app
