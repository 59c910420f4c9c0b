#pragma once
// The current unit's copies in the work directory: its account rows (work kamoku, kamoku2,
// hojokamoku) and the voucher lines that concern it (work denpyou1), with common lines divided by
// the apportionment percentages. Every screen or computation rebuilds what it needs on entry.
#include "core/apportionment.h"
#include "core/session.h"
#include "store/store.h"
#include "util/date.h"

#include <functional>
#include <optional>
#include <string>

namespace koeki::core {

// Work kamoku, kamoku2, hojokamoku := the unit's Mkamoku, Mkamoku2, Mhojokamoku rows.
void loadWorkingCopy(store::Store& store, const Session& session);

// Work hojokamoku names := the unit's sub-account names (rows missing from the work table are not added).
void refreshSubAccountNames(store::Store& store, const Session& session);

// Every work row back over the matching per-unit row (rows without a counterpart are skipped).
void writeBackWorkingCopy(store::Transaction& tx, const Session& session);

// tukibetu and tukibetu2 from the unit's account rows (names and flags only).
void prepareMonthlyTables(store::Store& store, const Session& session);

// Bumonbetu and Bumonbetu2 from the chart (names and the flags up to FlgI).
void prepareByUnitTables(store::Store& store);

// The apportioned accounts of the data path's chart.
RatioTable loadRatioTable(store::Store& store);

// One line of the current unit as the voucher working copy holds it (common lines already divided).
struct UnitLine {
    util::Date date;
    std::string debitCode, creditCode, debitSub, creditSub, description;
    std::optional<util::Money> debit, credit;
    bool adjusting = false, unsettled = false; // FlgU, FlgV = 1
};

// Visits the lines of the voucher working copy of the current unit in (SNo, Sub_No) order without
// writing them: for unit 0 after the total processing the merged lines of the total (total_lines.h),
// before it the work denpyou1, for a unit the data
// path's lines read and divided exactly as buildVoucherWorkingCopy writes them. Stops when the
// callback returns false.
// With inOrder false the lines come in storage order, for callers whose sums do not depend on it.
void forEachUnitLine(store::Store& store, const Session& session, const std::function<bool(const UnitLine&)>& visit,
                     bool inOrder = true);

// Work denpyou1 := the lines of the current unit and the common lines (for unit 0: every line),
// common lines divided for the unit; FlgT becomes the current unit. A common line whose amounts come
// to zero for the unit is left out; a unit's own zero line is kept. Unit 0's copy after the total
// processing holds the merged lines of the total.
void buildVoucherWorkingCopy(store::Store& store, const Session& session);

} // namespace koeki::core
