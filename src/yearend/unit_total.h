#pragma once
// Unit 0 of the year-end screens: the plain sum of the per-unit rows of the units that take part in
// the total (BUMON.F1 = 1), built from the data path's masters, not from the consolidation's work
// tables (which also divide common lines and eliminate internal transactions).
#include "store/store.h"

#include <string>
#include <vector>

namespace koeki::yearend {

// Units 1 … 19 whose F1 is 1, ascending.
std::vector<int> totalledUnits(store::Store& store);

// Sets `columns` of unit 0's rows of the per-unit table `table` (Mkamoku, Mkamoku2, Mhojokamoku) to
// the sum of the same rows (matched on `keys`) of the totalled units; empty when no unit has a value.
// `where` narrows the rows of unit 0 that are rebuilt (SQL over the table's own fields, alias m), and
// may be empty. Runs in the caller's transaction.
void sumIntoUnitZero(store::Transaction& tx, const std::string& table, const std::vector<std::string>& keys,
                     const std::vector<std::string>& columns, const std::string& where = "");

// Every money field of a per-unit table.
std::vector<std::string> moneyColumns(store::Store& store, const std::string& table);

} // namespace koeki::yearend
