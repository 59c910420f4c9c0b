/*
 * Computes the period figures of every work account (kamoku in the WWW database), its sub-accounts
 * (hojokamoku) and a per-description summary (WTBL7), and does the year-end roll-over.
 * calcAccounts runs the steps in the order they need. First prepareAccountComputation recreates
 * WTBL7. The AccountComputation constructor then loads the accounts, clears their period columns
 * and sets opening balances. Each voucher line group goes through addGroup. finish derives
 * balances and runs the totalling passes in a fixed order, and save writes accounts, sub-accounts
 * and descriptions in one transaction. A failed run stops posting; save still writes, with WTBL7's
 * kin1 and kin2 left NULL.
 */
#include "compute/calc_accounts.h"

#include "core/working_copy.h"
#include "util/cp932.h"
#include "vouchers/history.h"
#include "vouchers/voucher_store.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>

namespace koeki::compute {

using store::Db;
using store::Store;
using store::Transaction;
using store::Value;
using util::Money;

// loadWorkAccounts fills row.columns and saveWorkAccounts binds them in this order, so a column's
// index in a row is its position in this array.
const std::array<const char*, kAccountColumns> kAccountColumnNames = {
    "当初予算", "補正額１", "補正額２", "補正額３", "補正額４", "補正額５", "予算", "前年度予算", "予算増減額",
    "期首繰越", "前残高",   "借方",     "貸方",     "残高",     "残高合計", "差異", "前年実績",   "差異２"};

namespace {

// A NULL field gives an empty optional; any other value is narrowed to int.
std::optional<int> optInt(const store::Record& r, const char* f) {
    return r.isNull(f) ? std::optional<int>() : std::optional<int>(static_cast<int>(r.getInt(f)));
}

// An absent flag becomes the empty string, so a row whose FlgA is NULL matches none of the level
// predicates used by the passes.
std::string text(const std::optional<int>& v) {
    return v ? std::to_string(*v) : std::string();
}

// The result is always a present Amount, even when `a` was absent.
Amount plus(const Amount& a, Money m) {
    return Amount(valueOf(a) + m);
}
Amount minus(const Amount& a, Money m) {
    return Amount(valueOf(a) - m);
}

std::vector<std::size_t> byRole(const std::vector<WorkAccount>& accounts, int role) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < accounts.size(); ++i)
        if (accounts[i].role() == role)
            out.push_back(i);
    return out;
}

// Returns 0 for an empty code, a code with any non-digit, or one longer than 9 digits, so atoi
// cannot overflow an int; "0921" gives 921. The 0 falls outside both ranges checked in addGroup,
// so such a code fails the run there.
int subAccountNumber(const std::string& code) {
    if (code.empty() || code.find_first_not_of("0123456789") != std::string::npos || code.size() > 9)
        return 0;
    return std::atoi(code.c_str());
}

// One hojokamoku row, keyed by account code and sub-account code; the amounts follow the account
// columns of the same names.
struct SubAccountRow {
    std::string account, code;
    Amount broughtForward, opening, debit, credit, movement, closing;
};

// One WTBL7 row: kin0 sums amounts dated before the period start, signed by the account's nature;
// kinL and kinR sum debit and credit amounts from the start on; count is the number of lines.
struct DescriptionRow {
    std::string code;
    std::optional<int> nature, link;
    std::string group;
    Money kin0, kinL, kinR;
    int count = 0;
};

} // namespace

// Accounts come in code order, and the later passes rely on that order; NULL flags stay empty and
// NULL amount columns stay absent.
std::vector<WorkAccount> loadWorkAccounts(Store& store) {
    std::string cols = "code, \"科目名\", FlgA, FlgB, FlgC, FlgE, FlgG, FlgH, \"比\", \"実績比\"";
    for (const char* c : kAccountColumnNames)
        cols += ", " + Store::quoteIdent(c);
    std::vector<WorkAccount> out;
    for (const auto& r :
         store.query("SELECT " + cols + " FROM " + Store::qualified(Db::WWW, "kamoku") + " ORDER BY code")) {
        WorkAccount a;
        a.code = r.getText("code");
        a.name = r.getText("科目名");
        a.a = optInt(r, "FlgA");
        a.b = optInt(r, "FlgB");
        a.c = optInt(r, "FlgC");
        a.e = optInt(r, "FlgE");
        a.g = optInt(r, "FlgG");
        a.h = optInt(r, "FlgH");
        if (!r.isNull("比"))
            a.ratio = r.getReal("比");
        if (!r.isNull("実績比"))
            a.previousRatio = r.getReal("実績比");
        a.row.level = text(a.a);
        a.row.nature = text(a.c);
        a.row.smallMark = a.e.value_or(0);
        for (const char* c : kAccountColumnNames)
            a.row.columns.push_back(r.isNull(c) ? Amount() : Amount(Money(r.getInt(c))));
        out.push_back(std::move(a));
    }
    return out;
}

