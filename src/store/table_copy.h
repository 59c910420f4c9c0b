#pragma once
// Whole-table copies between databases of equal layout, field by field by position.
#include "store/store.h"

#include <string>
#include <vector>

namespace koeki::store {

// Rows of a source table, optionally narrowed by a condition with bound parameters.
struct RowFilter {
    std::string where; // SQL condition over the source table's fields; empty: all rows
    std::vector<Value> params;
    std::string orderBy; // empty: the table's own order
};

// How a copied row finds its place in the destination:
//   0  single-row tables: an existing destination's first row is overwritten (an empty one gains
//      a row); a destination created by the copy receives every row
//   1..3  the row whose first 1, 2 or 3 fields equal the source row's is overwritten, else appended
enum class KeyMode { SingleRow = 0, OneField = 1, TwoFields = 2, ThreeFields = 3 };

// Copies every row of src into dst, creating dst with src's definition when it does not exist.
// Runs in the caller's transaction.
void copyTable(Transaction& tx, Db srcDb, const std::string& src, Db dstDb, const std::string& dst, KeyMode mode,
               const RowFilter& filter = {});

} // namespace koeki::store
