/*
 * Computes the monthly figures of every account and fund line of the current unit, stores them in
 * tukibetu and tukibetu2, and then reads them back as a report. computeMonthlyTotals loads the
 * rows and sets budgets and openings from kamoku. It posts each counted voucher line into its
 * month column and feeds it to a FundComputation for that month. It then applies the mode, builds
 * the heading totals with totalPass and finishRow, and saves both tables. The nineteen-column
 * layout of MonthlyColumn is shared by loading, computing and saving. monthlyTotalsReport only
 * reads the tables, so it shows what the last computation saved.
 */
#include "compute/monthly_totals.h"

#include "compute/calc_funds.h"
#include "compute/computation_run.h"
#include "core/unit_choice.h"
#include "core/working_copy.h"
#include "util/era.h"
#include "util/errors.h"

#include <cstdio>
#include <map>
#include <unordered_map>

namespace koeki::compute {

using store::Db;
using store::Store;
using store::Transaction;
using store::Value;
using util::Money;

namespace {

// The nineteen amount columns of tukibetu, in order.
enum MonthlyColumn { mBudget, mOpening, mTotal, mBudgetDifference, mMonth1, mMonth12 = mMonth1 + 11, mM15 = mMonth1 + 14,
                     kMonthlyColumns };

// Gives the UPDATE columns in MonthlyColumn's order: four fixed names, then M1 … M15, nineteen in
// all. Column index i is saved under names[i], so this order and the enum must stay in step.
std::vector<std::string> monthlyColumnNames() {
    std::vector<std::string> names{"予算", "前残高", "月合計", "予算差異"};
    for (int i = 1; i <= 15; ++i)
        names.push_back("M" + std::to_string(i));
    return names;
}

// One tukibetu or tukibetu2 row as it is computed: its code (or SNo for fund lines), the nullable
// flags FlgA, FlgB, FlgC, FlgE and FlgG, and its figures. role() reads a null FlgG as 0, which
// matches none of the role numbers tested below.
struct MonthlyRow {
    std::string code;
    int sno = 0;
    std::optional<int> a, b, c, e, g;
    TotalRow row;
    int role() const { return g.value_or(0); }
};

// A null flag stays empty rather than becoming 0, so a null FlgC makes a row count as neither
// debit- nor credit-natured when lines are posted.
std::optional<int> optInt(const store::Record& r, const char* f) {
    return r.isNull(f) ? std::optional<int>() : std::optional<int>(static_cast<int>(r.getInt(f)));
}

// A null flag gives the empty string, so a row with a null FlgA has level "" and matches no level
// predicate.
std::string text(const std::optional<int>& v) {
    return v ? std::to_string(*v) : std::string();
}

// Only an all-digit code of one to nine characters is converted; nine digits stay below the int
// limit. Anything else gives 0, which lies outside both accepted sub-account ranges, so the
// voucher pass rejects it.
int subAccountNumber(const std::string& code) {
    if (code.empty() || code.size() > 9 || code.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoi(code);
}

// Month k of the fiscal year (1 … 12), 0 outside it.
int monthOf(util::Date fiscalStart, util::Date date) {
    // Example: a fiscal start in April 2016 and a date in March 2017 give 1·12 + 3 − 4 + 1 = 12;
    // May 2016 gives 2. Only months count; days are ignored.
    int k = (date.year() - fiscalStart.year()) * 12 + date.month() - fiscalStart.month() + 1;
    return k >= 1 && k <= 12 ? k : 0;
}

// Applies the voucher choices of classifyLine without its date test. Unsettled choice 1 drops
// unsettled lines, adjustment choice 1 drops adjusting lines, and adjustment choice 2 keeps only
// adjusting lines.
bool counts(const core::Session& session, const core::UnitLine& line) {
    if (session.unsettledChoice == 1 && line.unsettled)
        return false;
    if (session.adjustmentChoice == 1 && line.adjusting)
        return false;
    if (session.adjustmentChoice == 2 && !line.adjusting)
        return false;
    return true;
}

// An empty cell counts as 0, and the cell becomes set even when the sum is 0; finishRow empties
// such zeros later.
void addTo(Amount& a, Money m) {
    a = valueOf(a) + m;
}

// Step 4: the mode, then (step 6) M15 and the empty zeros.
void applyMode(TotalRow& row, MonthlyMode mode) {
    auto& col = row.columns;
    // Cumulative: the opening goes into M1, and each month becomes the sum up to it. For example,
    // opening 100 with movements 10 and 20 gives M1 110 and M2 130. The total cell is emptied.
    if (mode == MonthlyMode::Cumulative) {
        col[mMonth1] = valueOf(col[mMonth1]) + valueOf(col[mOpening]);
        col[mTotal].reset();
        for (int k = mMonth1 + 1; k <= mMonth12; ++k)
            col[k] = valueOf(col[k - 1]) + valueOf(col[k]);
    } else {
        Money sum = valueOf(col[mTotal]);
        for (int k = mMonth1; k <= mMonth12; ++k)
            sum += valueOf(col[k]);
        col[mTotal] = sum;
    }
}

// Sums the twelve months onto M15 before emptying the zero months, then empties M15 and the total
// when they are 0. Every zero cell is therefore saved as NULL.
void finishRow(TotalRow& row) {
    auto& col = row.columns;
    Money sum = valueOf(col[mM15]);
    for (int k = mMonth1; k <= mMonth12; ++k) {
        sum += valueOf(col[k]);
        if (col[k] && col[k]->isZero())
            col[k].reset();
    }
    col[mM15] = sum;
    for (int c : {int(mM15), int(mTotal)})
        if (col[c] && col[c]->isZero())
            col[c].reset();
}

// The predicate keeps the pointer, not a copy, so the string must outlive it; the literals passed
// here do.
auto levelIs(const char* level) {
    return [level](const TotalRow& r) { return r.level == level; };
}

// Step 5 for the accounts: the statements' heading totals with this table's own signs.
void totalMonthlyAccounts(std::vector<MonthlyRow>& rows) {
    auto posting = levelIs("0");
    std::vector<TotalRow*> activity, sheet;
    for (auto& r : rows) {
        // Role-119 rows are the rows the Marked sign rule negates. Rows are split by FlgB into the
        // activity statement (2) and the balance sheet (1); rows with any other FlgB take part in
        // no pass. Every pass depends on the code order that loadMonthlyRows gives.
        r.row.negated = r.role() == 119;
        if (r.b == 2)
            activity.push_back(&r.row);
        else if (r.b == 1)
            sheet.push_back(&r.row);
    }

    // Activity rows: small totals backwards, semi-major and major forwards (posting rows as stored,
    // role 119 negated), blocks forwards with the level-11 reset, running differences credit-positive.
    PassRules small = smallTotalsByNature();
    // Marked replaces the nature-based sign of the shared rules: a row's contribution is negated
    // only when the row has role 119.
    small.sign = SignRule::Marked;
    totalPass(activity, small);
    PassRules major = majorTotalsByNature();
    major.sign = SignRule::Marked;
    totalPass(activity, major);
    // Posting rows (level 0) are accumulated; each level-4 row receives their sum since the last
    // level-4 or level-11 row.
    PassRules block{false, SignRule::Plain, true, {}, {}};
    block.accumulators.push_back(
        {{}, levelIs("4"), [](const TotalRow& r) { return r.level == "4" || r.level == "11"; }, posting});
    totalPass(activity, block);
    // Running with no movement columns counts credit-natured rows as positive and all other rows
    // as negative, in every column. Level 8 receives the sum since the start, level 7 the sum
    // since the last level 7 or 8, and level 6 the sum since the last level 6, 7 or 8.
    PassRules running{false, SignRule::Running, true, {}, {}};
    running.accumulators.push_back({{}, levelIs("8"), {}, posting});
    running.accumulators.push_back(
        {{}, levelIs("7"), [](const TotalRow& r) { return r.level == "7" || r.level == "8"; }, posting});
    running.accumulators.push_back(
        {{}, levelIs("6"), [](const TotalRow& r) { return r.level == "6" || r.level == "7" || r.level == "8"; },
         posting});
    totalPass(activity, running);

    // Net-asset rows of the activity statement.
    std::array<std::vector<Money>, 3> sums;
    // Three sums over the activity rows: roles 112/114, 122/124 and 132/134. Roles 111, 121 and
    // 131 then take one sum each and role 141 takes all three, in every column including budget
    // and opening, and even when the sum is 0.
    for (auto& s : sums)
        s.assign(kMonthlyColumns, Money());
    for (const auto& r : rows) {
        if (r.b != 2)
            continue;
        int g = r.role();
        int which = (g == 112 || g == 114) ? 0 : (g == 122 || g == 124) ? 1 : (g == 132 || g == 134) ? 2 : -1;
        if (which >= 0)
            for (int c = 0; c < kMonthlyColumns; ++c)
                sums[static_cast<std::size_t>(which)][static_cast<std::size_t>(c)] += valueOf(r.row.columns[c]);
    }
    for (auto& r : rows) {
        int g = r.role();
        if (r.b != 2 || (g != 111 && g != 121 && g != 131 && g != 141))
            continue;
        for (std::size_t c = 0; c < kMonthlyColumns; ++c)
            r.row.columns[c] = g == 111 ? sums[0][c]
                               : g == 121 ? sums[1][c]
                               : g == 131 ? sums[2][c]
                                          : sums[0][c] + sums[1][c] + sums[2][c];
    }

    // Every row backwards: the activity statement's results into the balance sheet.
    std::vector<Money> from152(kMonthlyColumns), from114(kMonthlyColumns), from131(kMonthlyColumns),
        from121(kMonthlyColumns);
    // Collects, for each role 901 … 920, the activity-row values that are added into balance-sheet
    // rows of the same role.
    std::map<int, std::vector<Money>> linked;
    auto copy = [](const TotalRow& r, std::vector<Money>& to) {
        for (std::size_t c = 0; c < to.size(); ++c)
            to[c] = valueOf(r.columns[c]);
    };
    // The walk runs backwards, so a row sees only values copied from rows with a higher code. Role
    // 150 loses the role-152 values, role 110 gains 152 and 114, and roles 130 and 120 are
    // replaced by 131 and 121. Those become 0 when no such row follows. A balance-sheet row of
    // role 901 … 920 gains what later activity rows of its role held.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        auto& r = *it;
        auto& col = r.row.columns;
        int g = r.role();
        if (g == 152)
            copy(r.row, from152);
        if (g == 114)
            copy(r.row, from114);
        if (g == 131)
            copy(r.row, from131);
        if (g == 121)
            copy(r.row, from121);
        for (std::size_t c = 0; c < kMonthlyColumns; ++c) {
            if (g == 150)
                col[c] = valueOf(col[c]) - from152[c];
            if (g == 110)
                col[c] = valueOf(col[c]) + from152[c] + from114[c];
            if (g == 130)
                col[c] = from131[c];
            if (g == 120)
                col[c] = from121[c];
        }
        if (g >= 901 && g <= 920) {
            auto& l = linked[g];
            l.resize(kMonthlyColumns);
            for (std::size_t c = 0; c < kMonthlyColumns; ++c) {
                if (r.b == 2)
                    l[c] += valueOf(col[c]);
                else if (r.b == 1)
                    col[c] = valueOf(col[c]) + l[c];
            }
        }
    }

    // Balance-sheet rows in code order: small totals, semi-major and major totals, blocks and sections
    // (a section adds the credit-natured rows only).
    PassRules sheetSmall{true, SignRule::Plain, true, {}, {}};
    // Runs backwards: a level-1 row receives the small-marked posting rows that follow it, up to
    // the next level-1 row.
    sheetSmall.accumulators.push_back(
        {{}, levelIs("1"), levelIs("1"), [](const TotalRow& r) { return r.level == "0" && r.smallMark == 1; }});
    totalPass(sheet, sheetSmall);
    // Runs forwards and clears both sums before each level-4 row. Level 3 receives the posting
    // rows since the last level-3 row; level 2 receives those since the last level-2 or level-3
    // row.
    PassRules sheetMajor{false, SignRule::Plain, true, {}, {}};
    sheetMajor.accumulators.push_back({levelIs("4"), levelIs("3"), levelIs("3"), posting});
    sheetMajor.accumulators.push_back(
        {levelIs("4"), levelIs("2"), [](const TotalRow& r) { return r.level == "2" || r.level == "3"; }, posting});
    totalPass(sheet, sheetMajor);
    // Level 4 receives every posting row since the last level-4 row. Level 5 receives only
    // credit-natured (FlgC 1) posting rows since the last level-5 row. All balance-sheet passes
    // use plain signs.
    PassRules blocks{false, SignRule::Plain, true, {}, {}};
    blocks.accumulators.push_back({{}, levelIs("4"), levelIs("4"), posting});
    blocks.accumulators.push_back(
        {{}, levelIs("5"), levelIs("5"), [](const TotalRow& r) { return r.level == "0" && r.nature == "1"; }});
    totalPass(sheet, blocks);
}

// Fund lines are read from tukibetu2 by SNo, accounts from tukibetu by code. Level and nature are
// FlgA and FlgC as text, the small mark is FlgE with null as 0, and all nineteen cells start
// empty.
std::vector<MonthlyRow> loadMonthlyRows(Store& store, bool funds) {
    std::string cols = std::string(funds ? "SNo, code" : "code") + ", FlgA, FlgB, FlgC, FlgE, FlgG";
    std::vector<MonthlyRow> rows;
    for (const auto& r : store.query("SELECT " + cols + " FROM " +
                                     Store::qualified(Db::WWW, funds ? "tukibetu2" : "tukibetu") + " ORDER BY " +
                                     (funds ? "SNo" : "code"))) {
        MonthlyRow m;
        m.code = r.getText("code");
        if (funds)
            m.sno = static_cast<int>(r.getInt("SNo"));
        m.a = optInt(r, "FlgA");
        m.b = optInt(r, "FlgB");
        m.c = optInt(r, "FlgC");
        m.e = optInt(r, "FlgE");
        m.g = optInt(r, "FlgG");
        m.row.level = text(m.a);
        m.row.nature = text(m.c);
        m.row.smallMark = m.e.value_or(0);
        m.row.columns.assign(kMonthlyColumns, Amount());
        rows.push_back(std::move(m));
    }
    return rows;
}

// Updates the nineteen columns of each row, keyed by SNo or code; an empty cell is written as NULL
// and a set cell as whole yen. The prepared statement is reset and rebound for each row.
void saveMonthlyRows(Store& store, const std::vector<MonthlyRow>& rows, bool funds) {
    auto names = monthlyColumnNames();
    std::string sets;
    for (const auto& n : names)
        sets += (sets.empty() ? "" : ", ") + Store::quoteIdent(n) + "=?";
    auto update = store.prepare("UPDATE " + Store::qualified(Db::WWW, funds ? "tukibetu2" : "tukibetu") + " SET " +
                                sets + (funds ? " WHERE SNo=?" : " WHERE code=?"));
    for (const auto& r : rows) {
        std::vector<Value> v;
        for (const auto& c : r.row.columns)
            v.push_back(c ? Value{c->yen()} : Value{});
        v.push_back(funds ? Value{std::int64_t(r.sno)} : Value{r.code});
        update.reset();
        update.bindAll(v);
        update.step();
    }
}

} // namespace

// The captions start at the fiscal start's month and roll over to January of the next year after
// December. Years are shown with two digits.
std::array<std::string, 12> monthHeadings(util::Date fiscalStart) {
    std::array<std::string, 12> out;
    int y = fiscalStart.year(), m = fiscalStart.month();
    for (int k = 0; k < 12; ++k) {
        char buf[32];
        std::snprintf(buf, sizeof buf, " %02d年%02d月", y % 100, m);
        out[static_cast<std::size_t>(k)] = buf;
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
    return out;
}

RunResult computeMonthlyTotals(Store& store, const core::Session& session, MonthlyMode mode) {
    // A refused session throws before any table is touched.
    if (auto refusal = core::unitReportRefusal(session))
        throw Refusal(*refusal);
    auto defaults = periodDefaults(store);
    util::Date fiscalStart = defaults.fiscalStart, to = defaults.to;
    // Any unit other than 0 first has its working copy loaded; unit 0 reads the tables as they
    // are.
    if (session.currentUnit != 0)
        core::loadWorkingCopy(store, session);
    core::prepareMonthlyTables(store, session);

    // Opening pass: budgets and carried-forward balances of the working copy.
    auto accounts = loadMonthlyRows(store, false);
    // Maps each account code to its row; when a code appears twice, the later row wins.
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < accounts.size(); ++i)
        index[accounts[i].code] = i;
    // Budget and carried-forward opening come from kamoku by code. kamoku codes without a tukibetu
    // row are skipped, and null values leave the cell empty.
    for (const auto& r : store.query("SELECT code, \"予算\", \"期首繰越\" FROM " + Store::qualified(Db::WWW, "kamoku"))) {
        auto it = index.find(r.getText("code"));
        if (it == index.end())
            continue;
        auto& col = accounts[it->second].row.columns;
        if (!r.isNull("予算"))
            col[mBudget] = Money(r.getInt("予算"));
        if (!r.isNull("期首繰越"))
            col[mOpening] = Money(r.getInt("期首繰越"));
    }
    std::map<int, std::size_t> target;
    Money s110, s120, s130;
    // In cumulative mode the first month of roles 112, 122 and 132 is seeded, in code order. Role
    // 112 gets the openings of all role-110 and role-150 rows before it. Role 122 gets the last
    // role-120 opening. Role 132 gets the last role-130 opening plus the openings of balance-sheet
    // rows of role 901 … 920 after it. applyMode later adds the row's own opening and the running
    // sum.
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        auto& a = accounts[i];
        auto& col = a.row.columns;
        int g = a.role();
        Money opening = valueOf(col[mOpening]);
        if (mode == MonthlyMode::Cumulative) {
            if (g == 110 || g == 150)
                s110 += opening;
            if (g == 112)
                col[mMonth1] = s110;
            if (g == 120)
                s120 = opening;
            if (g == 122)
                col[mMonth1] = s120;
            if (g == 130)
                s130 = opening;
            if (a.b == 1 && g >= 901 && g <= 920)
                s130 += opening;
            if (g == 132)
                col[mMonth1] = s130;
        }
        // Maps a sub-account number to the row that receives its postings: roles 921 … 926, and
        // credit-natured balance-sheet rows of role 901 … 920. When two rows share a role, the
        // later code wins.
        if (g >= 921 && g <= 926)
            target[g] = i;
        if (a.b == 1 && a.c == 1 && g >= 901 && g <= 920)
            target[g] = i;
    }