// Rows are matched by code, so accounts missing from the vector are left untouched; absent ratios
// and amounts are written as NULL.
void saveWorkAccounts(Store& store, const std::vector<WorkAccount>& accounts) {
    std::string sets = "\"比\"=?, \"実績比\"=?";
    for (const char* c : kAccountColumnNames)
        sets += ", " + Store::quoteIdent(c) + "=?";
    Transaction tx(store);
    auto update = store.prepare("UPDATE " + Store::qualified(Db::WWW, "kamoku") + " SET " + sets + " WHERE code=?");
    for (const auto& a : accounts) {
        std::vector<Value> v{a.ratio ? Value{*a.ratio} : Value{}, a.previousRatio ? Value{*a.previousRatio} : Value{}};
        for (const auto& col : a.row.columns)
            v.push_back(col ? Value{col->yen()} : Value{});
        v.push_back(a.code);
        update.reset();
        update.bindAll(v);
        update.step();
    }
    tx.commit();
}

// --- the totalling passes --------------------------------------------------------------------

void totalActivityRows(std::vector<WorkAccount>& accounts) {
    // Only activity rows (FlgB 2), kept in code order; the passes work through pointers, so their
    // results land in `accounts`.
    std::vector<TotalRow*> rows;
    for (auto& a : accounts)
        if (a.b == 2)
            rows.push_back(&a.row);

    // `is` builds a predicate on the exact level string; level "0" rows are the posting rows that
    // feed every total.
    auto is = [](const char* level) { return [level](const TotalRow& r) { return r.level == level; }; };
    auto posting = is("0");

    totalPass(rows, smallTotalsByNature());
    totalPass(rows, majorTotalsByNature());

    // By the same reading as the running pass below, level-4 rows take the posting rows since the
    // last level-4 or level-11 row.
    PassRules block{false, SignRule::ByNature, true, {}, {}};
    block.accumulators.push_back(
        {{}, is("4"), [](const TotalRow& r) { return r.level == "4" || r.level == "11"; }, posting});
    totalPass(rows, block);

    // Running differences: credit minus debit since the start (8), since the last 8 (7), since the last 6, 7 or 8 (6).
    PassRules running{false, SignRule::Running, true, {kDebit, kCredit}, {}};
    running.accumulators.push_back({{}, is("8"), {}, posting});
    running.accumulators.push_back(
        {{}, is("7"), [](const TotalRow& r) { return r.level == "7" || r.level == "8"; }, posting});
    running.accumulators.push_back(
        {{}, is("6"), [](const TotalRow& r) { return r.level == "6" || r.level == "7" || r.level == "8"; }, posting});
    totalPass(rows, running);
}

// Sums activity rows by role pair (112/114, 122/124, 132/134) over every column. Rows of role 111,
// 121 and 131 are overwritten with their pair's sums, and role 141 with all three added. Absent
// columns become present here.
void setNetAssetRows(std::vector<WorkAccount>& accounts) {
    std::array<std::array<Money, kAccountColumns>, 3> sums{};
    for (const auto& a : accounts) {
        if (a.b != 2)
            continue;
        int g = a.role();
        int which = (g == 112 || g == 114) ? 0 : (g == 122 || g == 124) ? 1 : (g == 132 || g == 134) ? 2 : -1;
        if (which < 0)
            continue;
        for (int c = 0; c < kAccountColumns; ++c)
            sums[which][c] += valueOf(a.row.columns[c]);
    }
    for (auto& a : accounts) {
        if (a.b != 2)
            continue;
        int g = a.role();
        if (g != 111 && g != 121 && g != 131 && g != 141)
            continue;
        for (int c = 0; c < kAccountColumns; ++c) {
            Money v = g == 111   ? sums[0][c]
                      : g == 121 ? sums[1][c]
                      : g == 131 ? sums[2][c]
                                 : sums[0][c] + sums[1][c] + sums[2][c];
            a.row.columns[c] = v;
        }
    }
}

