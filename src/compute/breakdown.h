#pragma once
// The breakdown of unit 0 by unit (内訳表): for every account and fund line, one column per unit of
// the total, the subtotal columns, the elimination column and the total, each with its period
// figure, its budget and its next-year budget (or, for balance-sheet rows, its opening balance).
// A unit column holds that unit's own figures over its lines in unit 0's voucher working copy.
#include "compute/calc_accounts.h"
#include "compute/consolidation.h"
#include "compute/period.h"
#include "reports/report.h"

namespace koeki::compute {

// Fills Bumonbetu and Bumonbetu2 for the period and choices of the session (adjustment and unsettled
// vouchers); with `eliminate` the lines marked as internal transactions are reversed first. Unit 0
// must be current with the total processing done; afterwards unit 0's work tables hold its own
// figures again. A line with an invalid sub-account code stops the run with its message.
RunResult computeBreakdown(store::Store& store, const core::Session& session, util::Date from, util::Date to,
                           bool eliminate);

// The seven views of the breakdown.
enum class BreakdownView {
    BalanceSheet,     // 貸借対照表内訳表
    NetAssets,        // 正味財産増減計算書内訳表
    Funds,            // 収支決算書内訳表
    FundBudget,       // 収支予算書内訳表
    FundNextBudget,   // 次年度収支予算書内訳表
    NetAssetBudget,   // 収支予算書（正味財産増減）
    NetAssetNextBudget // 次年度収支予算書（正味財産増減）
};
const char* breakdownTabCaption(BreakdownView v);

struct BreakdownOptions {
    bool zeroRows = true;           // "０円科目の表示"
    bool eliminationColumn = true;  // "内部取引勘定の表示"
    bool hiddenColumns = false;     // also the columns marked 非表示
    int columnsPerPage = 6;         // "列数"
};

// One view as a report: the names, one column per shown unit column (captioned with the unit's
// name, "内部取引消去" for the elimination) and the total column captioned with the total's name.
// Printed landscape, the unit columns in groups of columnsPerPage with the names on every page.
reports::Report breakdownReport(store::Store& store, const core::Session& session, BreakdownView view,
                                const BreakdownOptions& options);

} // namespace koeki::compute
