/*
 * Adds up the money figures of the units flagged for totalling into the rows of unit 0.
 * totalledUnits picks the units and moneyColumns the columns of a table worth summing.
 * sumIntoUnitZero clears unit 0's values and writes the per-key sums back, inside the caller's
 * transaction.
 */
#include "yearend/unit_total.h"

namespace koeki::yearend {

using store::Db;
using store::Store;

std::vector<int> totalledUnits(Store& store) {
    std::vector<int> units;
    // Only units 1 to 19 whose F1 reads "1" once cast to text are kept, in code order.
    for (const auto& r : store.query("SELECT code FROM " + Store::qualified(Db::AAA, "BUMON") +
                                     " WHERE code BETWEEN 1 AND 19 AND CAST(F1 AS TEXT)='1' ORDER BY code"))
        units.push_back(static_cast<int>(store::asInt(r.at(0))));
    return units;
}

std::vector<std::string> moneyColumns(Store& store, const std::string& table) {
    std::vector<std::string> out;
    for (const auto& c : store.columns(Db::AAA, table))
        if (c.def.type == store::FieldType::Money)
            out.push_back(c.name);
    return out;
}

// Unit-0 rows are updated by key and never inserted, so they must already exist. A unit-0 key that
// no totalled unit has keeps NULL. With no columns, nothing is touched. Example: with units 1 and
// 3 totalled, the sums read "B_ID IN (1, 3)".
void sumIntoUnitZero(store::Transaction& tx, const std::string& table, const std::vector<std::string>& keys,
                     const std::vector<std::string>& columns, const std::string& where) {
    Store& store = tx.store();
    if (columns.empty())
        return;
    std::string units;
    for (int u : totalledUnits(store))
        units += (units.empty() ? "" : ", ") + std::to_string(u);
    const std::string t = Store::qualified(Db::AAA, table);
    const std::string filter = where.empty() ? "" : " AND (" + where + ")";

    std::string clear, sums, sets, keyList, match;
    for (const auto& c : columns) {
        std::string q = Store::quoteIdent(c);
        clear += (clear.empty() ? "" : ", ") + q + "=NULL";
        sums += ", sum(" + q + ") AS " + q;
        sets += (sets.empty() ? "" : ", ") + q + "=s." + q;
    }
    for (const auto& k : keys) {
        std::string q = Store::quoteIdent(k);
        keyList += (keyList.empty() ? "" : ", ") + q;
        match += " AND m." + q + "=s." + q;
    }
    // Clearing first means a unit-0 row with no match in the sums ends empty rather than keeping
    // an old total; with no totalled unit, all of them stay empty.
    store.exec("UPDATE " + t + " AS m SET " + clear + " WHERE m.B_ID=0" + filter);
    if (units.empty())
        return;
    // sum() of nothing but empty values stays empty, as the screens keep "no balance" apart from 0.
    store.exec("UPDATE " + t + " AS m SET " + sets + " FROM (SELECT " + keyList + sums + " FROM " + t +
               " WHERE B_ID IN (" + units + ") GROUP BY " + keyList + ") AS s WHERE m.B_ID=0" + match + filter);
}

} // namespace koeki::yearend