// Walks from the highest code down, so each source row (152, 114, 131, 121, activity rows of roles
// 901–920) must sort after the rows it feeds. A target placed before its source in code order
// would get zeros. Role 150 takes 152's opening off its own and swaps 152's debit and credit. Role
// 110 adds it and copies them. For example, with 152 debit 100 and 114 debit 30, role 110 ends
// with debit 130.
void transferIntoBalanceSheet(std::vector<WorkAccount>& accounts) {
    const int eight[] = {kOpening, kDebit,      kCredit,         kMovement,
                         kClosing, kDifference, kPreviousActual, kPreviousDifference};
    Money o, d, k;
    std::array<Amount, 8> from114{}, from131{}, from121{};
    std::map<int, std::array<Money, 8>> linked;
    for (auto it = accounts.rbegin(); it != accounts.rend(); ++it) {
        auto& a = *it;
        auto& col = a.row.columns;
        int g = a.role();
        if (g == 152) {
            o = valueOf(col[kOpening]);
            d = valueOf(col[kDebit]);
            k = valueOf(col[kCredit]);
        }
        if (g == 150) {
            col[kOpening] = minus(col[kOpening], o);
            col[kDebit] = k;
            col[kCredit] = d;
        }
        if (g == 110) {
            col[kOpening] = plus(col[kOpening], o);
            col[kDebit] = d;
            col[kCredit] = k;
        }
        if (g == 114)
            for (int i = 0; i < 8; ++i)
                from114[i] = col[eight[i]];
        if (g == 110)
            for (int i = 0; i < 8; ++i)
                col[eight[i]] = plus(col[eight[i]], valueOf(from114[i]));
        if (g == 131)
            for (int i = 0; i < 8; ++i)
                from131[i] = col[eight[i]];
        if (g == 130)
            for (int i = 0; i < 8; ++i)
                col[eight[i]] = from131[i];
        if (g == 121)
            for (int i = 0; i < 8; ++i)
                from121[i] = col[eight[i]];
        if (g == 120)
            for (int i = 0; i < 8; ++i)
                col[eight[i]] = from121[i];
        // Activity rows of a linked role accumulate into `linked`, and balance-sheet rows of the
        // same role receive the sum gathered from rows with higher codes.
        if (g >= 901 && g <= 920) {
            if (a.b == 2)
                for (int i = 0; i < 8; ++i)
                    linked[g][i] += valueOf(col[eight[i]]);
            else if (a.b == 1)
                for (int i = 0; i < 8; ++i)
                    col[eight[i]] = plus(col[eight[i]], linked[g][i]);
        }
    }
}

void totalBalanceSheetRows(std::vector<WorkAccount>& accounts) {
    std::vector<WorkAccount*> sheet;
    for (auto& a : accounts)
        if (a.b == 1)
            sheet.push_back(&a);
    // Debit-natured rows first, then credit-natured, each in code order.
    std::stable_sort(sheet.begin(), sheet.end(), [](const WorkAccount* x, const WorkAccount* y) {
        // An account without FlgC gets key (false, 0), so rows with no nature sort ahead of both
        // natures.
        auto key = [](const WorkAccount* a) { return std::make_tuple(a->c.has_value(), a->c.value_or(0)); };
        return key(x) < key(y);
    });
    std::vector<TotalRow*> rows;
    for (auto* a : sheet)
        rows.push_back(&a->row);
    auto is = [](const char* level) { return [level](const TotalRow& r) { return r.level == level; }; };
    auto posting = is("0");

    // Level-1 rows sum the posting rows marked small (FlgE 1) since the previous level-1 row.
    PassRules small{true, SignRule::Plain, true, {}, {}};
    small.accumulators.push_back(
        {{}, is("1"), is("1"), [](const TotalRow& r) { return r.level == "0" && r.smallMark == 1; }});
    totalPass(rows, small);

    // Level-3 rows take posting rows since the last level-3 row, and level-2 rows since the last
    // level-2 or level-3 row.
    PassRules major{false, SignRule::Plain, true, {}, {}};
    major.accumulators.push_back({is("4"), is("3"), is("3"), posting});
    major.accumulators.push_back(
        {is("4"), is("2"), [](const TotalRow& r) { return r.level == "2" || r.level == "3"; }, posting});
    totalPass(rows, major);

    // Level-5 rows restart only at a debit-natured level-4 row, so they span the level-4 blocks
    // after it.
    PassRules blocks{false, SignRule::Plain, true, {}, {}};
    blocks.accumulators.push_back(
        {{}, is("4"), [](const TotalRow& r) { return r.level == "4" || r.level == "5"; }, posting});
    blocks.accumulators.push_back(
        {{}, is("5"), [](const TotalRow& r) { return r.level == "4" && r.nature == "0"; }, posting});
    totalPass(rows, blocks);
}

