#pragma once
// Monthly totals (月別集計): for every account and fund line of the current unit, the figure of each
// month of the fiscal year, as the month's movement (月間増減) or as the balance at the month's end
// (累　計), with the heading totals of the statements. Results go to the work tables tukibetu and
// tukibetu2.
#include "compute/calc_accounts.h"
#include "reports/report.h"

#include <array>
#include <string>

namespace koeki::compute {

enum class MonthlyMode { Movement, Cumulative };

// The fiscal start and 至期日 come from the work head, the voucher choices from the session. For a
// unit other than 0 its working copy is loaded; unit 0 needs the total processing of the session.
// A line with an invalid sub-account code on a role-11 or role-920 account stops the run with its
// message (and no report opens).
RunResult computeMonthlyTotals(store::Store& store, const core::Session& session, MonthlyMode mode);

// The captions of M1 … M12: " 16年04月" for a fiscal start in April 2016.
std::array<std::string, 12> monthHeadings(util::Date fiscalStart);

enum class MonthlyTable { BalanceSheet, NetAssets, Funds }; // Ｂ／Ｓ, Ｐ／Ｌ, Ｃ／Ｆ

// One table of the last computation as a report: code, name, the twelve months and the total
// ("合　　計", "執行額" for the activity statement; empty in cumulative mode). Without zeroRows a
// row with no figure in any month is left out (headings stay).
reports::Report monthlyTotalsReport(store::Store& store, const core::Session& session, MonthlyTable table,
                                    MonthlyMode mode, bool zeroRows);

} // namespace koeki::compute