    // Fund lines: the fund computation once per month, over that month's lines.
    std::vector<std::unique_ptr<FundComputation>> funds;
    // All twelve fund computations share one period, from the fiscal start to the closing date;
    // each one is fed only its own month's lines.
    Period period{fiscalStart, fiscalStart, to, session.adjustmentChoice, session.unsettledChoice};
    for (int k = 0; k < 12; ++k)
        funds.push_back(std::make_unique<FundComputation>(store, period));

    // Voucher pass.
    RunResult result;
    core::forEachUnitLine(
        store, session,
        [&](const core::UnitLine& line) {
            // Lines dated outside the fiscal start and closing date, or excluded by the voucher
            // choices, are passed over; returning true keeps the walk going.
            if (line.date < fiscalStart || to < line.date || !counts(session, line))
                return true;
            int k = monthOf(fiscalStart, line.date);
            // Dates more than twelve months after the fiscal start fall outside every column and
            // are skipped as well.
            if (k == 0)
                return true;
            int column = mMonth1 + k - 1;
            for (int side = 0; side < 2; ++side) {
                bool debit = side == 0;
                auto it = index.find(debit ? line.debitCode : line.creditCode);
                if (it == index.end())
                    continue;
                auto& a = accounts[it->second];
                // An empty amount is posted as 0.
                Money amount = (debit ? line.debit : line.credit).value_or(Money());
                // Debits add on debit-natured rows, credits on credit-natured ones.
                bool adds = debit ? a.c == 0 : a.c == 1;
                // A row whose FlgC is null or neither 0 nor 1 gets nothing. Example: a 1000 debit
                // on a credit-natured row subtracts 1000 from that month.
                bool subtracts = debit ? a.c == 1 : a.c == 0;
                // The sign comes from the line's own account, and the same sign is used when
                // posting to the sub-account's target row.
                auto post = [&](MonthlyRow& row) {
                    if (adds)
                        addTo(row.row.columns[column], amount);
                    else if (subtracts)
                        addTo(row.row.columns[column], -amount);
                };
                post(a);
                int g = a.role();
                // A role-11 account on either side, or a role-920 account on the debit side, also
                // posts to the row named by the sub-account. An invalid number stops the walk, and
                // the run returns the failure before anything is totalled or saved.
                if (g == 11 || (debit && g == 920)) {
                    int n = subAccountNumber(debit ? line.debitSub : line.creditSub);
                    bool inRange = g == 11 ? (n >= 921 && n <= 926) : (n >= 901 && n <= 920);
                    if (!inRange) {
                        result = {false, kMsgBadSubAccountCode};
                        return false;
                    }
                    if (auto t = target.find(n); t != target.end())
                        post(accounts[t->second]);
                }
            }
            // Only lines that got past both sides reach the month's fund computation, even when
            // neither account is in tukibetu.
            funds[static_cast<std::size_t>(k - 1)]->addLine(line);
            return true;
        },
        /*inOrder=*/false);
    if (!result.ok)
        return result;

