/*
 * Keeps each unit's opening balances (期首繰越) of balance-sheet accounts in Mkamoku and of their
 * sub-accounts in Mhojokamoku, and derives the total rows from the posting rows. Every writing
 * path stores the typed figures and then calls recomputeInside in the same transaction. These
 * paths are a single balance, a sub-account list, a CSV import and the unit-0 build.
 * recomputeInside reloads the rows, runs recomputeRows and writes every row's balance back.
 * recomputeRows works in memory: it first fills the link-sum rows, then runs three
 * compute::totalPass passes over TotalRow copies and copies the results back by index.
 */
#include "yearend/carry_forward.h"

#include "util/cp932.h"
#include "util/csv.h"
#include "util/errors.h"
#include "util/import_values.h"
#include "util/text.h"
#include "yearend/unit_total.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

namespace koeki::yearend {

using compute::Amount;
using compute::TotalRow;
using store::Db;
using store::Store;
using store::Transaction;
using util::Money;

namespace {

std::string q(const char* table) {
    return Store::qualified(Db::AAA, table);
}

// NULL becomes an empty optional, so an untyped balance stays distinct from a typed zero.
std::optional<int> intOf(const store::Record& r, const char* f) {
    if (r.isNull(f))
        return std::nullopt;
    return static_cast<int>(r.getInt(f));
}

Amount amountOf(const store::Record& r, const char* f) {
    if (r.isNull(f))
        return std::nullopt;
    return Money(r.getInt(f));
}

// The inverse of amountOf: an empty Amount is written as NULL.
store::Value valueOf(const Amount& a) {
    return a ? store::Value{a->yen()} : store::Value{};
}

// Groups the unit's sub-accounts by account code, ascending by sub code within each. An account
// without sub-account rows gets no entry, so find returns end() for it.
SubBalances loadSubBalances(Store& store, int unit) {
    SubBalances out;
    for (const auto& r : store.query("SELECT kamoku_CD, hojo_CD, \"期首繰越\" FROM " + q("Mhojokamoku") +
                                         " WHERE B_ID=? ORDER BY kamoku_CD, hojo_CD",
                                     {std::int64_t(unit)}))
        out[r.getText("kamoku_CD")].emplace_back(r.getText("hojo_CD"), amountOf(r, "期首繰越"));
    return out;
}

// Writes every row's balance, total rows included; a code with no Mkamoku row for the unit updates
// nothing.
void storeBalances(Transaction& tx, int unit, const std::vector<CarryForwardRow>& rows) {
    auto st = tx.store().prepare("UPDATE " + q("Mkamoku") + " SET \"期首繰越\"=? WHERE B_ID=? AND code=?");
    for (const auto& r : rows) {
        st.reset();
        st.bindAll({valueOf(r.balance), std::int64_t(unit), r.code});
        st.step();
    }
}

// Reads through the transaction's store, so it sees the updates made earlier in the same
// transaction; callers must do their writes before calling it.
std::vector<CarryForwardRow> recomputeInside(Transaction& tx, int unit) {
    auto rows = carryForwardRows(tx.store(), unit);
    recomputeRows(rows, loadSubBalances(tx.store(), unit));
    storeBalances(tx, unit, rows);
    return rows;
}

// An account's balance is the sum of its sub-accounts' balances (empty when all are empty).
void sumSubAccountsIntoAccount(Store& store, int unit, const std::string& account) {
    // The numbered parameters ?1 and ?2 are each used in both the subquery and the outer WHERE, so
    // two values fill four places. An account with no sub-account rows gets the NULL of an empty
    // sum.
    store.exec("UPDATE " + q("Mkamoku") + " SET \"期首繰越\"=(SELECT sum(\"期首繰越\") FROM " + q("Mhojokamoku") +
                   " WHERE B_ID=?1 AND kamoku_CD=?2) WHERE B_ID=?1 AND code=?2",
               {std::int64_t(unit), account});
}

} // namespace

bool CarryForwardRow::editable() const {
    // The rows of role 921 … 926 take the link sums of the sub-accounts: a typed figure would be lost.
    int role = g.value_or(0);
    // The level is compared as text. A FlgD of 0 was already emptied by carryForwardRows, so !d
    // means no sub-accounts. For example, level "0" with no FlgD, FlgE 3 and role 0 is editable,
    // but the same row with role 923 is not.
    return (level == "0" || level == "10") && !d && e != 10 && !(role >= 921 && role <= 926);
}

std::vector<CarryForwardRow> carryForwardRows(Store& store, int unit) {
    std::vector<CarryForwardRow> rows;
    // FlgA is cast to text, with '' for NULL, so every level test is a string comparison. Only
    // rows with FlgB=1 are read, ordered by FlgC and then by code.
    for (const auto& r : store.query("SELECT code, \"科目名\", ifnull(CAST(FlgA AS TEXT), '') AS level, FlgC, FlgD, "
                                     "FlgE, FlgG, \"期首繰越\", \"前残高\", \"差異\" FROM " +
                                         q("Mkamoku") + " WHERE B_ID=? AND FlgB=1 ORDER BY B_ID, FlgC, FlgB, code",
                                     {std::int64_t(unit)})) {
        CarryForwardRow row;
        row.code = r.getText("code");
        row.name = r.getText("科目名");
        row.level = r.getText("level");
        row.c = intOf(r, "FlgC");
        row.d = intOf(r, "FlgD");
        row.e = intOf(r, "FlgE");
        row.g = intOf(r, "FlgG");
        // An empty FlgD is "no sub-accounts"; 0 says the same.
        if (row.d == 0)
            row.d.reset();
        row.balance = amountOf(r, "期首繰越");
        row.previous = amountOf(r, "前残高");
        row.difference = amountOf(r, "差異");
        rows.push_back(std::move(row));
    }
    return rows;
}

void recomputeRows(std::vector<CarryForwardRow>& rows, const SubBalances& subs) {
    // 1. Link sums: the role-11 accounts' sub-accounts 921 … 926 feed the rows of role 921 … 926.
    std::map<int, Money> links;
    // Both steps run in a single loop. A row of role 921 … 926 reads links[g] at its own position,
    // so it only includes the role-11 accounts that come before it in the row order.
    for (auto& r : rows) {
        int g = r.g.value_or(0);
        if (g == 11) {
            auto it = subs.find(r.code);
            if (it != subs.end())
                for (const auto& [code, balance] : it->second) {
                    // Only a sub code that is exactly the decimal form of a number from 921 to 926
                    // counts; "0921" or "921a" fail the to_string comparison.
                    int n = std::atoi(code.c_str());
                    if (code == std::to_string(n) && n >= 921 && n <= 926)
                        links[n] += balance.value_or(Money());
                }
        }
        if (g >= 921 && g <= 926) {
            Money sum = links[g];
            // A zero sum is stored as empty rather than 0, like an untyped balance.
            r.balance = sum.isZero() ? Amount() : Amount(sum);
        }
    }

    std::vector<TotalRow> totals;
    totals.reserve(rows.size());
    for (const auto& r : rows)
        totals.push_back({r.level, r.c ? std::to_string(*r.c) : "", r.e.value_or(0), {r.balance}});
    std::vector<TotalRow*> ptrs;
    for (auto& t : totals)
        ptrs.push_back(&t);
    // level(l) makes a predicate matching one level text; never and always match no row and every
    // row.
    auto level = [](const char* l) { return [l](const TotalRow& r) { return r.level == l; }; };
    auto never = [](const TotalRow&) { return false; };
    auto always = [](const TotalRow&) { return true; };
    auto posting = level("0");

    // 2. Small-account totals: a small account's aggregating row comes before it, so go backwards;
    //    headings are emptied.
    compute::PassRules small{true, compute::SignRule::Plain, true, {}, {}};
    small.accumulators.push_back(
        {never, level("1"), level("1"), [](const TotalRow& r) { return r.level == "0" && r.smallMark == 1; }});
    small.accumulators.push_back({always, level("9"), never, never});
    compute::totalPass(ptrs, small);

    // 3. Middle (2) and major (3) totals of the posting rows before them.
    compute::PassRules major{false, compute::SignRule::Plain, true, {}, {}};
    major.accumulators.push_back({never, level("3"), level("3"), posting});
    major.accumulators.push_back(
        {never, level("2"), [](const TotalRow& r) { return r.level == "2" || r.level == "3"; }, posting});
    compute::totalPass(ptrs, major);

    // 4. Block (4) totals of the posting rows, and section (5) totals of the credit-side ones only.
    compute::PassRules block{false, compute::SignRule::Plain, true, {}, {}};
    // The section accumulator takes only posting rows whose nature (FlgC as text) is "1".
    block.accumulators.push_back({never, level("5"), level("5"),
                                  [](const TotalRow& r) { return r.level == "0" && r.nature == "1"; }});
    block.accumulators.push_back({never, level("4"), level("4"), posting});
    compute::totalPass(ptrs, block);

    // The passes have written into totals, so every row's balance, total rows included, is copied
    // back by index.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].balance = totals[i].columns[0];
}

CheckTotals checkTotals(const std::vector<CarryForwardRow>& rows) {
    CheckTotals t;
    for (const auto& r : rows) {
        if (r.level != "0")
            continue;
        // Only level "0" rows count, so level "10" rows do not. An empty FlgC compares unequal to
        // both 0 and 1 and is skipped.
        if (r.c == 0)
            t.debit += r.balance.value_or(Money());
        else if (r.c == 1)
            t.credit += r.balance.value_or(Money());
    }
    return t;
}

// The recomputation with its own transaction, for callers that have none open.
std::vector<CarryForwardRow> recomputeUnit(Store& store, int unit) {
    Transaction tx(store);
    auto rows = recomputeInside(tx, unit);
    tx.commit();
    return rows;
}

void buildTotalUnit(Store& store, const std::function<void(int done, int total)>& progress) {
    auto units = totalledUnits(store);
    int n = static_cast<int>(units.size());
    // Progress is reported as 0 of n before the work and i+1 of n after each unit. Unit 0's own
    // step is not counted.
    if (progress)
        progress(0, n);
    Transaction tx(store);
    // The units' own totals first, so unit 0 adds figures that are up to date.
    for (int i = 0; i < n; ++i) {
        recomputeInside(tx, units[static_cast<std::size_t>(i)]);
        if (progress)
            progress(i + 1, n);
    }
    // Unit 0's balance-sheet rows (FlgB=1) and all its sub-accounts become the sums of the units.
    // Recomputing unit 0 afterwards derives its total rows from those summed posting rows, all
    // within one transaction.
    sumIntoUnitZero(tx, "Mkamoku", {"code"}, {"期首繰越"}, "m.FlgB=1");
    sumIntoUnitZero(tx, "Mhojokamoku", {"kamoku_CD", "hojo_CD"}, {"期首繰越"});
    recomputeInside(tx, 0);
    tx.commit();
}

std::optional<std::string> setOpeningBalance(Store& store, int unit, const std::string& code, Amount balance) {
    // Editability is checked on rows read before the transaction opens; an unknown code is refused
    // with the same message as a total row.
    auto rows = carryForwardRows(store, unit);
    auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.code == code; });
    if (it == rows.end() || !it->editable())
        return std::string(kMsgNotEditable);
    Transaction tx(store);
    store.exec("UPDATE " + q("Mkamoku") + " SET \"期首繰越\"=? WHERE B_ID=? AND code=?",
               {valueOf(balance), std::int64_t(unit), code});
    recomputeInside(tx, unit);
    tx.commit();
    // An empty result means the balance was stored and the unit recomputed.
    return std::nullopt;
}

