#pragma once
// Looking through the stored voucher lines: the journal list (read page by page), the search with
// conditions, correcting simple lines in place, and the check for broken account references.
#include "core/session.h"
#include "reports/report.h"
#include "store/store.h"
#include "util/date.h"
#include "util/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace koeki::vouchers {

inline constexpr const char* kMsgCheckClean =
    "点検の結果、不正な伝票はありませんでした。ただし、仕訳の間違いなどは点検の対象外です。";
inline constexpr const char* kMsgConfirmSaveEdits = "変更したデータを保存しますか。";
inline constexpr const char* kMsgNoSuchCode = "該当なし";
// The check's memo for a line on an internal-transaction account whose sides differ.
inline constexpr const char* kMemoInternalUnequal = "内部取引の貸借不一致";

// One stored line with the names joined (names without blanks).
struct JournalLine {
    int number = 0, subNo = 0;
    util::Date date;
    int unit = 0;
    std::string debitCode, creditCode, debitSub, creditSub;
    std::optional<util::Money> debitAmount, creditAmount;
    std::optional<int> debitTax, creditTax;
    std::string description1, description2;
    bool adjusting = false, unsettled = false;
    std::string debitName, creditName, debitSubName, creditSubName;
    bool compound() const { return debitAmount != creditAmount; }
};

// The journal list page: every line, or one unit's, or one day's, ordered by number or by date.
struct JournalFilter {
    std::optional<int> unit;
    std::optional<util::Date> day;
    bool byDate = false;
};
std::int64_t journalLineCount(store::Store& store, const JournalFilter& filter);
// `limit` lines from position `offset` (0-based) in the list's order.
std::vector<JournalLine> journalLines(store::Store& store, const JournalFilter& filter, std::int64_t offset,
                                      std::int64_t limit);
// Position of the line (number, subNo) in the list, or nullopt.
std::optional<std::int64_t> journalPosition(store::Store& store, const JournalFilter& filter, int number, int subNo);

// "仕訳検索一覧表": the lines of the search page or of the journal list, as printed.
reports::Report lineListReport(const core::Session& session, const std::vector<JournalLine>& lines);

// The search conditions of "仕訳検索". Every text is taken literally (quotes, % and _ included).
struct SearchConditions {
    std::string debitCode, creditCode, debitSub, creditSub;
    std::string text; // found in 摘要名１ or 摘要名２
    std::optional<util::Money> amountFrom, amountTo;
    util::Date from, to; // empty: no limit
    std::optional<int> unit; // "部門別"; nullopt: "すべて"
    int kind = 0;            // 0 all, 1 adjusting only (FlgU 1), 2 unsettled only (FlgV 1)
    bool byDate = false;     // "並び順"
};
std::vector<JournalLine> searchLines(store::Store& store, const SearchConditions& c);

// Writes corrected simple lines back (each through its voucher: the voucher checks run, debit and
// credit amount stay equal). One transaction: a refused line leaves everything as it was.
// Returns the number of lines written.
int saveEditedLines(store::Store& store, const core::Session& session, const std::vector<JournalLine>& lines);

// One broken reference found by the check.
struct CheckFinding {
    int unit = 0, number = 0, subNo = 0;
    util::Date date;
    std::string debitCode, creditCode, debitSub, creditSub; // "(??)" / "???" mark the broken part
    std::optional<util::Money> debitAmount, creditAmount;
    std::string memo;
};
struct CheckResult {
    std::vector<CheckFinding> findings;
    int clearedTaxClasses = 0; // tax classes removed from accounts that carry none
};
// Visits every line in key order. Only the tax class repair writes (one transaction).
CheckResult checkVouchers(store::Store& store);

} // namespace koeki::vouchers