    // The mode comes first, so in cumulative mode the heading totals add month-end balances.
    // finishRow comes last, so M15 and the emptied zeros also cover the totals.
    for (auto& a : accounts)
        applyMode(a.row, mode);
    totalMonthlyAccounts(accounts);
    for (auto& a : accounts)
        finishRow(a.row);

    // Fund lines: each month's movement, the opening fund balance from the first month.
    auto fundRows = loadMonthlyRows(store, true);
    std::map<int, std::size_t> bySno;
    for (std::size_t i = 0; i < fundRows.size(); ++i)
        bySno[fundRows[i].sno] = i;
    // Each fund computation is finished before its lines are read. A month column takes the line's
    // movement, and budget and opening come from the first month only. Fund lines without a
    // tukibetu2 row are skipped.
    for (int k = 0; k < 12; ++k) {
        auto& f = *funds[static_cast<std::size_t>(k)];
        f.finish();
        for (const auto& line : f.lines()) {
            auto it = bySno.find(line.sno);
            if (it == bySno.end())
                continue;
            auto& col = fundRows[it->second].row.columns;
            col[mMonth1 + k] = line.row.columns[fMovement];
            if (k == 0) {
                col[mBudget] = line.row.columns[fBudget];
                col[mOpening] = line.row.columns[fOpening];
            }
        }
    }
    for (auto& f : fundRows) {
        applyMode(f.row, mode);
        finishRow(f.row);
    }