std::vector<SubAccountBalance> subAccountBalances(Store& store, int unit, const std::string& account) {
    std::vector<SubAccountBalance> out;
    for (const auto& r : store.query("SELECT hojo_CD, \"補助科目名\", \"期首繰越\" FROM " + q("Mhojokamoku") +
                                         " WHERE B_ID=? AND kamoku_CD=? ORDER BY hojo_CD",
                                     {std::int64_t(unit), account}))
        out.push_back({r.getText("hojo_CD"), r.getText("補助科目名"), amountOf(r, "期首繰越")});
    return out;
}

// Codes not present for the account update nothing. The account's balance is then the sum of all
// of its sub-account rows, not only the ones passed in.
void setSubAccountBalances(Store& store, int unit, const std::string& account,
                           const std::vector<SubAccountBalance>& balances) {
    Transaction tx(store);
    auto st = store.prepare("UPDATE " + q("Mhojokamoku") +
                            " SET \"期首繰越\"=? WHERE B_ID=? AND kamoku_CD=? AND hojo_CD=?");
    for (const auto& b : balances) {
        st.reset();
        st.bindAll({valueOf(b.balance), std::int64_t(unit), account, b.code});
        st.step();
    }
    // This must come before recomputeInside, so the recomputation starts from the account's new
    // sum.
    sumSubAccountsIntoAccount(store, unit, account);
    recomputeInside(tx, unit);
    tx.commit();
}

