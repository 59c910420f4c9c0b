#pragma once
// Previous-year actuals (前年度事業活動実績): the unit's 前年実績 of the net-asset accounts, typed for
// the first year or corrected, totalled up the hierarchy with this list's own rules, combined into
// unit 0 from every unit, and printed.
#include "budget/budget.h"
#include "reports/report.h"

#include <optional>
#include <string>
#include <vector>

namespace koeki::budget {

struct ActualRow {
    std::string code, name;
    std::optional<int> level, nature, smallMark, role;
    compute::TotalRow row; // one column: 前年実績
    Amount& value() { return row.columns[0]; }
    const Amount& value() const { return row.columns[0]; }
};

// The side choice of the screen: 全科目, 収　入 (FlgC 1), 支　出 (FlgC 0).
enum class Side { All = 0, Credit = 1, Debit = 2 };

std::vector<ActualRow> loadActualRows(store::Store& store, int unit, Side side = Side::All);
// A posting row that is not a mirrored account (FlgG 110) nor FlgE 10, or an opening net-asset row
// (FlgG 112, 132).
bool isActualEnterable(const ActualRow& row);
void saveActual(store::Store& store, int unit, const std::string& code, const Amount& value);

// The totalling of the list over rows in code order. Pure.
void totalActualRows(std::vector<ActualRow>& rows);

// "再計算": unit 0 first becomes the sum of every unit 1 … 19 (whatever its consolidation mark);
// then the totalling of the unit. One transaction.
void recalculateActuals(store::Store& store, int unit);

// "印　刷": the rows of the selection whose level is 9 or more or whose figure is not zero.
reports::Report previousActualsReport(store::Store& store, const core::Session& session, int unit, Side side);

} // namespace koeki::budget
