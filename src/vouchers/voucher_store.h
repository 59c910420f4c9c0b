#pragma once
// Storing, reading, numbering and renumbering vouchers in the data path's denpyou1.
#include "core/session.h"
#include "store/store.h"
#include "vouchers/voucher.h"

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace koeki::vouchers {

class HistoryWriter;

inline constexpr const char* kMsgWriteErrorB = "書込み時のエラーB　　トキノハ舎にご連絡ください。";
inline constexpr const char* kMsgWriteErrorD = "書込み時のエラーD　　トキノハ舎にご連絡ください。";
inline constexpr const char* kMsgBeforeFiscalStart = "会計期首よりも古い年月日になっていますので、訂正してください。";
inline constexpr const char* kMsgIncomplete = "伝票が不備ですから登録できません。";
// The refusal of a voucher whose totals differ: kMsgIncomplete and the difference ("貸借差額：100").
std::string unbalancedMessage(util::Money debit, util::Money credit);
inline constexpr const char* kMsgConfirmRangeDelete = "指定した範囲の伝票を削除します。";
inline constexpr const char* kMsgConfirmRenumber = "伝票番号を日付順に付け直します。";
inline constexpr const char* kMsgAmountTooLarge = "金額が大きすぎます。金額は13桁（10兆円未満）までです。";
inline constexpr const char* kMsgInternalUnequal = "内部取引の科目の行は借方と貸方を同じ金額にしてください";
// kMsgInternalUnequal with the place of the line: "…（伝票番号【10038】の番号【1】）", or only the
// line while the voucher has no number.
std::string internalLineMessage(int number, int subNo);

struct VoucherListEntry {
    int number;
    util::Date date;
};

// The vouchers transfer entry browses: all of them with one number sequence, the unit's with one
// sequence per unit.
std::vector<VoucherListEntry> voucherNumbers(store::Store& store, int numberingMode, int unit);

// The number a new voucher of the unit gets. Never a number some voucher already has; with one
// sequence per unit a unit never leaves its range k × 10000 + 1 … k × 10000 + 9999 (unit 0:
// 990001 … 999999): a full range is a Refusal.
int nextVoucherNumber(store::Store& store, int numberingMode, int unit);

// The lines of one voucher in line order with names and flags; empty when there is none.
std::vector<LoadedLine> readVoucher(store::Store& store, int number);

// Why a voucher cannot be saved, in the order the checks run.
struct ValidationFailure {
    std::string message;
    bool errorIcon = false;
    int row = 0; // the line concerned, when there is one
};

// What the voucher rules need to know of an account of the data path's chart.
struct AccountFacts {
    std::optional<int> level;  // FlgA: 0 a posting account, else a total or heading
    std::optional<int> hasSub; // FlgD: 1 when the account has sub-accounts
    int ratioTotal = 0;        // A00
    bool internal = false;     // FlgG 30: an internal-transaction account
    std::set<std::string> subCodes; // its sub-accounts (hojokamoku)
};

// The chart loaded once, for checking many vouchers without a query each.
class ChartFacts {
public:
    static ChartFacts load(store::Store& store);
    void add(const std::string& code, AccountFacts facts) { accounts_[code] = std::move(facts); }
    const AccountFacts* find(const std::string& code) const;

private:
    std::unordered_map<std::string, AccountFacts> accounts_;
};

// Why a side of a line from outside (a file) cannot be posted: an account the chart lacks, a total
// or heading row, a sub-account the account does not have. nullopt when the side is fine.
std::optional<std::string> chartRefusal(const ChartFacts& chart, const Side& side);

// A line on an internal-transaction account must carry both sides with equal amounts: the total of
// the units reverses such a line as a whole, and only an equal line reverses without leaving unit 0
// out of balance. True when the line breaks that (one side empty counts as unequal).
bool unequalInternalLine(const Line& line, bool debitInternal, bool creditInternal);

// Where a stored line is.
struct LinePlace {
    int unit = 0, number = 0, subNo = 0;
};
// The stored lines of `lines`' denpyou1 that break the rule above, in key order, judged by the
// internal-transaction accounts of `chart`'s data path; `unit` takes one unit's lines only.
std::vector<LinePlace> unequalInternalLines(store::Store& chart, store::Store& lines,
                                            std::optional<int> unit = std::nullopt);
inline std::vector<LinePlace> unequalInternalLines(store::Store& store) {
    return unequalInternalLines(store, store);
}

// Checks a voucher before it is written (date, amounts of at most 13 digits, sub-accounts, complete
// sides, equal sides on internal-transaction accounts, the rules of a common voucher, debits equal
// to credits) and tidies it: sub-account codes
// of accounts without sub-accounts are cleared. Every writer of vouchers goes through this.
std::optional<ValidationFailure> validateVoucher(store::Store& store, Voucher& v, util::Date fiscalStart);
// The same against a chart loaded once (bulk writers).
std::optional<ValidationFailure> validateVoucher(const ChartFacts& chart, Voucher& v, util::Date fiscalStart);

// Writes the voucher in one transaction, replacing all its rows. A new voucher is numbered again
// at the moment of saving. Returns the number written; a voucher without lines deletes the stored
// one. The voucher must have passed validateVoucher.
// Every change leaves its history entry (history.h) in the same transaction; `source` says where
// it came from. With `history`, the writer of an enclosing transaction, the change is only
// remembered there: its recordChanges then writes one entry per voucher for several saves.
int saveVoucher(store::Store& store, const Voucher& v, bool isNew, int numberingMode,
                const std::string& source = "伝票入力", HistoryWriter* history = nullptr);

// What breaks the rules of a saved voucher, or nullopt: all lines share number, date, unit and marks;
// a side has a code exactly when it has an amount; debits equal credits; a line on an
// internal-transaction account has equal sides; sub-account codes are
// there exactly for accounts with sub-accounts; a common voucher's lines with both codes are
// simple and use an account whose percentages total 100.
std::optional<std::string> voucherRuleViolation(store::Store& store, const std::vector<LoadedLine>& lines);
// The first line of a saved voucher on an internal-transaction account with unequal sides (its
// Sub_No), or nullopt.
std::optional<int> unequalInternalLineOf(store::Store& store, const std::vector<LoadedLine>& lines);

// One transaction each, with the history of every voucher deleted. Returns the lines deleted.
void deleteVoucher(store::Store& store, int number, const std::string& source = "伝票入力");
int deleteVoucherRange(store::Store& store, int first, int last, const std::string& source = "補助作業");

// Numbers every voucher again in date order (one sequence, or one per unit) and stores the mode;
// lines of a voucher dated differently become vouchers of their own. One transaction.
void renumberByDate(store::Store& store, core::Session& session, int numberingMode,
                    const std::string& source = "補助作業：伝票番号の付け直し");

} // namespace koeki::vouchers
