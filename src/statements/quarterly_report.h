#pragma once
// The quarterly report (四半期報告書, printed as 定期報告書): for one quarter of the fiscal year, the
// balance sheet, the net-asset statement and the receipts-and-payments statement with the movements
// of the previous and the current quarter, their difference and the balances at the end of both.
// It has its own computation over seven amount columns, with the vouchers split by quarter.
#include "compute/totals.h"
#include "core/session.h"
#include "reports/report.h"
#include "store/store.h"
#include "util/date.h"

#include <optional>
#include <string>
#include <vector>

namespace koeki::statements {

// Quarter q (0 to 3 for "第一期" to "第四期") of the fiscal year starting on `fiscalStart`.
struct QuarterDates {
    util::Date fiscalStart;
    util::Date previousStart; // P: the fiscal start for the first two quarters
    util::Date currentStart;  // C
    util::Date end;           // E
};
QuarterDates quarterDates(util::Date fiscalStart, int quarter);

// The seven columns: kin1 opening at the fiscal start, kin2 opening at P, kin3 the previous
// quarter's movement, kin4 the current quarter's, kin5 kin4 − kin3, kin6 at the end of the previous
// quarter, kin7 at the end of the current one.
inline constexpr int kQuarterColumns = 7;

struct QuarterRow {
    std::string code; // account code, or the fund line's code
    int sno = 0;      // fund lines only
    std::string name;
    std::optional<int> a, b, c, e, g, h; // FlgA, FlgB, FlgC, FlgE, FlgG, FlgH
    compute::TotalRow row;               // the seven columns
    std::int64_t kin(int column) const;  // 1 … 7
};

struct QuarterlyFigures {
    QuarterDates dates;
    std::vector<QuarterRow> accounts; // WTBL, in code order
    std::vector<QuarterRow> funds;    // WTBL2, in SNo order
};

// Runs the quarterly computation for the current unit (its working copy rebuilt first) and writes
// WTBL and WTBL2. Refuses unit 0 without the total processing, and a sub-account code that cannot
// be linked (no figures are shown then).
QuarterlyFigures computeQuarterly(store::Store& store, const core::Session& session, int quarter);

enum class QuarterStatement { BalanceSheet = 0, NetAssets = 1, Funds = 2 };

// Grid columns and rows of a tab (the balance sheet also shows 前年度繰越).
std::vector<std::string> quarterlyColumns(QuarterStatement statement);
std::vector<std::vector<std::string>> quarterlyRows(const QuarterlyFigures& figures, QuarterStatement statement);

struct QuarterlyPrintOptions {
    int zeroRows = 1;           // "0円印刷": 0 する, 1 しない（正式）, 2 しない（略式）
    bool smallAccounts = false; // "小科目印刷"
};
reports::Report quarterlyReport(store::Store& store, const core::Session& session, const QuarterlyFigures& figures,
                                int quarter, QuarterStatement statement, const QuarterlyPrintOptions& options);

} // namespace koeki::statements