// Activity rows only. The ratio is closing over budget in percent, e.g. closing 1,500 on budget
// 1,000 gives 150. A result above 1000 is dropped and a zero budget leaves the ratio absent, since
// the constructor reset it. Negative ratios are kept.
void setRatios(std::vector<WorkAccount>& accounts) {
    for (auto& a : accounts) {
        if (a.b != 2)
            continue;
        Money budget = valueOf(a.row.columns[kBudget]), previous = valueOf(a.row.columns[kPreviousActual]);
        double closing = static_cast<double>(valueOf(a.row.columns[kClosing]).yen());
        if (!budget.isZero()) {
            a.ratio = closing / static_cast<double>(budget.yen()) * 100;
            if (*a.ratio > 1000)
                a.ratio.reset();
        }
        if (!previous.isZero()) {
            a.previousRatio = closing / static_cast<double>(previous.yen()) * 100;
            if (*a.previousRatio > 1000)
                a.previousRatio.reset();
        }
    }
}

// --- CalcA -----------------------------------------------------------------------------------

namespace {

// Only rows of nature 0 or 1 are touched. For example, nature 0 with debit 500, credit 200 and
// opening 1,000 gives movement 300 and closing 1,300. With `balanceSheetOnly` the activity rows
// keep what the first call gave them.
void balances(WorkAccount& a, bool balanceSheetOnly) {
    auto& col = a.row.columns;
    if (a.row.nature != "0" && a.row.nature != "1")
        return;
    if (balanceSheetOnly && a.b != 1)
        return;
    Money debit = valueOf(col[kDebit]), credit = valueOf(col[kCredit]);
    Money movement = a.row.nature == "0" ? debit - credit : credit - debit;
    col[kMovement] = movement;
    col[kClosing] = movement + valueOf(col[kOpening]);
    // Balance-sheet rows report growth over the opening; activity rows report budget left and
    // change against the previous year.
    if (a.b == 1 || balanceSheetOnly) {
        col[kDifference] = valueOf(col[kClosing]) - valueOf(col[kOpening]);
    } else {
        col[kDifference] = valueOf(col[kBudget]) - valueOf(col[kClosing]);
        col[kPreviousDifference] = valueOf(col[kClosing]) - valueOf(col[kPreviousActual]);
    }
}

// Only existing sub-account rows are updated; the brought-forward column is never written here.
void writeSubAccounts(Store& store, const std::vector<SubAccountRow>& subs) {
    auto update = store.prepare(
        "UPDATE " + Store::qualified(Db::WWW, "hojokamoku") +
        " SET \"前残高\"=?, \"借方\"=?, \"貸方\"=?, \"残高\"=?, \"残高合計\"=? WHERE kamoku_CD=? AND hojo_CD=?");
    auto v = [](const Amount& a) { return a ? Value{a->yen()} : Value{}; };
    for (const auto& s : subs) {
        update.reset();
        update.bindAll({v(s.opening), v(s.debit), v(s.credit), v(s.movement), v(s.closing), s.account, s.code});
        update.step();
    }
}

// kin1 is the closing balance by nature. For nature 0 with kin0 100, kinL 50 and kinR 20 it is
// 130, and kin2 is 30. Any nature other than 1, including none, takes the debit-natured formula.
// When the run failed, kin1 and kin2 are NULL.
void writeDescriptions(Store& store, const std::map<std::tuple<std::string, int, std::string>, DescriptionRow>& rows,
                       bool closing) {
    auto ins = store.prepare(
        "INSERT INTO " + Store::qualified(Db::WWW, "WTBL7") +
        " (code, FlgC, FlgH, tekiyoumei, kin0, kinL, kinR, kin1, kin2, Cnt) VALUES (?,?,?,?,?,?,?,?,?,?)");
    for (const auto& [key, r] : rows) {
        Money kin1 = r.nature == 1 ? r.kin0 + r.kinR - r.kinL : r.kin0 + r.kinL - r.kinR;
        auto opt = [](const std::optional<int>& i) { return i ? Value{std::int64_t(*i)} : Value{}; };
        ins.reset();
        ins.bindAll({r.code, opt(r.nature), opt(r.link), r.group, r.kin0.yen(), r.kinL.yen(), r.kinR.yen(),
                     closing ? Value{kin1.yen()} : Value{}, closing ? Value{(kin1 - r.kin0).yen()} : Value{},
                     std::int64_t(r.count)});
        ins.step();
    }
}

} // namespace

