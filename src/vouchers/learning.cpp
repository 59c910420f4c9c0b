/*
 * Keeps three ranked learning lists in the work database (Db::WWW): recent debit accounts in
 * WKTBL0, credit accounts per debit account in WKTBL1, and descriptions per (debit, credit) pair
 * in TEKIYOU. To learn a value, its existing row is set to rank 0, or a new row is inserted at
 * rank 0. Then renumber rewrites the ranks of that group to 1…n in rank order, so the value just
 * used comes first. The forget and delete calls remove one rank and renumber to close the gap.
 * Each writing function runs in its own Transaction. rebuildLearning reads all voucher lines from
 * Db::AAA first, then empties and refills the three tables in one transaction.
 */
#include "vouchers/learning.h"

#include "util/cp932.h"
#include "util/errors.h"
#include "util/text.h"

#include <map>
#include <set>

namespace koeki::vouchers {

using store::Db;
using store::Store;
using store::Transaction;
using store::Value;

namespace {

// Names a table in the work database, where the three lists and the kamoku copy read by nameOf are
// stored.
std::string w(const char* t) {
    return Store::qualified(Db::WWW, t);
}

// Ranks 1 … n in the present rank order, for the rows matching `where`.
void renumber(Store& store, const char* table, const char* rank, const std::string& where,
              const std::vector<Value>& params) {
    std::string cond = where.empty() ? "" : " WHERE " + where;
    // Dropped first so that a ranks table left over from an earlier call cannot make the CREATE
    // fail.
    store.exec("DROP TABLE IF EXISTS temp.ranks");
    // Ranks are rebuilt with row_number over the current rank order, so ranks 0, 1, 2, 4 become 1,
    // 2, 3, 4, and a row just set to 0 lands at 1. The where text carries its own ? placeholders,
    // and params binds them in this CREATE statement.
    store.exec("CREATE TEMP TABLE ranks AS SELECT rowid AS rid, row_number() OVER (ORDER BY " + std::string(rank) +
                   ") AS rn FROM " + w(table) + cond,
               params);
    // The new ranks are first written negated and only then turned positive. While the first
    // UPDATE runs, no row takes a positive rank that another row still holds. The flip touches
    // every negative rank in the whole table, so ranks must never be stored negative elsewhere.
    store.exec("UPDATE " + w(table) + " SET " + rank + " = -(SELECT rn FROM temp.ranks WHERE rid = " + w(table) +
               ".rowid) WHERE rowid IN (SELECT rid FROM temp.ranks)");
    store.exec("UPDATE " + w(table) + " SET " + rank + " = -" + rank + " WHERE " + rank + " < 0");
    store.exec("DROP TABLE temp.ranks");
}

std::string nameOf(Store& store, const std::string& code) {
    // Looks the name up in the work database's kamoku. A missing account gives an empty name, and
    // blanks are stripped from a found name.
    auto r = store.queryOne("SELECT \"科目名\" FROM " + w("kamoku") + " WHERE code=?", {code});
    return r ? util::removeBlanks(r->getText("科目名")) : "";
}

// The query must select RenNo, 摘要名 and BMNFlg under exactly those names, because the row is read
// by name.
std::vector<DictionaryEntry> entries(Store& store, const std::string& sql, const std::vector<Value>& params) {
    std::vector<DictionaryEntry> out;
    for (const auto& r : store.query(sql, params))
        out.push_back({static_cast<int>(r.getInt("RenNo")), r.getText("摘要名"), r.getText("BMNFlg")});
    return out;
}

} // namespace

std::string learntDescription(const std::string& description) {
    // The text is cut in bytes up to the end of the full-width slash, then limited to width 30 by
    // util::cutToCp932Width. Text without a slash is only width-limited.
    auto slash = description.find("／");
    std::string t = slash == std::string::npos ? description : description.substr(0, slash + std::string("／").size());
    return util::cutToCp932Width(t, 30);
}

void learnDebit(Store& store, const std::string& code) {
    Transaction tx(store);
    // The first rank holding this code is moved to 0. The UPDATE matches on rank alone, because
    // ranks are unique in WKTBL0 after each renumber.
    auto found = store.queryOne("SELECT renNo FROM " + w("WKTBL0") + " WHERE code1=? ORDER BY renNo LIMIT 1", {code});
    if (found) {
        store.exec("UPDATE " + w("WKTBL0") + " SET renNo=0 WHERE renNo=?", {found->at(0)});
    } else {
        // With more than 20 rows, the last-ranked row is dropped before the insert, so the list
        // stays at 21 at most: 21 rows go to 20 and back to 21, and 20 rows become 21.
        if (store.rowCount(Db::WWW, "WKTBL0") > 20)
            store.exec("DELETE FROM " + w("WKTBL0") + " WHERE renNo=(SELECT max(renNo) FROM " + w("WKTBL0") + ")");
        store.exec("INSERT INTO " + w("WKTBL0") + " (renNo, code1) VALUES (0, ?)", {code});
    }
    renumber(store, "WKTBL0", "renNo", "", {});
    tx.commit();
}

void learnCredit(Store& store, const std::string& debitCode, const std::string& creditCode) {
    Transaction tx(store);
    auto found =
        store.queryOne("SELECT renNo FROM " + w("WKTBL1") + " WHERE code1=? AND code2=? ORDER BY renNo LIMIT 1",
                       {debitCode, creditCode});
    if (found)
        store.exec("UPDATE " + w("WKTBL1") + " SET renNo=0 WHERE code1=? AND renNo=?", {debitCode, found->at(0)});
    else
        store.exec("INSERT INTO " + w("WKTBL1") + " (code1, renNo, code2) VALUES (?, 0, ?)", {debitCode, creditCode});
    // Only this debit account's own credit list is renumbered.
    renumber(store, "WKTBL1", "renNo", "code1=?", {debitCode});
    tx.commit();
}

std::vector<LearntAccount> debitBox(Store& store) {
    std::vector<LearntAccount> out;
    for (const auto& r : store.query("SELECT renNo, code1 FROM " + w("WKTBL0") + " ORDER BY renNo"))
        out.push_back({static_cast<int>(r.getInt("renNo")), r.getText("code1"), nameOf(store, r.getText("code1"))});
    return out;
}

std::vector<LearntAccount> creditBox(Store& store, const std::string& debitCode) {
    std::vector<LearntAccount> out;
    for (const auto& r :
         store.query("SELECT renNo, code2 FROM " + w("WKTBL1") + " WHERE code1=? ORDER BY renNo", {debitCode}))
        out.push_back({static_cast<int>(r.getInt("renNo")), r.getText("code2"), nameOf(store, r.getText("code2"))});
    return out;
}

void forgetDebit(Store& store, int rank) {
    Transaction tx(store);
    // A rank that is not present deletes nothing, and the renumber then leaves the order as it
    // was.
    store.exec("DELETE FROM " + w("WKTBL0") + " WHERE renNo=?", {std::int64_t(rank)});
    renumber(store, "WKTBL0", "renNo", "", {});
    tx.commit();
}

void forgetCredit(Store& store, const std::string& debitCode, int rank) {
    Transaction tx(store);
    store.exec("DELETE FROM " + w("WKTBL1") + " WHERE code1=? AND renNo=?", {debitCode, std::int64_t(rank)});
    renumber(store, "WKTBL1", "renNo", "code1=?", {debitCode});
    tx.commit();
}

int dictionaryScope(Store& store) {
    // Only one headM row is read. A missing row, or any PM15 other than 1, gives scope 0.
    auto r = store.queryOne("SELECT PM15 FROM " + Store::qualified(Db::HM, "headM") + " LIMIT 1");
    return r && r->getInt("PM15") == 1 ? 1 : 0;
}

std::vector<DictionaryEntry> dictionaryEntries(Store& store, const std::string& debitCode,
                                               const std::string& creditCode, int scope, const std::string& unitText) {
    std::string sql = "SELECT RenNo, \"摘要名\", BMNFlg FROM " + w("TEKIYOU") + " WHERE code1=? AND code2=?";
    std::vector<Value> params{debitCode, creditCode};
    if (scope == 1) {
        sql += " AND BMNFlg=?";
        // std::atoi turns non-numeric unit text into 0, so such a filter matches BMNFlg 0.
        params.push_back(Value{std::int64_t(std::atoi(unitText.c_str()))});
    }
    return entries(store, sql + " ORDER BY RenNo", params);
}

std::vector<DictionaryEntry> searchDictionary(Store& store, const std::string& debitCode, const std::string& creditCode,
                                              int scope, const std::string& unitText, const std::string& text) {
    std::string sql = "SELECT RenNo, \"摘要名\", BMNFlg FROM " + w("TEKIYOU") +
                      " WHERE code1=? AND code2=? AND instr(\"摘要名\", ?) > 0";
    std::vector<Value> params{debitCode, creditCode, text};
    if (scope == 1) {
        sql += " AND BMNFlg=?";
        params.push_back(Value{std::int64_t(std::atoi(unitText.c_str()))});
    }
    return entries(store, sql + " ORDER BY RenNo", params);
}

std::string useDictionaryEntry(Store& store, const std::string& debitCode, const std::string& creditCode,
                               std::optional<int> rank, const std::string& text, const std::string& unitText) {
    // A pair with only one code empty is accepted. Only a pair with both codes empty is refused,
    // and that happens before any transaction starts.
    if (debitCode.empty() && creditCode.empty())
        throw Refusal(kMsgPressEnter);
    std::string description = learntDescription(text);
    Value unit{std::int64_t(std::atoi(unitText.c_str()))};
    Transaction tx(store);
    // With no rank, or with a rank the pair no longer holds, the description is inserted as a new
    // entry.
    bool exists = rank && store.queryOne("SELECT 1 FROM " + w("TEKIYOU") + " WHERE code1=? AND code2=? AND RenNo=?",
                                         {debitCode, creditCode, std::int64_t(*rank)});
    // An existing entry keeps its BMNFlg unless that is NULL, in which case the given unit fills
    // it.
    if (exists)
        store.exec("UPDATE " + w("TEKIYOU") +
                       " SET RenNo=0, \"摘要名\"=?, BMNFlg=ifnull(BMNFlg, ?) WHERE code1=? AND "
                       "code2=? AND RenNo=?",
                   {description, unit, debitCode, creditCode, std::int64_t(*rank)});
    else
        store.exec("INSERT INTO " + w("TEKIYOU") + " (code1, code2, RenNo, \"摘要名\", BMNFlg) VALUES (?, ?, 0, ?, ?)",
                   {debitCode, creditCode, description, unit});
    // Renumbering after the rank-0 write brings this entry to rank 1 and moves every entry that
    // ranked above its old rank down by one.
    renumber(store, "TEKIYOU", "RenNo", "code1=? AND code2=?", {debitCode, creditCode});
    tx.commit();
    // The returned text is the cut description that was stored, which may differ from text.
    return description;
}

void editDictionaryEntry(Store& store, const std::string& debitCode, const std::string& creditCode, int rank,
                         const std::string& text, const std::string& unitText) {
    if (debitCode.empty() && creditCode.empty())
        throw Refusal(kMsgPressEnter);
    std::string description = learntDescription(text);
    Transaction tx(store);
    // The entry keeps the given rank and no renumber follows. An entry inserted at rank 7 next to
    // ranks 1–3 keeps rank 7 until a later use or delete renumbers the pair. An existing entry's
    // BMNFlg is left unchanged.
    if (store.queryOne("SELECT 1 FROM " + w("TEKIYOU") + " WHERE code1=? AND code2=? AND RenNo=?",
                       {debitCode, creditCode, std::int64_t(rank)}))
        store.exec("UPDATE " + w("TEKIYOU") + " SET \"摘要名\"=? WHERE code1=? AND code2=? AND RenNo=?",
                   {description, debitCode, creditCode, std::int64_t(rank)});
    else
        store.exec("INSERT INTO " + w("TEKIYOU") + " (code1, code2, RenNo, \"摘要名\", BMNFlg) VALUES (?, ?, ?, ?, ?)",
                   {debitCode, creditCode, std::int64_t(rank), description, std::int64_t(std::atoi(unitText.c_str()))});
    tx.commit();
}

void deleteDictionaryEntry(Store& store, const std::string& debitCode, const std::string& creditCode, int rank) {
    Transaction tx(store);
    store.exec("DELETE FROM " + w("TEKIYOU") + " WHERE code1=? AND code2=? AND RenNo=?",
               {debitCode, creditCode, std::int64_t(rank)});
    // Renumbering closes the gap: deleting rank 2 from 1, 2, 3 leaves 1, 2.
    renumber(store, "TEKIYOU", "RenNo", "code1=? AND code2=?", {debitCode, creditCode});
    tx.commit();
}

void rebuildLearning(Store& store) {
    // Built in memory in first-use order, then written at once.
    std::vector<std::string> debits;
    // Each set sits beside a list or map, so a repeated code, pair or description is skipped while
    // the lists keep their order of first appearance.
    std::set<std::string> debitSet;
    std::map<std::string, std::vector<std::string>> credits;
    std::set<std::pair<std::string, std::string>> creditSet;
    std::map<std::pair<std::string, std::string>, std::vector<std::pair<std::string, std::int64_t>>> dictionary;
    std::set<std::tuple<std::string, std::string, std::string>> dictionarySet;

    // The voucher lines are read in voucher-number, then line-number order before any write, so
    // first-use order follows that order.
    auto st = store.prepare("SELECT Lcode, Rcode, tekiyou1, FlgT FROM " + Store::qualified(Db::AAA, "denpyou1") +
                            " ORDER BY SNo, Sub_No");
    while (st.step()) {
        std::string d = store::asText(st.value(0)), c = store::asText(st.value(1));
        std::string t = learntDescription(store::asText(st.value(2)));
        std::int64_t u = store::asInt(st.value(3));
        // Up to 41 debit codes are kept. Once 41 are held, each newly seen code replaces the one
        // added last, so the first 40 codes seen stay.
        if (!d.empty() && debitSet.insert(d).second) {
            if (debits.size() > 40) {
                debitSet.erase(debits.back());
                debits.pop_back();
                debitSet.insert(d);
            }
            debits.push_back(d);
        }
        // A credit is learnt only with a non-empty debit code, and each debit's credit list keeps
        // first-use order.
        if (!d.empty() && !c.empty() && creditSet.insert({d, c}).second)
            credits[d].push_back(c);
        // Descriptions are compared after cutting, so two texts that cut to the same value count
        // once, with the FlgT of the first line. A line with only one code still adds to its
        // pair's dictionary.
        if ((!d.empty() || !c.empty()) && !t.empty() && dictionarySet.insert({d, c, t}).second)
            dictionary[{d, c}].push_back({t, u});
    }

    // Emptying and refilling happen in one transaction, so the old lists are replaced only when
    // the full new set commits.
    Transaction tx(store);
    for (const char* t : {"WKTBL0", "WKTBL1", "TEKIYOU"})
        store.emptyTable(Db::WWW, t);
    auto i0 = store.prepare("INSERT INTO " + w("WKTBL0") + " (renNo, code1) VALUES (?, ?)");
    for (std::size_t i = 0; i < debits.size(); ++i) {
        i0.reset();
        i0.bindAll({std::int64_t(i + 1), debits[i]});
        i0.step();
    }
    auto i1 = store.prepare("INSERT INTO " + w("WKTBL1") + " (code1, renNo, code2) VALUES (?, ?, ?)");
    // Ranks come from each vector's order, starting at 1. The std::map key order only decides the
    // order in which rows are inserted.
    for (const auto& [d, list] : credits)
        for (std::size_t i = 0; i < list.size(); ++i) {
            i1.reset();
            i1.bindAll({d, std::int64_t(i + 1), list[i]});
            i1.step();
        }
    auto i2 = store.prepare("INSERT INTO " + w("TEKIYOU") +
                            " (code1, code2, RenNo, \"摘要名\", BMNFlg) VALUES (?, ?, ?, ?, ?)");
    for (const auto& [pair, list] : dictionary)
        for (std::size_t i = 0; i < list.size(); ++i) {
            i2.reset();
            i2.bindAll({pair.first, pair.second, std::int64_t(i + 1), list[i].first, list[i].second});
            i2.step();
        }
    tx.commit();
}

} // namespace koeki::vouchers
