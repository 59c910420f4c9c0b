/*
 * Copies the shared chart into each named unit's own rows and keeps the units' own sub-account
 * names. namedUnits picks the units. propagateChart works in one transaction: it inserts missing
 * unit rows, refreshes names and flags on existing ones, removes rows whose key has left the
 * chart, and reloads the working copy for unit 1. prepareUnitSubAccountNames readies the rows that
 * unitSubAccountNames lists and setUnitSubAccountName edits.
 */
#include "masters/chart_propagation.h"

#include "core/working_copy.h"
#include "util/cp932.h"

namespace koeki::masters {

using store::Db;
using store::Store;
using store::Transaction;
using store::Value;

namespace {
std::string q(const char* table) {
    return Store::qualified(Db::AAA, table);
}
const std::string kFlags = "FlgA, FlgB, FlgC, FlgD, FlgE, FlgF, FlgG, FlgH";
// Assignments for an UPDATE … FROM that aliases the chart table as c. Only names and flags are
// copied, so a unit's other columns stay as they are.
const std::string kSetFlags = "FlgA=c.FlgA, FlgB=c.FlgB, FlgC=c.FlgC, FlgD=c.FlgD, FlgE=c.FlgE, FlgF=c.FlgF, "
                              "FlgG=c.FlgG, FlgH=c.FlgH";
} // namespace

std::vector<int> namedUnits(Store& store) {
    std::vector<int> units;
    // Unit codes 0 through 20 whose name is neither NULL nor empty, in code order.
    for (const auto& r : store.query("SELECT code FROM " + q("BUMON") +
                                     " WHERE code BETWEEN 0 AND 20 AND ifnull(\"Bumonmei\", '') <> '' ORDER BY code"))
        units.push_back(static_cast<int>(store::asInt(r.at(0))));
    return units;
}

void propagateChart(Store& store, const core::Session& session, bool perUnitNames, const Progress& progress) {
    auto units = namedUnits(store);
    int total = static_cast<int>(units.size());
    Transaction tx(store);
    int done = 0;
    for (int u : units) {
        Value unit{std::int64_t(u)};
        // Accounts.
        store.exec("INSERT INTO " + q("Mkamoku") + " (B_ID, code, \"科目名\", " + kFlags +
                       ") SELECT ?1, code, \"科目名\", " + kFlags + " FROM " + q("kamoku") +
                       " c WHERE NOT EXISTS (SELECT 1 FROM " + q("Mkamoku") + " m WHERE m.B_ID=?1 AND m.code=c.code)",
                   {unit});
        // Runs after the insert, so every unit row, new or old, ends with the chart's current name
        // and flags.
        store.exec("UPDATE " + q("Mkamoku") + " AS m SET \"科目名\"=c.\"科目名\", " + kSetFlags + " FROM " +
                       q("kamoku") + " AS c WHERE m.B_ID=? AND m.code=c.code",
                   {unit});
        // Fund lines.
        store.exec("INSERT INTO " + q("Mkamoku2") + " (B_ID, SNo, code, \"科目名\", " + kFlags +
                       ") SELECT ?1, SNo, code, \"科目名\", " + kFlags + " FROM " + q("kamoku2") +
                       " c WHERE NOT EXISTS (SELECT 1 FROM " + q("Mkamoku2") + " m WHERE m.B_ID=?1 AND m.SNo=c.SNo)",
                   {unit});
        // Fund lines are matched by SNo, so a unit row also takes the line's current code.
        store.exec("UPDATE " + q("Mkamoku2") + " AS m SET code=c.code, \"科目名\"=c.\"科目名\", " + kSetFlags +
                       " FROM " + q("kamoku2") + " AS c WHERE m.B_ID=? AND m.SNo=c.SNo",
                   {unit});
        // Sub-accounts: a unit's own name below "900" stays when units keep their own names.
        store.exec("INSERT INTO " + q("Mhojokamoku") +
                       " (B_ID, kamoku_CD, hojo_CD, \"補助科目名\") SELECT ?1, kamoku_CD, "
                       "hojo_CD, \"補助科目名\" FROM " +
                       q("hojokamoku") + " c WHERE NOT EXISTS (SELECT 1 FROM " + q("Mhojokamoku") +
                       " m WHERE m.B_ID=?1 AND m.kamoku_CD=c.kamoku_CD AND m.hojo_CD=c.hojo_CD)",
                   {unit});
        // With perUnitNames bound as 1, a unit's non-empty name under a code below "900" is kept;
        // the comparison is between strings. With 0, every name is overwritten.
        store.exec("UPDATE " + q("Mhojokamoku") + " AS m SET \"補助科目名\"=c.\"補助科目名\" FROM " + q("hojokamoku") +
                       " AS c WHERE m.B_ID=?1 AND m.kamoku_CD=c.kamoku_CD AND m.hojo_CD=c.hojo_CD AND NOT (?2 AND "
                       "ifnull(m.\"補助科目名\", '') <> '' AND m.hojo_CD < '900')",
                   {unit, std::int64_t(perUnitNames ? 1 : 0)});
        // Runs after the previous update, so under role 11 accounts the common name overwrites any
        // unit name, even one just kept.
        store.exec("UPDATE " + q("Mhojokamoku") + " AS m SET \"補助科目名\"=c.\"補助科目名\" FROM " + q("hojokamoku") +
                       " AS c JOIN " + q("kamoku") +
                       " AS k ON k.code=c.kamoku_CD WHERE k.FlgG=11 AND m.B_ID=? AND m.kamoku_CD=c.kamoku_CD AND "
                       "m.hojo_CD=c.hojo_CD",
                   {unit});
        if (progress)
            progress(++done, total);
    }
    // These deletions run once, after the loop, and cover every B_ID, including units that are no
    // longer named.
    store.exec("DELETE FROM " + q("Mkamoku") + " WHERE code NOT IN (SELECT code FROM " + q("kamoku") + ")");
    store.exec("DELETE FROM " + q("Mkamoku2") + " WHERE SNo NOT IN (SELECT SNo FROM " + q("kamoku2") + ")");
    store.exec("DELETE FROM " + q("Mhojokamoku") + " WHERE NOT EXISTS (SELECT 1 FROM " + q("hojokamoku") +
               " c WHERE c.kamoku_CD=Mhojokamoku.kamoku_CD AND c.hojo_CD=Mhojokamoku.hojo_CD)");
    // Sub-accounts are removed from the common table when their account's FlgD is not 1 or their
    // account is gone.
    store.exec("DELETE FROM " + q("hojokamoku") + " WHERE kamoku_CD NOT IN (SELECT code FROM " + q("kamoku") +
               " WHERE FlgD=1)");

    // The working copy is reloaded for unit 1 from a copy of the session, so the caller's session
    // is unchanged. The reload runs inside the transaction, so it reads the propagated rows.
    core::Session unitOne = session;
    unitOne.currentUnit = 1;
    unitOne.currentUnitText = "1";
    core::loadWorkingCopy(store, unitOne);
    tx.commit();
}

void prepareUnitSubAccountNames(Store& store) {
    Transaction tx(store);
    for (int u : namedUnits(store)) {
        Value unit{std::int64_t(u)};
        // Existing rows with an empty name are filled first. The insert then adds the rows the
        // unit lacks, carrying the common names.
        store.exec("UPDATE " + q("Mhojokamoku") + " AS m SET \"補助科目名\"=c.\"補助科目名\" FROM " + q("hojokamoku") +
                       " AS c WHERE m.B_ID=? AND m.kamoku_CD=c.kamoku_CD AND m.hojo_CD=c.hojo_CD AND "
                       "ifnull(m.\"補助科目名\", '')=''",
                   {unit});
        store.exec("INSERT INTO " + q("Mhojokamoku") +
                       " (B_ID, kamoku_CD, hojo_CD, \"補助科目名\") SELECT ?1, kamoku_CD, "
                       "hojo_CD, \"補助科目名\" FROM " +
                       q("hojokamoku") + " c WHERE NOT EXISTS (SELECT 1 FROM " + q("Mhojokamoku") +
                       " m WHERE m.B_ID=?1 AND m.kamoku_CD=c.kamoku_CD AND m.hojo_CD=c.hojo_CD)",
                   {unit});
    }
    tx.commit();
}

std::vector<UnitSubAccountName> unitSubAccountNames(Store& store, int unit, const std::string& accountCode) {
    std::vector<UnitSubAccountName> out;
    for (const auto& r : store.query("SELECT hojo_CD, \"補助科目名\" FROM " + q("Mhojokamoku") +
                                         " WHERE B_ID=? AND kamoku_CD=? ORDER BY hojo_CD",
                                     {std::int64_t(unit), accountCode}))
        out.push_back({r.getText("hojo_CD"), r.getText("補助科目名")});
    return out;
}

void setUnitSubAccountName(Store& store, int unit, const std::string& accountCode, const std::string& code,
                           const std::string& name) {
    // Only an existing unit row is updated; with no such row nothing is written. The name is cut
    // to width 20, like common sub-account names.
    store.exec("UPDATE " + q("Mhojokamoku") + " SET \"補助科目名\"=? WHERE B_ID=? AND kamoku_CD=? AND hojo_CD=?",
               {util::cutToCp932Width(name, 20), std::int64_t(unit), accountCode, code});
}

} // namespace koeki::masters
