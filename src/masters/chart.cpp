/*
 * Reads and writes the chart of accounts in the database attached as AAA: accounts in kamoku, fund
 * lines in kamoku2 and sub-accounts in hojokamoku. The readers build Account, FundLine and
 * SubAccount values from rows. An empty flag column stays an empty optional and is written back as
 * NULL. Each save function checks a row and returns a message when it refuses it. Otherwise it
 * updates the row found under its original key, or inserts a new one. Changing an account's code
 * moves its dependent rows, unit rows and voucher lines to the new code and records the changed
 * vouchers in the voucher history; the remaining predicates judge an account by its flags alone.
 */
#include "masters/chart.h"

#include "masters/activity_lines.h"
#include "masters/deduction_kinds.h"
#include "store/schema.h"
#include "util/cp932.h"
#include "util/text.h"
#include "vouchers/history.h"

#include <algorithm>
#include <set>

namespace koeki::masters {

using store::Db;
using store::Record;
using store::Store;
using store::Transaction;
using store::Value;

namespace {

// Column list shared by SELECT and INSERT statements. Its order matches Flags::names and the order
// flagValues produces, so positional placeholders line up with the bound values.
const std::string kFlagColumns = "FlgA, FlgB, FlgC, FlgD, FlgE, FlgF, FlgG, FlgH";

// A NULL column leaves its slot empty rather than 0, because an empty flag means something apart
// from 0. The record must carry all eight flag columns by name.
Flags readFlags(const Record& r) {
    Flags f;
    auto slots = f.all();
    for (int i = 0; i < 8; ++i) {
        const Value& v = r[Flags::names[i]];
        if (!store::isNull(v))
            *slots[i] = static_cast<int>(store::asInt(v));
    }
    return f;
}

// Emits the eight flags in FlgA … FlgH order, with an empty flag as a NULL value, ready to bind
// after the code and name.
std::vector<Value> flagValues(const Flags& f) {
    std::vector<Value> out;
    for (auto* v : f.all())
        out.push_back(*v ? Value{std::int64_t(**v)} : Value{});
    return out;
}

// Keeps NULL apart from 0 for FlgI, FlgK and the deduction field.
std::optional<int> optionalInt(const Record& r, const char* field) {
    return r.isNull(field) ? std::nullopt : std::optional<int>(static_cast<int>(r.getInt(field)));
}

Value optionalValue(const std::optional<int>& v) {
    return v ? Value{std::int64_t(*v)} : Value{};
}

// Reads the columns that accounts() and account() select. This includes the deduction field, which
// markColumn supplies even where kamoku lacks it.
Account readAccount(const Record& r) {
    return {r.getText("code"), r.getText("科目名"), readFlags(r), optionalInt(r, "FlgI"), optionalInt(r, "FlgK"),
            optionalInt(r, store::schema::kDeductionField)};
}

// The 控除対象区分 of a data path's chart; a template folder has no such field and reads it empty.
std::string markColumn(Store& store) {
    // Where the column is missing, NULL is selected under the same name. readAccount then reads it
    // the same way, and the deduction comes back empty.
    const std::string q = Store::quoteIdent(store::schema::kDeductionField);
    return store.hasField(Db::AAA, "kamoku", store::schema::kDeductionField) ? ", " + q : ", NULL AS " + q;
}

// An empty SNo stays an empty optional; saveFundLine refuses such a row.
FundLine readFundLine(const Record& r) {
    FundLine f;
    if (!r.isNull("SNo"))
        f.sno = static_cast<int>(r.getInt("SNo"));
    f.code = r.getText("code");
    f.name = r.getText("科目名");
    f.flags = readFlags(r);
    return f;
}

std::string kamoku() {
    return Store::qualified(Db::AAA, "kamoku");
}
std::string kamoku2() {
    return Store::qualified(Db::AAA, "kamoku2");
}
std::string hojokamoku() {
    return Store::qualified(Db::AAA, "hojokamoku");
}

bool exists(Store& store, const std::string& sql, const std::vector<Value>& params) {
    return store.queryOne(sql, params).has_value();
}

// A new code for an account takes its sub-accounts, its fund lines (linked by the same code), the
// units' rows (opening balances, budgets, per-unit sub-account names) and the voucher lines along, as
// the code renumbering does, so nothing stays behind on the old code. Unit rows and sub-accounts left
// on the new code by an account deleted earlier are stale: they give way.
void carryAccountCode(Store& store, const std::string& from, const std::string& to) {
    // Order matters here. Stale rows on the new code are cleared before the old code's rows move,
    // so the two never merge under one code. kamoku2 lines are recoded without such a clearing.
    store.exec("DELETE FROM " + hojokamoku() + " WHERE kamoku_CD=?", {to});
    store.exec("UPDATE " + hojokamoku() + " SET kamoku_CD=? WHERE kamoku_CD=?", {to, from});
    store.exec("UPDATE " + kamoku2() + " SET code=? WHERE code=?", {to, from});
    if (store.tableExists(Db::AAA, "Mkamoku2"))
        store.exec("UPDATE " + Store::qualified(Db::AAA, "Mkamoku2") + " SET code=? WHERE code=?", {to, from});
    // A template folder has neither unit rows nor vouchers.
    if (store.tableExists(Db::AAA, "Mkamoku")) {
        store.exec("DELETE FROM " + Store::qualified(Db::AAA, "Mkamoku") + " WHERE code=?", {to});
        store.exec("UPDATE " + Store::qualified(Db::AAA, "Mkamoku") + " SET code=? WHERE code=?", {to, from});
    }
    if (store.tableExists(Db::AAA, "Mhojokamoku")) {
        store.exec("DELETE FROM " + Store::qualified(Db::AAA, "Mhojokamoku") + " WHERE kamoku_CD=?", {to});
        store.exec("UPDATE " + Store::qualified(Db::AAA, "Mhojokamoku") + " SET kamoku_CD=? WHERE kamoku_CD=?",
                   {to, from});
    }
    // Voucher lines are rewritten in a transaction with a history writer. The vouchers using the
    // old code on either side are snapshotted before both updates, and their changes are recorded
    // afterwards. For example, if lines of vouchers 4 and 9 carry the old code as Lcode or Rcode,
    // only those two numbers are snapshotted.
    if (store.tableExists(Db::AAA, "denpyou1")) {
        std::string d = Store::qualified(Db::AAA, "denpyou1");
        Transaction tx(store);
        vouchers::HistoryWriter history(tx, "勘定科目：科目コードの変更");
        std::set<int> numbers;
        for (const auto& r : store.query("SELECT DISTINCT SNo FROM " + d + " WHERE Lcode=? OR Rcode=?", {from, from}))
            numbers.insert(static_cast<int>(store::asInt(r.at(0))));
        history.snapshot(numbers);
        store.exec("UPDATE " + d + " SET Lcode=? WHERE Lcode=?", {to, from});
        store.exec("UPDATE " + d + " SET Rcode=? WHERE Rcode=?", {to, from});
        history.recordChanges();
        tx.commit();
    }
}

} // namespace

// Selects the same column list as account(), in code order, so each row reads through readAccount.
std::vector<Account> accounts(Store& store) {
    std::vector<Account> out;
    for (const auto& r :
         store.query("SELECT code, \"科目名\", " + kFlagColumns + ", FlgI, FlgK" + markColumn(store) + " FROM " +
                     kamoku() + " ORDER BY code"))
        out.push_back(readAccount(r));
    return out;
}

std::optional<Account> account(Store& store, const std::string& code) {
    auto r = store.queryOne("SELECT code, \"科目名\", " + kFlagColumns + ", FlgI, FlgK" + markColumn(store) + " FROM " +
                                kamoku() + " WHERE code=?",
                            {code});
    if (!r)
        return std::nullopt;
    return readAccount(*r);
}

std::vector<FundLine> fundLines(Store& store) {
    std::vector<FundLine> out;
    for (const auto& r :
         store.query("SELECT SNo, code, \"科目名\", " + kFlagColumns + " FROM " + kamoku2() + " ORDER BY SNo"))
        out.push_back(readFundLine(r));
    return out;
}

std::vector<SubAccount> subAccounts(Store& store, const std::string& accountCode) {
    std::vector<SubAccount> out;
    for (const auto& r : store.query("SELECT kamoku_CD, hojo_CD, \"補助科目名\" FROM " + hojokamoku() +
                                         " WHERE kamoku_CD=? ORDER BY hojo_CD",
                                     {accountCode}))
        out.push_back({r.getText("kamoku_CD"), r.getText("hojo_CD"), r.getText("補助科目名")});
    return out;
}

// A row with both flags empty needs no check. When FlgB or FlgA is empty it is passed as 0 or 9,
// so takesActivityFlags judges the row by those values. A set fund source must have a name, and a
// set line must be a known activity line.
std::optional<std::string> activityFlagsRefusal(const Account& a) {
    if (!a.fundSource && !a.activityLine)
        return std::nullopt;
    if (!takesActivityFlags(a.flags.b.value_or(0), a.flags.a.value_or(9)))
        return std::string(kMsgActivityFlagsNotHere);
    if (a.fundSource && !fundSourceName(*a.fundSource))
        return std::string(kMsgBadFundSource);
    if (a.activityLine && !isActivityLine(*a.activityLine))
        return std::string(kMsgBadActivityLine);
    return std::nullopt;
}

// Takes the accounts by value so it can sort its own copy by code. The stable sort keeps rows with
// equal codes in their given order. Empty flags become level 9 and sheet, nature and role 0 before
// resolution. Only codes returned by resolveActivityFlags appear in the map, and a repeated code
// keeps the last result.
std::map<std::string, ResolvedActivityFlags> activityDefaults(std::vector<Account> accounts) {
    std::stable_sort(accounts.begin(), accounts.end(), [](const Account& x, const Account& y) { return x.code < y.code; });
    std::vector<ActivityChartRow> chart;
    chart.reserve(accounts.size());
    for (const auto& a : accounts) {
        ActivityChartRow c;
        c.code = a.code;
        c.level = a.flags.a.value_or(9);
        c.sheet = a.flags.b.value_or(0);
        c.nature = a.flags.c.value_or(0);
        c.role = a.flags.g.value_or(0);
        chart.push_back(std::move(c));
    }
    std::map<std::string, ResolvedActivityFlags> out;
    for (auto& r : resolveActivityFlags(chart))
        out[r.code] = r;
    return out;
}

std::optional<std::string> saveAccount(Store& store, const Account& a, const std::string& originalCode) {
    // The byte length and the CP932 width must both be five, so a code whose width and byte length
    // disagree is refused.
    if (util::cp932Width(a.code) != 5 || a.code.size() != 5)
        return std::string(kMsgBadAccountCode);
    // Only a changed or new code is checked for a duplicate, so re-saving a row under its own code
    // passes. A new row has an empty originalCode, so any existing row with the code refuses it.
    if (a.code != originalCode && exists(store, "SELECT 1 FROM " + kamoku() + " WHERE code=?", {a.code}))
        return std::string(kMsgDuplicateAccountCode);
    std::optional<Account> stored;
    // stored stays empty for a new row, and also when the original code is no longer in kamoku; in
    // both cases the row is inserted below.
    if (!originalCode.empty())
        stored = account(store, originalCode);
    if (!stored || stored->fundSource != a.fundSource || stored->activityLine != a.activityLine)
        if (auto refusal = activityFlagsRefusal(a))
            return refusal;
    // The deduction is checked and written only when kamoku has the field, which a template folder
    // lacks. The check runs for a new row or a changed value, with empty flags passed as -1.
    const bool marks = store.hasField(Db::AAA, "kamoku", store::schema::kDeductionField);
    if (marks && (!stored || stored->deduction != a.deduction))
        if (auto refusal = deductionKindRefusal(a.flags.a.value_or(-1), a.flags.b.value_or(-1), a.flags.c.value_or(-1),
                                                a.flags.g.value_or(-1), a.deduction))
            return refusal;
    // Values are bound in the column order of both statements below: code, name cut to width 40,
    // FlgA … FlgH, FlgI, FlgK. The UPDATE also binds the original code for its WHERE.
    std::vector<Value> values{a.code, util::cutToCp932Width(a.name, 40)};
    for (auto& v : flagValues(a.flags))
        values.push_back(v);
    values.push_back(optionalValue(a.fundSource));
    values.push_back(optionalValue(a.activityLine));
    Transaction tx(store);
    if (stored) {
        values.push_back(originalCode);
        // The row is found under its original code and takes the new code in the same statement.
        // Dependents move only afterwards, inside the same transaction.
        store.exec("UPDATE " + kamoku() +
                       " SET code=?, \"科目名\"=?, FlgA=?, FlgB=?, FlgC=?, FlgD=?, FlgE=?, FlgF=?, FlgG=?, FlgH=?, "
                       "FlgI=?, FlgK=? WHERE code=?",
                   values);
        if (a.code != originalCode)
            carryAccountCode(store, originalCode, a.code);
    } else {
        store.exec("INSERT INTO " + kamoku() + " (code, \"科目名\", " + kFlagColumns +
                       ", FlgI, FlgK) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
                   values);
    }
    // Written under the new code, after the row exists under it, whether it was updated or
    // inserted.
    if (marks)
        store.exec("UPDATE " + kamoku() + " SET " + Store::quoteIdent(store::schema::kDeductionField) + "=? WHERE code=?",
                   {optionalValue(a.deduction), a.code});
    tx.commit();
    return std::nullopt;
}

// Deletes only the kamoku row. The sub-accounts and fund lines under the code stay; unit rows go
// when the chart is next propagated.
void deleteAccount(Store& store, const std::string& code) {
    store.exec("DELETE FROM " + kamoku() + " WHERE code=?", {code});
}

std::optional<std::string> saveFundLine(Store& store, const FundLine& f, std::optional<int> originalSno) {
    // A row without a sequence number is refused before anything else, because SNo is its key.
    if (!f.sno)
        return std::string(kMsgNoSequence);
    // A new row has no originalSno, so the comparison always differs and any existing SNo refuses
    // it. An unchanged SNo skips the check.
    if (f.sno != originalSno && exists(store, "SELECT 1 FROM " + kamoku2() + " WHERE SNo=?", {std::int64_t(*f.sno)}))
        return std::string(kMsgDuplicateSequence);
    std::vector<Value> values{std::int64_t(*f.sno), util::cutToCp932Width(f.code, 5),
                              util::cutToCp932Width(f.name, 40)};
    for (auto& v : flagValues(f.flags))
        values.push_back(v);
    // The row is updated only if it still exists under its original SNo. Otherwise the values are
    // inserted as a new row, without the trailing key.
    if (originalSno && exists(store, "SELECT 1 FROM " + kamoku2() + " WHERE SNo=?", {std::int64_t(*originalSno)})) {
        values.push_back(std::int64_t(*originalSno));
        store.exec(
            "UPDATE " + kamoku2() +
                " SET SNo=?, code=?, \"科目名\"=?, FlgA=?, FlgB=?, FlgC=?, FlgD=?, FlgE=?, FlgF=?, FlgG=?, FlgH=? "
                "WHERE SNo=?",
            values);
    } else {
        store.exec("INSERT INTO " + kamoku2() + " (SNo, code, \"科目名\", " + kFlagColumns +
                       ") VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                   values);
    }
    return std::nullopt;
}

void deleteFundLine(Store& store, int sno) {
    store.exec("DELETE FROM " + kamoku2() + " WHERE SNo=?", {std::int64_t(sno)});
}

// Blanks around the code are trimmed first. The range check compares strings, so "000" is refused.
// The code must be exactly three characters of single width; for example " 12 " trims to "12" and
// fails on its length.
std::string validSubAccountCode(const std::string& typed) {
    std::string code = util::trimBlanks(typed);
    if (code.size() != 3 || util::cp932Width(code) != 3)
        return "";
    if (code < "001" || code > "999")
        return "";
    return code;
}

std::optional<std::string> saveSubAccount(Store& store, const SubAccount& s, const std::string& originalCode) {
    std::string code = validSubAccountCode(s.code);
    if (code.empty())
        return std::string(""); // an invalid code is cleared, nothing is stored
    if (code != originalCode &&
        exists(store, "SELECT 1 FROM " + hojokamoku() + " WHERE kamoku_CD=? AND hojo_CD=?", {s.accountCode, code}))
        return std::string(kMsgDuplicateSubAccount);
    // The name is cut to width 20, the same width setUnitSubAccountName uses for unit names.
    std::string name = util::cutToCp932Width(s.name, 20);
    // The update runs only while the original row still exists under the same account; otherwise a
    // new row is inserted. The account code itself never changes here.
    if (!originalCode.empty() && exists(store, "SELECT 1 FROM " + hojokamoku() + " WHERE kamoku_CD=? AND hojo_CD=?",
                                        {s.accountCode, originalCode}))
        store.exec("UPDATE " + hojokamoku() + " SET hojo_CD=?, \"補助科目名\"=? WHERE kamoku_CD=? AND hojo_CD=?",
                   {code, name, s.accountCode, originalCode});
    else
        store.exec("INSERT INTO " + hojokamoku() + " (kamoku_CD, hojo_CD, \"補助科目名\") VALUES (?,?,?)",
                   {s.accountCode, code, name});
    return std::nullopt;
}

void deleteSubAccount(Store& store, const std::string& accountCode, const std::string& code) {
    store.exec("DELETE FROM " + hojokamoku() + " WHERE kamoku_CD=? AND hojo_CD=?", {accountCode, code});
}

void markInternalTransactions(Store& store) {
    Transaction tx(store);
    // Both kamoku and kamoku2 are marked in one transaction. Only rows at level 0 with no role yet
    // are touched, so a role already set is kept and a second run changes nothing.
    for (const auto& table : {kamoku(), kamoku2()})
        store.exec("UPDATE " + table +
                   " SET FlgG=30 WHERE FlgA=0 AND FlgG IS NULL AND (instr(\"科目名\", 'からの繰入') > 0 OR "
                   "instr(\"科目名\", 'への繰出') > 0)");
    tx.commit();
}

std::optional<std::string> subAccountWindowRefusal(const Account& a) {
    // An empty FlgA counts as -1 and is refused like any nonzero level.
    if (a.flags.a.value_or(-1) != 0)
        return std::string(kMsgNotPostingAccount);
    // An empty FlgD compares unequal to 1, so it gives the empty text meaning nothing happens.
    if (a.flags.d != 1)
        return std::string();
    return std::nullopt;
}

bool subAccountPanelVisible(const Account& a, bool editingTemplate) {
    if (editingTemplate || a.flags.d != 1)
        return false;
    // An empty FlgG counts as 0, so the panel stays shown.
    int g = a.flags.g.value_or(0);
    return g != 11 && g != 920;
}

bool isPostable(const Account& a) {
    // An empty FlgA compares unequal to 0, so the account is not postable.
    if (a.flags.a != 0)
        return false;
    // An empty FlgG counts as 0 here, and an empty FlgH passes the next check.
    int g = a.flags.g.value_or(0);
    if (g == 110 || g == 112 || g == 119 || g == 120)
        return false;
    if (a.flags.h == 130)
        return false;
    // Roles 901 through 919 block posting only together with FlgB 1.
    if (a.flags.b == 1 && g >= 901 && g <= 919)
        return false;
    return true;
}

std::optional<FundLine> linkedFundLine(Store& store, int linkNumber) {
    // Numbers outside 21–50 return nothing without a query.
    if (linkNumber < 21 || linkNumber > 50)
        return std::nullopt;
    // SNo breaks ties between lines sharing FlgC and code, so the same line is chosen each time.
    auto r = store.queryOne("SELECT SNo, code, \"科目名\", " + kFlagColumns + " FROM " + kamoku2() +
                                " WHERE FlgH=? ORDER BY FlgC, code, SNo LIMIT 1",
                            {std::int64_t(linkNumber)});
    if (!r)
        return std::nullopt;
    return readFundLine(*r);
}

std::optional<int> findFundLine(Store& store, const std::string& code, std::optional<int> fromSno, bool forward) {
    std::string sql = "SELECT SNo FROM " + kamoku2() + " WHERE code=?";
    std::vector<Value> params{code};
    if (fromSno) {
        sql += forward ? " AND SNo>?" : " AND SNo<?";
        params.push_back(std::int64_t(*fromSno));
    }
    sql += forward ? " ORDER BY SNo LIMIT 1" : " ORDER BY SNo DESC LIMIT 1";
    auto r = store.queryOne(sql, params);
    if (!r)
        return std::nullopt;
    return static_cast<int>(store::asInt(r->at(0)));
}

} // namespace koeki::masters