// Keeps the text before the first full-width slash, cut to 40 CP932 width units, e.g. "会費／4月分"
// gives "会費". An empty result falls back to "その他".
std::string descriptionGroup(const std::string& tekiyou) {
    auto slash = tekiyou.find("／");
    std::string g = util::cutToCp932Width(slash == std::string::npos ? tekiyou : tekiyou.substr(0, slash), 40);
    return g.empty() ? "その他" : g;
}

// For another unit, its working copy is loaded first. WTBL7 is then dropped and recreated in one
// transaction, so each run starts with no description rows.
void prepareAccountComputation(Store& store, const core::Session& session) {
    if (session.currentUnit != 0)
        core::loadWorkingCopy(store, session);
    namespace s = koeki::store;
    Transaction tx(store);
    store.dropTable(Db::WWW, "WTBL7");
    store.createTable(
        Db::WWW, {"WTBL7",
                  {s::text("code", 5), s::int32("FlgC"), s::int32("FlgH"), s::text("tekiyoumei", 40), s::money("kin0"),
                   s::money("kinL"), s::money("kinR"), s::money("kin1"), s::money("kin2"), s::int32("Cnt")},
                  {"code", "FlgC", "tekiyoumei"},
                  {}});
    tx.commit();
}

// `target` maps a linked role to the code that mirrored postings go into. `descriptionRows` holds
// pointers into `descriptions`, which stay valid because std::map never moves its nodes on insert.
struct AccountComputation::State {
    Store& store;
    Period period;
    std::vector<WorkAccount> accounts;
    std::unordered_map<std::string, std::size_t> index;
    std::map<int, std::string> target;
    std::vector<SubAccountRow> subs;
    std::map<std::pair<std::string, std::string>, std::size_t> subIndex;
    std::map<std::tuple<std::string, int, std::string>, DescriptionRow> descriptions;
    // Most descriptions repeat: their group and the row they count into are looked up once.
    std::unordered_map<std::string, std::string> groups;
    std::unordered_map<std::string, DescriptionRow*> descriptionRows;
    RunResult result;

    State(Store& st, const Period& p) : store(st), period(p) {}
};

// Resets the period columns and ratios and sets each opening from its carried-forward balance. The
// net-asset rows instead take sums of the rows before them in code order. For example, role 112
// gets the carried-forward total of the 110 and 150 rows above it, and role 132 that of the
// balance-sheet rows of roles 901–920 above it. A later row with a target role replaces an earlier
// one in `target`.
AccountComputation::AccountComputation(Store& store, const Period& period)
    : s_(std::make_unique<State>(store, period)) {
    auto& accounts = s_->accounts;
    accounts = loadWorkAccounts(store);
    for (std::size_t i = 0; i < accounts.size(); ++i)
        s_->index[accounts[i].code] = i;

    // Opening pass: every row starts from its carried-forward balance; the net-asset rows from
    // the balances of the rows they follow.
    Money s110, s120, s900;
    for (auto& a : accounts) {
        auto& col = a.row.columns;
        col[kOpening] = col[kBroughtForward];
        for (int c : {kDebit, kCredit, kMovement, kClosing, kDifference})
            col[c].reset();
        a.ratio.reset();
        a.previousRatio.reset();
        int g = a.role();
        if (g == 110 || g == 150)
            s110 += valueOf(col[kBroughtForward]);
        if (g == 112)
            col[kOpening] = s110;
        if (g == 120)
            s120 = valueOf(col[kBroughtForward]);
        if (g == 122)
            col[kOpening] = s120;
        if (a.b == 1 && g >= 901 && g <= 920)
            s900 += valueOf(col[kBroughtForward]);
        if (g == 132)
            col[kOpening] = s900;
        if (g >= 921 && g <= 926)
            s_->target[g] = a.code;
        if (a.b == 1 && a.c == 1 && g >= 901 && g <= 920)
            s_->target[g] = a.code;
    }
    // Every sub-account opens at its brought-forward amount, or stays absent when that is NULL.
    for (const auto& r :
         store.query("SELECT kamoku_CD, hojo_CD, \"期首繰越\" FROM " + Store::qualified(Db::WWW, "hojokamoku"))) {
        SubAccountRow sub;
        sub.account = r.getText("kamoku_CD");
        sub.code = r.getText("hojo_CD");
        if (!r.isNull("期首繰越"))
            sub.broughtForward = Money(r.getInt("期首繰越"));
        sub.opening = sub.broughtForward;
        s_->subIndex[{sub.account, sub.code}] = s_->subs.size();
        s_->subs.push_back(sub);
    }
}