    // Both tables are written inside one transaction, which is committed only after the last row.
    Transaction tx(store);
    saveMonthlyRows(store, accounts, false);
    saveMonthlyRows(store, fundRows, true);
    tx.commit();
    return result;
}

// --- The report ----------------------------------------------------------------------------------

reports::Report monthlyTotalsReport(Store& store, const core::Session& session, MonthlyTable table, MonthlyMode mode,
                                    bool zeroRows) {
    // Titles are indexed in MonthlyTable's order. The mode adds its suffix, and adjustment choice
    // 1 adds a mark that adjusting vouchers are left out.
    const char* titles[] = {"月 別 集 計(貸借対照表)", "月別集計(消費収支計算書)", "月別集計(資金収支計算書)"};
    std::string title = titles[static_cast<int>(table)];
    title += mode == MonthlyMode::Movement ? " 月間増減" : " 累　計";
    if (session.adjustmentChoice == 1)
        title += " 【整理伝票を除く】";

    reports::Report r;
    r.jobTitle = title;
    r.orientation = reports::Orientation::Landscape;
    r.heading.title = title;
    auto defaults = periodDefaults(store);
    // Without a head row, the corporation, unit and dates stay empty. The balance sheet shows only
    // the closing date.
    if (auto w = store.queryOne("SELECT * FROM " + Store::qualified(Db::WWW, "head") + " LIMIT 1")) {
        auto dates = util::headerDateTexts(session.yearDisplayMode, 0, defaults.fiscalStart, defaults.fiscalStart,
                                           defaults.to);
        if (table != MonthlyTable::BalanceSheet)
            r.heading.periodFrom = dates.from;
        r.heading.periodTo = dates.to;
        r.heading.corporation = w->getText("法人名");
        r.heading.unitName = w->getText("施設名");
    }
    r.heading.corporationLabel = session.corporationLabel;
    r.heading.unitLabel = session.unitLabel;
    r.amountFont = 7;
    r.nameFont = 7;
    r.columns.push_back({"科　　目", 30, reports::Align::Left, false});
    for (const auto& h : monthHeadings(defaults.fiscalStart))
        r.columns.push_back({h, 11, reports::Align::Right, true});
    r.columns.push_back({table == MonthlyTable::NetAssets ? "執行額" : "合　　計", 12, reports::Align::Right, true});

    // Column positions are fixed: 0 code, 1 name, 2 FlgA, 3 月合計, and 4 … 15 for M1 … M12; the
    // row.at calls below rely on them.
    std::string cols = "code, \"科目名\", FlgA, \"月合計\"";
    for (int k = 1; k <= 12; ++k)
        cols += ", M" + std::to_string(k);
    std::string sql = "SELECT " + cols + " FROM " +
                      Store::qualified(Db::WWW, table == MonthlyTable::Funds ? "tukibetu2" : "tukibetu");
    // The balance sheet is ordered by FlgC before code, so the rows of each nature come together.
    sql += table == MonthlyTable::BalanceSheet ? " WHERE FlgB=1 ORDER BY FlgC, code"
           : table == MonthlyTable::NetAssets  ? " WHERE FlgB=2 ORDER BY code"
                                               : " ORDER BY SNo";
    for (const auto& row : store.query(sql)) {
        // A null FlgA or FlgA 9 marks a heading: it has no code, and its cells carry neither value
        // nor text.
        bool heading = row.isNull("FlgA") || row.getInt("FlgA") == 9;
        reports::Row out;
        out.code = heading ? std::string() : row.getText("code");
        out.cells.push_back({row.getText("科目名"), std::nullopt, std::nullopt, 0});
        bool any = false;
        // In a non-heading row, a null figure gets value 0 but no text, so it prints blank.
        // Negative amounts use the triangle style.
        auto cell = [&](const Value& v) {
            reports::Cell c;
            if (!store::isNull(v) && !heading) {
                c.value = store::asInt(v);
                c.text = util::formatAmount(Money(*c.value), util::NegativeStyle::Triangle);
            } else if (!heading) {
                c.value = 0;
            }
            return c;
        };
        for (int k = 1; k <= 12; ++k) {
            const auto& v = row.at(static_cast<std::size_t>(3 + k));
            if (!store::isNull(v) && store::asInt(v) != 0)
                any = true;
            out.cells.push_back(cell(v));
        }
        // Cumulative mode has no total: the month-end balances do not add up.
        out.cells.push_back(mode == MonthlyMode::Cumulative ? reports::Cell{} : cell(row.at(3)));
        // A row is left out only when no month has a figure (a sum of 0 over moving months stays).
        if (!zeroRows && !heading && !any)
            continue;
        // Non-heading rows with FlgA 3 or higher are printed bold.
        out.bold = !heading && row.getInt("FlgA") >= 3;
        out.heading = heading;
        r.rows.push_back(std::move(out));
    }
    return r;
}

} // namespace koeki::compute
