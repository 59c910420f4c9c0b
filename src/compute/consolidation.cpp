/*
 * Keeps the choice of accounting units for the total in BUMON and builds unit 0's figures from it.
 * The dialog functions read and write BUMON's Bumonmei, F1 and F3, and copy the choices into the
 * session. loadTotalColumns turns the stored F1 values into numbered columns that end with the
 * elimination column. runTotalProcessing first asks totalProcessingRefusal, then mergeUnitMasters
 * clears unit 0's working figures and adds each column's unit rows into them, and only then sets
 * session.totalDone. eliminateFlaggedLines separately rewrites the reversal lines in unit 0's
 * voucher working copy, and the journal functions keep their own F1 choice.
 */
#include "compute/consolidation.h"

#include "core/total_lines.h"
#include "core/unit_choice.h"
#include "core/working_copy.h"
#include "store/schema.h"
#include "util/errors.h"
#include "util/text.h"
#include "vouchers/voucher_store.h"

#include <set>

namespace koeki::compute {

using store::Db;
using store::Store;
using store::Transaction;
using store::Value;

namespace {

std::string q(const std::string& ident) {
    return Store::quoteIdent(ident);
}

std::string table(Db db, const char* name) {
    return Store::qualified(db, name);
}

// Quotes a numbered by-unit column, e.g. group "部門" with n 3 names 部門３; the digits are full-width
// to match the table's column names.
std::string unitColumn(const char* group, int n) {
    return q(std::string(group) + util::toFullWidthDigits(n));
}

// The thirteen budget and opening figures the units' account rows add into unit 0's row.
const std::vector<std::string> kMergedAccountFigures = {
    "当初予算", "補正額１", "補正額２",   "補正額３",     "補正額４", "補正額５", "予算",
    "前年度予算", "予算増減額", "次年度予算", "予算増減額２", "期首繰越", "前年実績"};
// The same for fund lines (前残高 in place of 前年実績).
const std::vector<std::string> kMergedFundFigures = {
    "当初予算", "補正額１", "補正額２",   "補正額３",     "補正額４", "補正額５", "予算",
    "前年度予算", "予算増減額", "次年度予算", "予算増減額２", "期首繰越", "前残高"};
// What the merge of accounts empties before adding.
const std::vector<std::string> kClearedAccountFigures = {
    "当初予算",   "補正額１",   "補正額２",     "補正額３", "補正額４", "補正額５", "予算",
    "前年度予算", "予算増減額", "次年度予算",   "予算増減額２", "期首繰越", "前年実績", "借方",
    "貸方",       "残高",       "残高合計",     "差異",     "比"};
// The same nineteen columns as kClearedAccountFigures with 前残高 in place of 前年実績; only the order
// differs, which does not matter in a SET list.
const std::vector<std::string> kClearedFundFigures = {
    "当初予算", "補正額１", "補正額２", "補正額３", "補正額４", "補正額５", "予算", "前年度予算", "予算増減額",
    "期首繰越", "前残高",   "借方",     "貸方",     "残高",     "残高合計", "差異", "比",         "次年度予算",
    "予算増減額２"};

// Each quoted name followed by =NULL, joined by commas, for use after SET.
std::string setNull(const std::vector<std::string>& cols) {
    std::string s;
    for (const auto& c : cols)
        s += (s.empty() ? "" : ", ") + q(c) + "=NULL";
    return s;
}

// Every amount column of a by-unit table, 予算 … 残高２０.
std::string byUnitAmountsNull() {
    // The four single columns, then 部門１…部門２０, 予算１…予算２０ and 残高１…残高２０: 64 assignments in all.
    std::string s = "\"予算\"=NULL, \"前残高\"=NULL, \"部門合計\"=NULL, \"予算差異\"=NULL";
    for (const char* g : {"部門", "予算", "残高"})
        for (int n = 1; n <= 20; ++n)
            s += ", " + unitColumn(g, n) + "=NULL";
    return s;
}

// w.c := w.c + m.c, where an empty m.c leaves w.c as it is.
std::string addInto(const std::vector<std::string>& cols) {
    // Keeps a column NULL while no unit has supplied a value, instead of turning it into 0: w 100
    // with m NULL stays 100, w NULL with m 50 gives 50, and w 100 with m 50 gives 150.
    std::string s;
    for (const auto& c : cols)
        s += (s.empty() ? "" : ", ") + q(c) + "=CASE WHEN m." + q(c) + " IS NULL THEN w." + q(c) + " ELSE ifnull(w." +
             q(c) + ", 0) + m." + q(c) + " END";
    return s;
}

// The column order must match the SELECT list of the INSERT in eliminateFlaggedLines, field for
// field.
const char* kLineFields = "SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, tekiyou1, tekiyou2, "
                          "LflgS, RflgS, FlgT, FlgU, FlgV, FlgW";

// A NULL becomes an empty optional, so a blank cell stays blank rather than reading as 0.
std::optional<int> optInt(const Value& v) {
    return store::isNull(v) ? std::nullopt : std::optional<int>(static_cast<int>(store::asInt(v)));
}

} // namespace

bool TotalColumns::anyIncluded() const {
    // Stops before the elimination column, so its own kind 1 never counts; with no columns at all
    // the loop does not run and the result is false.
    for (int n = 1; n < eliminationColumn(); ++n)
        if (columns[static_cast<std::size_t>(n - 1)].kind == 1)
            return true;
    return false;
}

TotalColumns loadTotalColumns(Store& store) {
    TotalColumns out;
    // Column n is the nth unit among codes 1 to 19 with F1 above 0; a NULL F1 fails F1>0, so that
    // unit is left out.
    for (const auto& r : store.query("SELECT code, Bumonmei, F1, F3 FROM " + table(Db::AAA, "BUMON") +
                                     " WHERE code BETWEEN 1 AND 19 AND F1>0 ORDER BY code")) {
        TotalColumn c;
        c.unit = static_cast<int>(r.getInt("code"));
        c.name = r.getText("Bumonmei");
        c.kind = static_cast<int>(r.getInt("F1"));
        // A NULL F3, or any value other than 1, means shown.
        c.hidden = !r.isNull("F3") && r.getInt("F3") == 1;
        out.columns.push_back(c);
    }
    // Appended last, so its position equals count() and eliminationColumn() always points at it.
    out.columns.push_back({kEliminationUnitCode, kEliminationColumnName, 1, false});
    return out;
}

// --- The total dialog -------------------------------------------------------------------------

std::vector<UnitSelectionRow> openTotalDialog(Store& store, const core::Session& session) {
    // Each non-view-only opening marks row 0 as taking part; a view-only login leaves BUMON as it
    // is.
    if (!session.viewOnly)
        store.exec("UPDATE " + table(Db::AAA, "BUMON") + " SET F1=1 WHERE code=0");
    std::vector<UnitSelectionRow> rows;
    // All nineteen units, unlike loadTotalColumns, so units with F1 NULL or 0 can be chosen here.
    for (const auto& r : store.query("SELECT code, Bumonmei, F1, F3 FROM " + table(Db::AAA, "BUMON") +
                                     " WHERE code BETWEEN 1 AND 19 ORDER BY code")) {
        UnitSelectionRow row;
        row.code = static_cast<int>(r.getInt("code"));
        row.name = r.getText("Bumonmei");
        row.choice = optInt(r["F1"]);
        row.hidden = optInt(r["F3"]);
        rows.push_back(row);
    }
    return rows;
}

std::optional<SelectionRefusal> unitSelectionRefusal(Store& store, const core::Session& session,
                                                     const std::vector<UnitSelectionRow>& rows) {
    // Only the login's permission counts here: a subtotal column is exactly what this dialog sets.
    core::Session permissionOnly = session;
    permissionOnly.unitSubtotalKinds.fill(0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        int row = static_cast<int>(i);
        // An empty choice passes; the first bad row is returned with its index in rows, not its
        // unit code.
        if (r.choice && (*r.choice < 0 || *r.choice > 3))
            return SelectionRefusal{kMsgBadChoice, row};
        if (r.hidden && *r.hidden != 0 && *r.hidden != 1)
            return SelectionRefusal{kMsgBadHidden, row};
        // Comparing the optional with 1 is false when it is empty, so only units chosen for the
        // total are checked against the login.
        if (r.choice == 1)
            if (auto refusal = core::unitAccessRefusal(store, permissionOnly, r.code))
                return SelectionRefusal{*refusal, row};
    }
    return std::nullopt;
}

void closeTotalDialog(Store& store, core::Session& session, const std::vector<UnitSelectionRow>& rows,
                      const std::string& totalName) {
    // The session fields below are changed only after commit returns.
    Transaction tx(store);
    if (!session.viewOnly) {
        auto update = store.prepare("UPDATE " + table(Db::AAA, "BUMON") + " SET Bumonmei=?, F1=?, F3=? WHERE code=?");
        for (const auto& r : rows) {
            update.reset();
            // One prepared statement is reset and rebound per row; an empty choice or hidden mark
            // is stored as NULL.
            update.bindAll({r.name, r.choice ? Value{std::int64_t(*r.choice)} : Value{},
                            r.hidden ? Value{std::int64_t(*r.hidden)} : Value{}, std::int64_t(r.code)});
            update.step();
        }
        store.exec("UPDATE " + table(Db::AAA, "BUMON") + " SET Bumonmei=? WHERE code=0", {totalName});
    }
    // The work head is written for view-only logins too.
    store.exec("UPDATE " + table(Db::WWW, "head") + " SET \"施設名\"=?", {totalName});
    tx.commit();
    // Codes outside 1 to kHighestUnit are not copied into the session; an empty choice is recorded
    // as 0.
    for (const auto& r : rows)
        if (r.code >= 1 && r.code <= core::kHighestUnit) {
            session.unitSubtotalKinds[static_cast<std::size_t>(r.code)] = r.choice.value_or(0);
            session.unitNames[static_cast<std::size_t>(r.code)] = r.name;
        }
    session.unitNames[0] = totalName;
    if (session.currentUnit == 0)
        session.currentUnitName = totalName;
}

// --- Merge of unit masters --------------------------------------------------------------------

namespace {

// Per column n of an included unit: 部門n, 予算n, 残高n from the unit's account row, and the
// opening figures of the net-asset rows that follow the balance-sheet rows they start from.
void fillByUnitAccountColumns(Store& store, int n, int unit, int elimination) {
    std::string b = table(Db::WWW, "Bumonbetu"), m = table(Db::AAA, "Mkamoku"), w = table(Db::WWW, "kamoku");
    // The unit's rows are matched by code: 部門n gets the opening, 予算n the budget, and 残高n the
    // opening when FlgB is 1, else the next year's budget; IS 1 treats a NULL FlgB as not 1.
    store.exec("UPDATE " + b + " AS b SET " + unitColumn("部門", n) + "=m.\"期首繰越\", " + unitColumn("予算", n) +
                   "=m.\"予算\", " + unitColumn("残高", n) +
                   "=CASE WHEN b.FlgB IS 1 THEN m.\"期首繰越\" ELSE m.\"次年度予算\" END FROM " + m +
                   " AS m WHERE m.B_ID=? AND m.code=b.code",
               {std::int64_t(unit)});
    // Budgets of internal-transaction accounts cancel out in the elimination column.
    std::string eb = unitColumn("予算", elimination), er = unitColumn("残高", elimination);
    // Subtracts rather than sets, so the FlgG 30 budgets of every included unit pile up as
    // negatives: units with 300 and 200 on one account leave -500 in the elimination column. Only
    // accounts present in work kamoku are touched.
    store.exec("UPDATE " + b + " AS b SET " + eb + "=ifnull(b." + eb + ", 0) - ifnull(m.\"予算\", 0), " + er +
                   "=ifnull(b." + er + ", 0) - ifnull(m.\"次年度予算\", 0) FROM " + m +
                   " AS m WHERE m.B_ID=? AND m.code=b.code AND m.FlgG=30 AND EXISTS (SELECT 1 FROM " + w +
                   " AS w WHERE w.code=m.code)",
               {std::int64_t(unit)});
    // The opening of the net-asset rows: 112 and 119 from 110, 132 from 130, in code order.
    std::optional<std::int64_t> first, second;
    // If a 112 or 119 row sorted before its 110 row, it would be given NULL, because first would
    // still be empty.
    auto rows = store.query("SELECT b.code, b.FlgG, m.\"期首繰越\" FROM " + m + " AS m JOIN " + b +
                                " AS b ON b.code=m.code WHERE m.B_ID=? AND b.FlgG IN (110, 112, 119, 130, 132) "
                                "ORDER BY m.code",
                            {std::int64_t(unit)});
    for (const auto& r : rows) {
        // A NULL opening stays empty, so the rows that follow get NULL rather than 0.
        auto value = r.isNull("期首繰越") ? std::optional<std::int64_t>() : r.getInt("期首繰越");
        switch (r.getInt("FlgG")) {
        case 110:
            first = value;
            break;
        case 130:
            second = value;
            break;
        case 112:
        case 119:
            store.exec("UPDATE " + b + " SET " + unitColumn("部門", n) + "=? WHERE code=?",
                       {first ? Value{*first} : Value{}, r.getText("code")});
            break;
        case 132:
            // Only 132 rows also get their 残高n; 112 and 119 rows keep the 残高n set above.
            store.exec("UPDATE " + b + " SET " + unitColumn("部門", n) + "=?, " + unitColumn("残高", n) +
                           "=? WHERE code=?",
                       {second ? Value{*second} : Value{}, second ? Value{*second} : Value{}, r.getText("code")});
            break;
        }
    }
}

void fillByUnitFundColumns(Store& store, int n, int unit, int elimination) {
    std::string b = table(Db::WWW, "Bumonbetu2"), m = table(Db::AAA, "Mkamoku2");
    // FlgC is compared with IS so that NULL matches NULL; rows with an empty code or '*****' are
    // never matched.
    std::string match = " AS m WHERE m.B_ID=? AND m.FlgC IS b.FlgC AND m.code=b.code AND m.code<>'' AND "
                        "m.code<>'*****'";
    store.exec("UPDATE " + b + " AS b SET " + unitColumn("予算", n) + "=m.\"予算\", " + unitColumn("残高", n) +
                   "=m.\"次年度予算\" FROM " + m + match,
               {std::int64_t(unit)});
    std::string eb = unitColumn("予算", elimination), er = unitColumn("残高", elimination);
    // The same subtraction as for accounts, but without checking the work table; fund rows get no
    // 部門n and no net-asset carry.
    store.exec("UPDATE " + b + " AS b SET " + eb + "=ifnull(b." + eb + ", 0) - ifnull(m.\"予算\", 0), " + er +
                   "=ifnull(b." + er + ", 0) - ifnull(m.\"次年度予算\", 0) FROM " + m + match + " AND m.FlgG=30",
               {std::int64_t(unit)});
}

} // namespace

void mergeUnitMasters(Store& store, const TotalColumns& columns) {
    core::prepareByUnitTables(store);
    // A fresh unit 0 session, so the working copy loaded is unit 0's whatever unit the caller's
    // session has.
    core::Session total;
    total.currentUnit = 0;
    total.currentUnitText = "0";
    Transaction tx(store);
    core::loadWorkingCopy(store, total);
    std::string kamoku = table(Db::WWW, "kamoku"), kamoku2 = table(Db::WWW, "kamoku2"),
                hojo = table(Db::WWW, "hojokamoku");
    // Everything is emptied before adding, so running the merge again gives the same sums rather
    // than doubling them.
    store.exec("UPDATE " + kamoku + " SET " + setNull(kClearedAccountFigures));
    store.exec("UPDATE " + table(Db::WWW, "Bumonbetu") + " SET " + byUnitAmountsNull());
    store.exec("UPDATE " + kamoku2 + " SET " + setNull(kClearedFundFigures));
    store.exec("UPDATE " + table(Db::WWW, "Bumonbetu2") + " SET " + byUnitAmountsNull());
    store.exec("UPDATE " + hojo + " SET \"予算\"=NULL, \"期首繰越\"=NULL, \"前残高\"=NULL");

    int elimination = columns.eliminationColumn();
    // Runs over the unit columns only; the elimination column gets its values from the
    // subtractions in the fill functions.
    for (int n = 1; n < elimination; ++n) {
        const auto& c = columns.columns[static_cast<std::size_t>(n - 1)];
        std::int64_t unit = c.unit;
        // Accounts only from the units in the total; subtotal columns add their sub-accounts and fund lines.
        if (c.kind == 1) {
            store.exec("UPDATE " + kamoku + " AS w SET " + addInto(kMergedAccountFigures) + " FROM " +
                           table(Db::AAA, "Mkamoku") + " AS m WHERE m.B_ID=? AND m.code=w.code",
                       {unit});
            fillByUnitAccountColumns(store, n, c.unit, elimination);
        }
        // Unlike account rows, sub-accounts and fund lines are added for every column, subtotal
        // kinds 2 and 3 included.
        store.exec("UPDATE " + hojo + " AS w SET " + addInto({"予算", "期首繰越", "前残高"}) + " FROM " +
                       table(Db::AAA, "Mhojokamoku") +
                       " AS m WHERE m.B_ID=? AND m.kamoku_CD=w.kamoku_CD AND m.hojo_CD=w.hojo_CD",
                   {unit});
        store.exec("UPDATE " + kamoku2 + " AS w SET " + addInto(kMergedFundFigures) + " FROM " +
                       table(Db::AAA, "Mkamoku2") +
                       " AS m WHERE m.B_ID=? AND m.FlgC IS w.FlgC AND m.code=w.code AND m.code<>'' AND "
                       "m.code<>'*****'",
                   {unit});
        fillByUnitFundColumns(store, n, c.unit, elimination);
    }
    // Internal-transaction accounts carry no budget and no balance in the total.
    store.exec("UPDATE " + kamoku + " SET " + setNull(kMergedAccountFigures) + " WHERE FlgG=30");
    store.exec("UPDATE " + kamoku2 + " SET " + setNull(kMergedFundFigures) + " WHERE FlgG=30");
    tx.commit();
}

// --- Merge of vouchers --------------------------------------------------------------------------

ConsolidationResult mergeVouchers(Store& store, const TotalColumns& columns) {
    ConsolidationResult result;
    result.columns = columns;
    // Marked lines are not reversed here; eliminateFlaggedLines does that on its own. The columns
    // argument is only copied into the result.
    auto counts = core::buildTotalVoucherCopy(store, /*eliminateMarked=*/false);
    result.unitLines = counts.unitLines;
    result.commonLines = counts.commonLines;
    result.eliminationLines = counts.reversalLines;
    return result;
}

std::optional<std::string> totalProcessingRefusal(Store& store, const core::Session& session) {
    const TotalColumns columns = loadTotalColumns(store);
    // Both cases give the same message.
    if (session.currentUnit != 0 || !columns.anyIncluded())
        return std::string(core::kMsgNeedsUnit);
    // An internal-transaction line with unequal sides would be reversed as a whole and leave unit 0
    // out of balance by the difference: the lines the total takes (common lines and those of the
    // listed units) must all be equal first.
    std::set<int> taken{0};
    // 0 stands for the common lines; subtotal columns count as taken, the elimination column does
    // not.
    for (const auto& c : columns.columns)
        if (c.unit != kEliminationUnitCode)
            taken.insert(c.unit);
    std::vector<vouchers::LinePlace> unequal;
    for (const auto& place : vouchers::unequalInternalLines(store))
        if (taken.count(place.unit) && place.number < kEliminationBand)
            unequal.push_back(place);
    if (unequal.empty())
        return std::nullopt;
    std::string text = std::string(vouchers::kMsgInternalUnequal) +
                       "。\n次の行の借方と貸方の金額が違いますので、合計処理を行いません。";
    // With thirteen unequal lines, ten are named and then "ほかに 3 行" follows.
    constexpr std::size_t kNamed = 10;
    for (std::size_t i = 0; i < unequal.size() && i < kNamed; ++i)
        text += "\n伝票番号【" + std::to_string(unequal[i].number) + "】の番号【" + std::to_string(unequal[i].subNo) + "】";
    if (unequal.size() > kNamed)
        text += "\nほかに " + std::to_string(unequal.size() - kNamed) + " 行";
    return text;
}

ConsolidationResult runTotalProcessing(Store& store, core::Session& session) {
    // Cleared first, so a refusal or an exception in the merge leaves it false.
    session.totalDone = false;
    if (auto refusal = totalProcessingRefusal(store, session))
        throw Refusal(*refusal);
    ConsolidationResult result;
    result.columns = loadTotalColumns(store);
    mergeUnitMasters(store, result.columns);
    // The computation of unit 0 reads the merged lines from the data path; the voucher working copy
    // is written only for the screens that list lines (buildVoucherWorkingCopy).
    session.totalDone = true;
    return result;
}

// Only units of kind 1 are named, joined by 、; subtotal columns are left out.
std::string totalProcessingSummary(const ConsolidationResult& result, const std::string& totalName) {
    std::string units;
    for (const auto& c : result.columns.columns)
        if (c.kind == 1 && c.unit != kEliminationUnitCode)
            units += (units.empty() ? "" : "、") + c.name;
    return "「" + totalName + "」の合計処理が終了しました。\n合計した会計：" + units;
}

std::int64_t eliminateFlaggedLines(Store& store, const TotalColumns& columns, bool eliminate) {
    std::string work = table(Db::WWW, "denpyou1");
    std::int64_t elimination = columns.eliminationColumn();
    Transaction tx(store);
    // Earlier reversals are deleted first, so repeated runs do not stack them.
    store.exec("DELETE FROM " + work + " WHERE SNo>=?", {kFlagEliminationBand});
    if (!eliminate) {
        tx.commit();
        return 0;
    }
    // Copies each FlgW 1 line with its SNo shifted by kFlagEliminationBand, both amounts negated
    // and FlgT set to the elimination column, e.g. SNo 5 with Lkingaku 1000 becomes SNo 5 plus the
    // band with -1000. Lines already in the elimination column, and lines below kEliminationBand
    // whose reversal already sits at SNo plus kEliminationBand with the same Sub_No, are skipped.
    store.exec("INSERT INTO " + work + " (" + kLineFields +
                   ") SELECT SNo + ?1, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, -Lkingaku, -Rkingaku, tekiyou1, "
                   "tekiyou2, LflgS, RflgS, ?2, FlgU, FlgV, FlgW FROM " +
                   work + " AS d WHERE FlgW=1 AND FlgT<>?2 AND NOT EXISTS (SELECT 1 FROM " + work +
                   " AS e WHERE e.FlgT=?2 AND e.Sub_No=d.Sub_No AND e.SNo=d.SNo + ?3 AND d.SNo<?3)",
               {kFlagEliminationBand, elimination, kEliminationBand});
    // The row count the store reports for the INSERT is the number of reversals added.
    auto added = store.changes();
    tx.commit();
    return added;
}

// --- Journal printing of unit 0 ------------------------------------------------------------------

std::vector<JournalUnitRow> journalUnitRows(Store& store) {
    std::vector<JournalUnitRow> rows;
    // Row 0 and subtotal units are left out; a NULL F1 is read as 0, so such units are listed.
    for (const auto& r : store.query("SELECT code, Bumonmei, F1 FROM " + table(Db::AAA, "BUMON") +
                                     " WHERE code<>0 AND ifnull(F1, 0) NOT IN (2, 3) ORDER BY code"))
        rows.push_back({static_cast<int>(r.getInt("code")), r.getText("Bumonmei"), optInt(r["F1"])});
    return rows;
}

void saveJournalUnitRows(Store& store, core::Session& session, const std::vector<JournalUnitRow>& rows,
                         bool includeCommonLines) {
    // The flag is kept in the session even for a view-only login, which stores nothing else.
    session.includeCommonLines = includeCommonLines;
    if (session.viewOnly)
        return;
    Transaction tx(store);
    auto update = store.prepare("UPDATE " + table(Db::AAA, "BUMON") + " SET F1=? WHERE code=?");
    for (const auto& r : rows) {
        update.reset();
        // Only F1 is written, NULL when the choice is empty; names are left untouched.
        update.bindAll({r.choice ? Value{std::int64_t(*r.choice)} : Value{}, std::int64_t(r.code)});
        update.step();
    }
    tx.commit();
}

} // namespace koeki::compute