std::string exportCarryForwardCsv(Store& store, int unit) {
    util::CsvWriter w;
    for (const char* h : {"コード", "補助コード", "期首繰越"})
        w.add(h, true);
    w.endLine();
    auto subs = loadSubBalances(store, unit);
    for (const auto& r : carryForwardRows(store, unit)) {
        // An editable row gives one line with an empty sub code. A posting row with sub-accounts
        // gives one line per sub-account. Total rows and the other non-editable rows are left out.
        if (r.editable()) {
            w.add(r.code, true);
            w.add("", true);
            if (r.balance)
                w.addNumber(r.balance->yen());
            else
                w.add("", false);
            w.endLine();
        } else if (r.hasSubAccounts() && r.level == "0") {
            auto it = subs.find(r.code);
            if (it == subs.end())
                continue;
            for (const auto& [code, balance] : it->second) {
                w.add(r.code, true);
                w.add(code, true);
                if (balance)
                    w.addNumber(balance->yen());
                else
                    w.add("", false);
                w.endLine();
            }
        }
    }
    auto encoded = util::encodeCp932(w.text());
    // If CP932 encoding fails, the unencoded text is returned instead.
    return encoded.ok ? encoded.bytes : w.text();
}

CarryForwardImport importCarryForwardCsv(Store& store, int unit, std::istream& file, const std::string& fileName) {
    CarryForwardImport result;
    // Read row by row: the first bad line ends the reading, however large the file. Shift_JIS or
    // UTF-8, as the file tells.
    util::Cp932CsvReader reader(file, fileName, util::CsvDecoding::Detect);
    // Fills in the message and returns a copy of result, so each check can end with return
    // refuse(...); ok stays false.
    auto refuse = [&](int line, const std::string& what) {
        result.message = reader.at(line) + what + "\r\n取り込みは行いませんでした。";
        return result;
    };
    // Only this unit's balance-sheet rows (FlgB=1) can be matched by code.
    std::map<std::string, CarryForwardRow> accounts;
    for (auto& r : carryForwardRows(store, unit))
        accounts.emplace(r.code, std::move(r));
    auto subs = loadSubBalances(store, unit);

    struct Change {
        std::string code, sub;
        Amount balance;
    };
    std::vector<Change> changes;
    std::set<std::pair<std::string, std::string>> seen;
    util::CsvRow row;
    bool anyRow = false;
    for (std::size_t i = 0;; ++i) {
        try {
            if (!reader.next(row))
                break;
        } catch (const Refusal& r) {
            result.message = std::string(r.what()) + "\r\n取り込みは行いませんでした。";
            return result;
        }
        auto& v = row.values;
        for (auto& x : v)
            x = util::trimBlanks(x);
        // A heading is recognised only on the first record; "コード" on a later line fails the
        // account check.
        if (i == 0 && !v.empty() && v[0] == "コード")
            continue;
        anyRow = true;
        int line = row.line;
        if (v.size() != 3)
            return refuse(line, "項目の数が " + std::to_string(v.size()) +
                                    " 個です。コード、補助コード、期首繰越の３項目が必要です。");
        // The shownValue forms are used only in messages; the lookups use the raw, trimmed fields.
        const std::string code = util::shownValue(v[0]), sub = util::shownValue(v[1]);
        auto acc = accounts.find(v[0]);
        if (acc == accounts.end() || (acc->second.level != "0" && acc->second.level != "10"))
            return refuse(line, "コード「" + code + "」は貸借対照表の入力できる科目ではありません。");
        // A line without a sub code needs an editable account. A line with one needs an account
        // marked as having sub-accounts, and that sub code must be in Mhojokamoku.
        if (v[1].empty() && !acc->second.editable())
            return refuse(line, "コード「" + code + "」は補助科目のある科目か集計される科目ですので、入力できません。");
        if (!v[1].empty()) {
            auto s = subs.find(v[0]);
            bool found = acc->second.hasSubAccounts() && s != subs.end() &&
                         std::any_of(s->second.begin(), s->second.end(), [&](const auto& p) { return p.first == v[1]; });
            if (!found)
                return refuse(line, "コード「" + code + "」に補助コード「" + sub + "」はありません。");
        }
        Amount balance;
        // An empty third field sets the balance to empty (NULL), not zero.
        if (!v[2].empty()) {
            std::string why;
            auto m = util::readImportedAmount(v[2], why);
            if (!m)
                return refuse(line, "「期首繰越」の値「" + util::shownValue(v[2]) + "」が正しくありません（" + why + "）。");
            balance = *m;
        }
        // Duplicates are found by the (code, sub code) pair, so one account may appear once for
        // each of its sub-accounts.
        if (!seen.insert({v[0], v[1]}).second)
            return refuse(line, "コード「" + code + "」" + (v[1].empty() ? "" : "補助コード「" + sub + "」") +
                                    "が二度あります。");
        changes.push_back({v[0], v[1], balance});
    }
    if (!anyRow) {
        result.message = (fileName.empty() ? std::string("ファイル") : fileName + " ") +
                         "に取り込む行がありません（空のファイルか、見出しの行だけです）。\r\n取り込みは行いませんでした。";
        return result;
    }

    // Every line was checked before this transaction opens, so a refused file writes nothing.
    Transaction tx(store);
    std::set<std::string> withSubs;
    for (const auto& c : changes) {
        if (c.sub.empty()) {
            store.exec("UPDATE " + q("Mkamoku") + " SET \"期首繰越\"=? WHERE B_ID=? AND code=?",
                       {valueOf(c.balance), std::int64_t(unit), c.code});
        } else {
            store.exec("UPDATE " + q("Mhojokamoku") + " SET \"期首繰越\"=? WHERE B_ID=? AND kamoku_CD=? AND hojo_CD=?",
                       {valueOf(c.balance), std::int64_t(unit), c.code, c.sub});
            // Each account whose sub-accounts changed is collected once, then given its sum before
            // the unit is recomputed.
            withSubs.insert(c.code);
        }
    }
    for (const auto& code : withSubs)
        sumSubAccountsIntoAccount(store, unit, code);
    recomputeInside(tx, unit);
    tx.commit();
    result.ok = true;
    // The count is the number of lines written, sub-account lines included.
    result.changed = static_cast<int>(changes.size());
    result.message = std::to_string(result.changed) + "件の繰越金を取り込みました。";
    return result;
}

CarryForwardImport importCarryForwardCsv(Store& store, int unit, const std::string& bytes) {
    std::istringstream in(bytes);
    // The empty file name is passed on to the reader and the messages.
    return importCarryForwardCsv(store, unit, in, "");
}

} // namespace koeki::yearend