AccountComputation::~AccountComputation() = default;

const RunResult& AccountComputation::result() const {
    return s_->result;
}

const std::vector<WorkAccount>& AccountComputation::accounts() const {
    return s_->accounts;
}

// A failed run refuses further lines. Ignored lines are accepted with no effect, and absent
// amounts count as zero. A line dated on or after `from` counts as within the period for WTBL7's
// kinL and kinR.
bool AccountComputation::addLine(const core::UnitLine& line) {
    if (!s_->result.ok)
        return false;
    auto cls = classifyLine(s_->period, line.date, line.adjusting, line.unsettled);
    if (cls == LineClass::Ignored)
        return true;
    LineGroup g;
    g.cls = cls;
    g.fromOrLater = !(line.date < s_->period.from);
    g.debitCode = line.debitCode;
    g.creditCode = line.creditCode;
    g.debitSub = line.debitSub;
    g.creditSub = line.creditSub;
    g.description = line.description;
    g.debit = line.debit.value_or(Money());
    g.credit = line.credit.value_or(Money());
    g.lines = 1;
    return addGroup(g);
}

// Posts each side whose account code is known; an unknown code skips that side entirely, including
// its description and sub-account. A line with both codes known is counted in two description
// rows.
bool AccountComputation::addGroup(const LineGroup& line) {
    State& st = *s_;
    if (!st.result.ok)
        return false;
    bool isPeriod = line.cls == LineClass::Period;

    // Adds an amount into the period column, or into the opening balance signed by the nature.
    auto post = [](Amount& periodColumn, Amount& opening, bool period, Money amount, std::optional<int> nature,
                   int positiveNature) {
        if (period)
            periodColumn = plus(periodColumn, amount);
        else if (nature == positiveNature)
            opening = plus(opening, amount);
        else if (nature == 1 - positiveNature)
            opening = minus(opening, amount);
    };

    std::string code, description(line.description);
    for (int side = 0; side < 2; ++side) {
        bool debit = side == 0;
        code.assign(debit ? line.debitCode : line.creditCode);
        auto found = st.index.find(code);
        if (found == st.index.end())
            continue;
        WorkAccount& a = st.accounts[found->second];
        Money amount = debit ? line.debit : line.credit;
        int positive = debit ? 0 : 1;

        auto gi = st.groups.find(description);
        if (gi == st.groups.end())
            gi = st.groups.emplace(description, descriptionGroup(description)).first;
        const std::string& group = gi->second;
        std::string key = a.code + '\x1f' + group;
        auto di = st.descriptionRows.find(key);
        if (di == st.descriptionRows.end())
            di = st.descriptionRows.emplace(key, &st.descriptions[{a.code, a.c.value_or(-1), group}]).first;
        auto& d = *di->second;
        if (d.count == 0) {
            d.code = a.code;
            d.nature = a.c;
            d.link = a.h;
            d.group = group;
        }
        d.count += static_cast<int>(line.lines);
        if (line.fromOrLater)
            (debit ? d.kinL : d.kinR) += amount;
        else if (a.c == positive)
            d.kin0 += amount;
        else if (a.c == 1 - positive)
            d.kin0 -= amount;

        post(a.row.columns[debit ? kDebit : kCredit], a.row.columns[kOpening], isPeriod, amount, a.c, positive);

        const std::string subCode(debit ? line.debitSub : line.creditSub);
        auto sub = st.subIndex.find({a.code, subCode});
        // A side with no matching sub-account row also skips the linked posting and the
        // sub-account code check below.
        if (sub == st.subIndex.end())
            continue;
        auto& s = st.subs[sub->second];
        post(debit ? s.debit : s.credit, s.opening, isPeriod, amount, a.c, positive);

        int g = a.role();
        if (g == 11 || (debit && g == 920)) {
            int n = subAccountNumber(subCode);
            bool inRange = g == 11 ? (n >= 921 && n <= 926) : (n >= 901 && n <= 920);
            // A bad code fails the run at once. Postings already made by this group stay, and
            // every later call returns false.
            if (!inRange) {
                st.result = {false, kMsgBadSubAccountCode};
                return false;
            }
            auto t = st.target.find(n);
            if (t == st.target.end())
                continue;
            auto ti = st.index.find(t->second);
            if (ti == st.index.end())
                continue;
            WorkAccount& linked = st.accounts[ti->second];
            // Role 11 mirrors onto the other side of the target, role 920 onto the same side.
            int column = (g == 11) == debit ? kCredit : kDebit;
            // The mirrored posting is signed by the posting account's nature, not the target's.
            // For example, role 920 on the debit side posts into the target's debit column.
            post(linked.row.columns[column], linked.row.columns[kOpening], isPeriod, amount, a.c, positive);
        }
    }
    return true;
}

