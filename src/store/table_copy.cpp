/*
 * Copies a source table's rows into a destination table within the caller's transaction, creating
 * the destination from the source's definition when it is absent. Fields are matched by position.
 * Each source row either updates the destination row found by a lookup statement or is inserted.
 * The lookup, update and insert statements are prepared once and reset for each row.
 */
#include "store/table_copy.h"

#include <algorithm>

namespace koeki::store {

void copyTable(Transaction& tx, Db srcDb, const std::string& src, Db dstDb, const std::string& dst, KeyMode mode,
               const RowFilter& filter) {
    Store& store = tx.store();
    // Taken before the table is created, because a SingleRow copy into a table made here skips the
    // lookup and inserts every source row.
    bool existed = store.tableExists(dstDb, dst);
    if (!existed) {
        TableDef def = store.tableDef(srcDb, src);
        def.name = dst;
        store.createTable(dstDb, def);
    }
    auto dstCols = store.columns(dstDb, dst);
    std::string sql = "SELECT * FROM " + Store::qualified(srcDb, src);
    if (!filter.where.empty())
        sql += " WHERE " + filter.where;
    if (!filter.orderBy.empty())
        sql += " ORDER BY " + filter.orderBy;
    auto rows = store.query(sql, filter.params);
    if (rows.empty())
        return;

    // Extra fields on either side are dropped: 7 source fields into a 5-field destination copy
    // only the first 5.
    std::size_t n = std::min(dstCols.size(), rows.front().size());
    std::string cols, marks, sets;
    for (std::size_t i = 0; i < n; ++i) {
        auto q = Store::quoteIdent(dstCols[i].name);
        cols += (i ? ", " : "") + q;
        marks += i ? ", ?" : "?";
        sets += (i ? ", " : "") + q + "=?";
    }
    auto insert =
        store.prepare("INSERT INTO " + Store::qualified(dstDb, dst) + " (" + cols + ") VALUES (" + marks + ")");

    int keys = static_cast<int>(mode);
    std::string where;
    for (int k = 0; k < keys && k < static_cast<int>(n); ++k)
        where += (k ? " AND " : "") + Store::quoteIdent(dstCols[k].name) + " IS ?";
    // IS rather than = lets null key fields match. With no key fields the lookup yields
    // min(rowid), which is a null row on an empty table. So the first copied row is inserted and
    // later rows overwrite it.
    auto find = keys > 0
                    ? std::optional<Statement>(store.prepare("SELECT rowid FROM " + Store::qualified(dstDb, dst) +
                                                             " WHERE " + where + " LIMIT 1"))
                    : std::optional<Statement>(store.prepare("SELECT min(rowid) FROM " + Store::qualified(dstDb, dst)));
    auto update = store.prepare("UPDATE " + Store::qualified(dstDb, dst) + " SET " + sets + " WHERE rowid=?");

    for (const auto& row : rows) {
        std::vector<Value> values(row.values().begin(), row.values().begin() + static_cast<long>(n));
        std::optional<Value> target;
        if (mode != KeyMode::SingleRow || existed) {
            find->reset();
            if (keys > 0)
                for (int k = 0; k < keys && k < static_cast<int>(n); ++k)
                    find->bind(k + 1, values[k]);
            if (find->step() && !isNull(find->value(0)))
                target = find->value(0);
        }
        if (target) {
            update.reset();
            update.bindAll(values);
            // The rowid goes after the n SET values, at parameter n + 1.
            update.bind(static_cast<int>(n) + 1, *target);
            update.step();
        } else {
            insert.reset();
            insert.bindAll(values);
            insert.step();
        }
    }
}

} // namespace koeki::store
