#pragma once
// The cash and deposit book (現預金入力): every line of one cash account (and sub-account) of one
// unit shown as receipts and payments, its balances, and each simple row written back as a voucher
// through the voucher store. Lines of compound entries are shown too, so that the rows add up to
// the balances, but only voucher entry corrects them.
#include "core/session.h"
#include "reports/report.h"
#include "store/store.h"
#include "util/date.h"
#include "util/money.h"

#include <optional>
#include <string>
#include <vector>

namespace koeki::vouchers {

class HistoryWriter;

inline constexpr const char* kMsgRowIncomplete = "は伝票が不備です。";
inline constexpr const char* kMsgRowBadSubAccount = "補助科目コードが不正です。";
inline constexpr const char* kMsgRowNoSubAccounts = " この科目には補助コードはありませんので、補助コードを削除します。";
inline constexpr const char* kMsgRowWrongSubAccount = "不正な補助コードです。もしくは補助コードがありません。";
inline constexpr const char* kMsgRowSameDate = "同じ伝票番号には同じ日付で入力してください。";
inline constexpr const char* kMsgNotApportioned = "この科目は按分対象科目ではありません。";
inline constexpr const char* kMsgNoVoucherYet = "伝票がありませんので伝票新規ボタンをクリックしてください。";
inline constexpr const char* kMsgTooManyLines = "枝番号が20を超えますので、新規作成になります。";
inline constexpr const char* kMsgSubtotalEntry = "小計には入力できません。";
inline constexpr const char* kMsgReadOnlyRow = "の行は複合仕訳などのため、この画面では訂正できません。"
                                                "振替仕訳画面で訂正してください。";
inline constexpr const char* kBadSubCode = "???";
// The counter account shown for a line of a compound entry (its other side is several lines).
inline constexpr const char* kCompoundCounter = "諸口";

// Which book: the unit, the cash account (FlgG 1) and its sub-account (empty when it has none), the period.
struct CashBookSelection {
    int unit = 1;
    std::string account, subAccount;
    util::Date from, to;
};

// One row of the book: a line of denpyou1 seen from the cash account.
struct CashBookRow {
    int number = 0; // SNo; 0 for a row not yet stored
    int subNo = 0;  // Sub_No
    util::Date date;
    std::string counterCode, counterSub;
    std::string counterName, counterSubName; // blanks removed
    std::optional<util::Money> receipt, payment;
    std::string description1, description2;
    // A line the book shows but never writes: one side of a compound entry (unequal amounts or one
    // side empty; the counter reads 諸口), or a line on the book's own account on both sides. It may
    // carry a receipt and a payment at once; voucher entry opens it by its number.
    bool readOnly = false;
    bool stored() const { return number != 0; }
};

struct CashAccount {
    std::string code, name;
    bool hasSubAccounts = false;
};
// The cash and deposit accounts of the chart (FlgG 1) in code order.
std::vector<CashAccount> cashAccounts(store::Store& store);
// The sub-accounts (code, name) of an account in code order.
std::vector<std::pair<std::string, std::string>> subAccountsOf(store::Store& store, const std::string& account);

// A counter account as the book's Enter needs it.
struct CounterAccount {
    std::string code, name; // name without blanks
    bool hasSubAccounts = false;
    bool receiptSide = false; // FlgC 1: the amount goes to 収入金額 first
    bool apportioned = false; // A00 = 100: may be used in the common unit 0
};
std::optional<CounterAccount> counterAccount(store::Store& store, const std::string& code);
std::optional<std::string> subAccountName(store::Store& store, const std::string& account, const std::string& sub);

// The book's rows in (SNo, Sub_No) order: every line of the unit whose debit or credit is the
// account (and sub-account) in the period, the lines the balances count, so that the carried-forward
// balance plus the rows' receipts less their payments is the book's 残高.
std::vector<CashBookRow> loadCashBook(store::Store& store, const CashBookSelection& sel);

// What the book holds, said under the printed book and in the window: a unit's book leaves the
// common (自動按分) vouchers out; the book of unit 0 holds only them, before they are divided.
std::string cashBookScopeNote(int unit);
// Said where a book has rows it does not write.
std::string cashBookReadOnlyNote();

struct CashBookBalances {
    util::Money carriedForward; // 繰越金: opening balance and every line before the period
    util::Money receipts, payments;
    util::Money balance; // 残高
};
// Every line of the unit on the account counts, compound lines too.
CashBookBalances cashBookBalances(store::Store& store, const CashBookSelection& sel, util::Date fiscalStart);

// Checks a row before it is stored and tidies it; returns the messages to show (empty: nothing to say).
// A sub-account code on an account without sub-accounts is cleared; an unknown pair becomes "???".
// A row of a voucher with several stored lines keeps the voucher's date.
std::vector<std::string> checkCashBookRow(store::Store& store, const CashBookSelection& sel, CashBookRow& row);

// Writes one row as its voucher's line: a new row becomes a new voucher numbered by the voucher
// store (or, with extendNumber, a further line of that voucher); a stored row replaces its line.
// Tax classes and marks of an existing line stay. One transaction; the voucher must still pass the
// voucher checks, else Refusal with their message. A read-only row, or a stored line that is not
// simple, is refused (kMsgReadOnlyRow). Returns the row as stored (number and line set).
// `history`: as for saveVoucher, the writer of an enclosing transaction.
CashBookRow saveCashBookRow(store::Store& store, const core::Session& session, const CashBookSelection& sel,
                            CashBookRow row, int extendNumber = 0, HistoryWriter* history = nullptr);

// Stores several rows in one transaction (the book's save): a refused row leaves the store as it
// was and throws its Refusal. Each changed voucher leaves one history entry, however many of its
// rows were saved. Returns the rows as stored, in the given order.
std::vector<CashBookRow> saveCashBookRows(store::Store& store, const core::Session& session,
                                          const CashBookSelection& sel, const std::vector<CashBookRow>& rows);

// Removes the row's line (the rest of its voucher stays). A line of a compound entry is refused
// (kMsgReadOnlyRow): without it the voucher would not balance.
void deleteCashBookRow(store::Store& store, int number, int subNo);

// The line number a further line of the voucher gets, or nullopt when it already has line 20 (a new
// voucher then starts instead).
std::optional<int> nextLineOf(store::Store& store, int number);

// The printed book ("現預金入力"): carried forward, one row per line with the running balance, totals.
reports::Report cashBookReport(store::Store& store, const core::Session& session, const CashBookSelection& sel);

// Refusal text when the book cannot show this selection (a subtotal unit, an account that is not cash,
// a missing or unknown sub-account), or nullopt.
std::optional<std::string> cashBookRefusal(store::Store& store, const core::Session& session,
                                           const CashBookSelection& sel);

} // namespace koeki::vouchers