// The order matters. Activity balances come first, then their totals and net-asset rows. The
// transfer then changes balance-sheet openings, debits and credits, so their balances are computed
// again before the balance-sheet totals. After a failure nothing here runs.
void AccountComputation::finish() {
    State& st = *s_;
    if (!st.result.ok)
        return;
    auto& accounts = st.accounts;
    for (auto& a : accounts)
        balances(a, false);
    totalActivityRows(accounts);
    setNetAssetRows(accounts);
    transferIntoBalanceSheet(accounts);
    for (auto& a : accounts)
        balances(a, true);
    totalBalanceSheetRows(accounts);
    setRatios(accounts);
    // Sub-accounts take their balances from their account's nature; under an account of any other
    // nature, movement and closing are cleared.
    for (auto& sub : st.subs) {
        auto ai = st.index.find(sub.account);
        if (ai == st.index.end())
            continue;
        const auto& a = accounts[ai->second];
        Money dr = valueOf(sub.debit), cr = valueOf(sub.credit);
        if (a.c == 0 || a.c == 1) {
            sub.movement = a.c == 0 ? dr - cr : cr - dr;
            sub.closing = valueOf(sub.movement) + valueOf(sub.opening);
        } else {
            sub.movement.reset();
            sub.closing.reset();
        }
    }
}

// Accounts, sub-accounts and descriptions are written in one transaction, whether or not the run
// succeeded.
void AccountComputation::save() {
    State& st = *s_;
    Transaction tx(st.store);
    saveWorkAccounts(st.store, st.accounts);
    writeSubAccounts(st.store, st.subs);
    writeDescriptions(st.store, st.descriptions, st.result.ok);
    tx.commit();
}

// Runs the steps in the order the computation needs and returns the first failure or success.
RunResult calcAccounts(Store& store, const core::Session& session, const Period& period) {
    prepareAccountComputation(store, session);
    AccountComputation accounts(store, period);
    forEachLineGroup(store, session, period, [&](const LineGroup& g) { return accounts.addGroup(g); });
    accounts.finish();
    accounts.save();
    return accounts.result();
}

// Every account's named columns go from NULL to 0 first. Then rows with FlgA NULL or 9 are set
// back to NULL, together with their ratios and next-year figures.
void cleanUpAccounts(Store& store) {
    std::string zero, clear = "\"比\"=NULL, \"実績比\"=NULL, \"次年度予算\"=NULL, \"予算増減額２\"=NULL";
    for (const char* c : kAccountColumnNames) {
        std::string q = Store::quoteIdent(c);
        zero += (zero.empty() ? "" : ", ") + q + "=ifnull(" + q + ", 0)";
        clear += ", " + q + "=NULL";
    }
    std::string table = Store::qualified(Db::WWW, "kamoku");
    Transaction tx(store);
    store.exec("UPDATE " + table + " SET " + zero);
    store.exec("UPDATE " + table + " SET " + clear + " WHERE FlgA IS NULL OR FlgA=9");
    tx.commit();
}

