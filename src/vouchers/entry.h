#pragma once
// The rules of transfer voucher entry ("伝票入力"): the 20-row entry buffer (kept in the work
// table wkdenpyo as well), what a key in a field does to it, and what is accepted. The screen only
// shows the buffer and moves the focus.
#include "core/session.h"
#include "store/store.h"
#include "vouchers/voucher.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace koeki::vouchers {

inline constexpr int kEntryRows = 20;
inline constexpr const char* kCommonUnitName = "自動按分";
inline constexpr const char* kModeNew = "新規登録モード";
inline constexpr const char* kModeCorrection = "訂正モード";
inline constexpr const char* kMsgCommonCompoundLine = "自動按分仕訳では複合仕訳は出来ません。単一仕訳にしてください。";
inline constexpr const char* kMsgNoMoreRows = "これ以上の挿入は出来ません。";
inline constexpr const char* kMsgYearTooLate = "このシステムでは入力できませんのでバージョンアップして下さい。";
inline constexpr const char* kMsgMonthAgain = "もう一度,入れ直してください。";
inline constexpr const char* kMsgUnsaved = "入力されたデータはまだ保存されていませんので、保存します。";
inline constexpr const char* kMsgConfirmDelete = "画面の仕訳を削除します。\r削除してもよろしいですか。";
inline constexpr const char* kMsgConfirmCopy = "この伝票を新規データとして複写します。";
inline constexpr const char* kMsgProblem = "問題が発生！！";
inline constexpr const char* kMsgSaved = "書込完了";

struct EntrySide {
    std::string code, name, subCode, subName;
    std::optional<util::Money> amount;
    std::optional<int> taxClass;
    std::string taxClassName;
    std::optional<int> defaultTax; // the account's FlgF
    bool empty() const { return code.empty() && !amount; }
};

struct EntryRow {
    EntrySide debit, credit;
    std::string description1, description2;
    std::optional<int> unit, internalMark;
    bool adjusting = false;
    std::string unitName;
    bool hasCode() const { return !debit.code.empty() || !credit.code.empty(); }
};

// An account typed into a code field: what entry accepts of it.
struct AccountChoice {
    std::string code, name; // name without blanks
    bool hasSubAccounts = false;
    std::optional<int> defaultTax;
};
// Looks the code up in the working copy; nullopt when it is missing or may not be posted in entry
// (a total or heading, or a link-number account of the net-asset statement).
std::optional<AccountChoice> entryAccount(store::Store& store, const std::string& code);
// The same, with the reason shown in the window's status line when the code is not taken.
inline constexpr const char* kMsgUnknownAccountCode = "科目コードが登録されていません";
inline constexpr const char* kMsgHeadingAccount = "合計・見出しの科目ですので、仕訳には使えません";
inline constexpr const char* kMsgLinkedAccount = "資金収支の連携科目ですので、仕訳には使えません";
struct EntryAccountLookup {
    std::optional<AccountChoice> account;
    std::string refusal; // empty when taken
};
EntryAccountLookup lookupEntryAccount(store::Store& store, const std::string& code);

// A sub-account code that the account's sub-accounts do not hold.
inline constexpr const char* kMsgBadSubAccountCode = "補助科目コードが不正です。";
// The sub-account's name in the working copy, or nullopt.
std::optional<std::string> entrySubAccountName(store::Store& store, const std::string& accountCode,
                                               const std::string& subCode);

// The name shown beside a tax class number (the session's labels); on loading a voucher only
// classes the tax table knows are named.
std::string taxClassName(const core::Session& session, std::optional<int> taxClass);

// Typed amounts: "." is ignored and "/" stands for "000".
std::string amountKeystroke(const std::string& current, char key);
// Leaving the year and month fields.
std::optional<std::string> yearRefusal(int year);
std::optional<std::string> monthRefusal(int month);

class EntryBuffer {
public:
    // Drops and creates wkdenpyo.
    EntryBuffer(store::Store& store, const core::Session& session);

    std::array<EntryRow, kEntryRows>& rows() { return rows_; }
    const std::array<EntryRow, kEntryRows>& rows() const { return rows_; }

    // A new voucher: 20 empty rows.
    void clear();
    // A stored voucher: its lines in rows 1 … k (gaps closed), sub-account names from the working copy.
    void load(const std::vector<LoadedLine>& lines);
    // The rows of a template.
    void loadRows(const std::vector<EntryRow>& rows);

    // Leaving a code field empty clears the rest of that side.
    void clearSide(int row, bool debit);
    // Taking an account into a side (after a lookup). The sub-account is cleared when the account has none.
    void setAccount(int row, bool debit, const AccountChoice& account);
    // Enter in the credit amount: an empty credit amount takes the debit amount when the row has a
    // debit code. In a common voucher a line whose amounts differ is refused.
    std::optional<std::string> creditAmountEntered(int row, bool commonVoucher);
    // Enter in an amount: the account's default tax class goes into an empty class when the code
    // was changed; returns whether the class field is next (else the next side).
    bool applyDefaultTax(int row, bool debit, bool codeChanged);
    // "*" in the debit code of row 2 or later: the previous row's content.
    void copyPreviousRow(int row);
    // "行挿入" / "行削除".
    std::optional<std::string> insertRow(int row);
    void deleteRow(int row);
    void refreshTaxClassNames();

    util::Money debitTotal() const;
    util::Money creditTotal() const;

    // The voucher to validate and save: rows with an amount become lines numbered by their row.
    Voucher toVoucher(int number, util::Date date, int unit, bool adjusting, bool unsettled) const;

    // Writes the rows into wkdenpyo (done by every change above).
    void sync();

private:
    store::Store& store_;
    const core::Session& session_;
    std::array<EntryRow, kEntryRows> rows_;
};

// The entry unit list: item i is unit i, item 0 "自動按分".
std::vector<std::string> entryUnitNames(const core::Session& session);
// The working copy's FlgJ := the unit's display marks (B00 … B20), for the account picker.
void applyDisplayMarks(store::Store& store, int unit);

} // namespace koeki::vouchers
