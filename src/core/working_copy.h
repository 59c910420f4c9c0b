#pragma once
// The current unit's copies in the work directory: its account rows (work kamoku, kamoku2,
// hojokamoku) and the voucher lines that concern it (work denpyou1), with common lines divided by
// the apportionment percentages. Every screen or computation rebuilds what it needs on entry.
#include "core/apportionment.h"
#include "core/session.h"
#include "store/store.h"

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

// Work denpyou1 := the lines of the current unit and the common lines (for unit 0: every line),
// common lines divided for the unit; FlgT becomes the current unit. A common line whose amounts
// come to zero for the unit is left out; a unit's own zero line is kept.
void buildVoucherWorkingCopy(store::Store& store, const Session& session);

} // namespace koeki::core