// Carries balance-sheet closing totals into the new opening and clears activity figures. Within
// each UPDATE the right-hand sides read the values from before the update, so 前年実績 gets the 残高合計
// that the same statement clears. Both sub-account updates select by kamoku's FlgB, which this
// function never changes.
void rollOverAccounts(Store& store) {
    std::string k = Store::qualified(Db::WWW, "kamoku"), k2 = Store::qualified(Db::WWW, "kamoku2"),
                h = Store::qualified(Db::WWW, "hojokamoku");
    const std::string budgetRoll =
        "\"前年度予算\"=\"予算\", \"当初予算\"=\"次年度予算\", \"予算\"=\"次年度予算\", \"注記\"=\"注記２\", "
        "\"注記２\"=NULL, "
        "\"補正額１\"=NULL, \"補正額２\"=NULL, \"補正額３\"=NULL, \"補正額４\"=NULL, \"補正額５\"=NULL, "
        "\"次年度予算\"=NULL, \"予算増減額\"=NULL, \"予算増減額２\"=NULL";
    Transaction tx(store);
    store.exec("UPDATE " + h +
               " SET \"期首繰越\"=\"残高合計\", \"予算\"=NULL, \"前残高\"=NULL, \"借方\"=NULL, \"貸方\"=NULL, "
               "\"残高\"=NULL, \"残高合計\"=NULL, \"差異\"=NULL, \"比\"=NULL WHERE kamoku_CD IN (SELECT code FROM " +
               k + " WHERE FlgB=1)");
    store.exec("UPDATE " + h +
               " SET \"予算\"=NULL, \"期首繰越\"=NULL, \"前残高\"=NULL, \"借方\"=NULL, \"貸方\"=NULL, "
               "\"残高\"=NULL, \"残高合計\"=NULL, \"差異\"=NULL, \"比\"=NULL WHERE kamoku_CD IN (SELECT code FROM " +
               k + " WHERE FlgB=2)");
    store.exec("UPDATE " + k +
               " SET \"期首繰越\"=\"残高合計\", \"前残高\"=NULL, \"借方\"=NULL, \"貸方\"=NULL, \"残高\"=NULL, "
               "\"残高合計\"=NULL, \"差異\"=NULL, \"前年実績\"=NULL WHERE FlgB=1");
    store.exec("UPDATE " + k + " SET \"前年実績\"=\"残高合計\", " + budgetRoll +
               ", \"期首繰越\"=NULL, \"前残高\"=NULL, \"借方\"=NULL, \"貸方\"=NULL, \"残高\"=NULL, \"残高合計\"=NULL, "
               "\"差異\"=NULL WHERE FlgB=2");
    store.exec("UPDATE " + k2 + " SET " + budgetRoll +
               ", \"期首繰越\"=NULL, \"前残高\"=NULL, \"借方\"=NULL, \"貸方\"=NULL, \"残高\"=NULL, \"残高合計\"=NULL, "
               "\"差異\"=NULL, \"比\"=NULL WHERE FlgB=2");
    tx.commit();
}

// A voucher is listed as purged when its earliest date is on or before `lastDay`, and as kept when
// its latest date is after it. A voucher spanning the boundary is in both lists and loses only its
// earlier rows.
void purgeAndRenumber(Store& store, core::Session& session, util::Date lastDay) {
    Transaction tx(store);
    const std::string vouchers = Store::qualified(Db::AAA, "denpyou1");
    std::set<int> kept;
    std::vector<int> purged;
    for (const auto& r : store.query("SELECT SNo, min(hizuke), max(hizuke) FROM " + vouchers + " GROUP BY SNo")) {
        int number = static_cast<int>(store::asInt(r.at(0)));
        if (store::asInt(r.at(1)) <= lastDay.toInt())
            purged.push_back(number);
        if (store::asInt(r.at(2)) > lastDay.toInt())
            kept.insert(number);
    }
    // The new year keeps the history of the vouchers it keeps; the others leave one entry behind.
    vouchers::keepHistoryOf(tx, kept);
    {
        vouchers::HistoryWriter history(tx, "新年度更新");
        store.exec("DELETE FROM " + vouchers + " WHERE hizuke<=?", {std::int64_t(lastDay.toInt())});
        history.recordPurge(purged, lastDay);
    }
    vouchers::renumberByDate(store, session, session.numberingMode, "新年度更新");
    tx.commit();
}

} // namespace koeki::compute
