#include "compute/breakdown.h"

#include "compute/calc_funds.h"
#include "compute/computation_run.h"
#include "core/unit_choice.h"
#include "core/working_copy.h"
#include "util/date.h"
#include "util/era.h"
#include "util/errors.h"
#include "util/money.h"
#include "util/text.h"

#include <array>
#include <functional>
#include <map>

namespace koeki::compute {

using store::Db;
using store::Store;
using store::Transaction;
using store::Value;
using util::Money;

namespace {

std::string q(const std::string& s) {
    return Store::quoteIdent(s);
}

std::string group(const char* g, int n) {
    return std::string(g) + util::toFullWidthDigits(n);
}

// The three figures of one row in one column.
struct Cell3 {
    Amount figure, budget, next;
};
// Per column: account code → figures, fund line SNo → figures.
struct ColumnFigures {
    std::map<std::string, Cell3> accounts;
    std::map<int, Cell3> funds;
};

// The lines of one column of unit 0's voucher working copy.
void forEachColumnLine(Store& store, int column, const std::function<void(const core::UnitLine&)>& visit) {
    auto st = store.prepare("SELECT hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, tekiyou1, FlgU, FlgV "
                            "FROM " +
                            Store::qualified(Db::WWW, "denpyou1") + " WHERE FlgT=?");
    st.bind(1, Value{std::int64_t(column)});
    core::UnitLine line;
    auto text = [&](int i) {
        auto v = st.value(i);
        return store::isNull(v) ? std::string() : store::asText(v);
    };
    auto amount = [&](int i) {
        auto v = st.value(i);
        return store::isNull(v) ? std::optional<Money>() : std::optional<Money>(Money(store::asInt(v)));
    };
    while (st.step()) {
        line.date = util::Date::fromInt(static_cast<int>(store::asInt(st.value(0))));
        line.debitCode = text(1);
        line.creditCode = text(2);
        line.debitSub = text(3);
        line.creditSub = text(4);
        line.debit = amount(5);
        line.credit = amount(6);
        line.description = text(7);
        line.adjusting = store::asInt(st.value(8)) == 1;
        line.unsettled = store::asInt(st.value(9)) == 1;
        visit(line);
    }
}

// The computation of one column on the working copy the caller loaded: period figures, budgets
// with their totals, then the next-year budgets with theirs (the budget column recomputed from them).
RunResult computeColumn(Store& store, const Period& period, int column, ColumnFigures& out) {
    {
        AccountComputation accounts(store, period);
        FundComputation funds(store, period);
        bool stopped = false;
        forEachColumnLine(store, column, [&](const core::UnitLine& line) {
            if (stopped)
                return;
            if (!accounts.addLine(line)) {
                stopped = true;
                return;
            }
            funds.addLine(line);
        });
        accounts.finish();
        if (!accounts.result().ok)
            return accounts.result();
        funds.finish();
        for (const auto& a : accounts.accounts()) {
            auto& c = out.accounts[a.code];
            c.figure = a.row.columns[kClosing];
            c.budget = a.row.columns[kBudget];
            if (a.b == 1)
                c.next = a.row.columns[kBroughtForward];
        }
        for (const auto& f : funds.lines()) {
            auto& c = out.funds[f.sno];
            c.figure = f.row.columns[fClosing];
            c.budget = f.row.columns[fBudget];
        }
    }
    Transaction tx(store);
    store.exec("UPDATE " + Store::qualified(Db::WWW, "kamoku") + " SET \"予算\"=\"次年度予算\"");
    store.exec("UPDATE " + Store::qualified(Db::WWW, "kamoku2") + " SET \"予算\"=\"次年度予算\"");
    tx.commit();
    AccountComputation accounts(store, period);
    FundComputation funds(store, period);
    accounts.finish();
    funds.finish();
    for (const auto& a : accounts.accounts())
        if (a.b != 1)
            out.accounts[a.code].next = a.row.columns[kBudget];
    for (const auto& f : funds.lines())
        out.funds[f.sno].next = f.row.columns[fBudget];
    return {};
}

// The elimination column computes on unit 0's rows holding only what the merge put into it: the
// budgets of the internal-transaction accounts, negated.
void loadEliminationRows(Store& store, int column) {
    core::Session total;
    total.currentUnit = 0;
    total.currentUnitText = "0";
    core::loadWorkingCopy(store, total);
    std::string clear;
    for (const char* c : {"当初予算", "補正額１", "補正額２", "補正額３", "補正額４", "補正額５", "前年度予算",
                          "予算増減額", "予算増減額２", "期首繰越", "前残高", "借方", "貸方", "残高", "残高合計"})
        clear += std::string(", ") + q(c) + "=NULL";
    std::string b = q(group("予算", column)), n = q(group("残高", column));
    Transaction tx(store);
    store.exec("UPDATE " + Store::qualified(Db::WWW, "kamoku") + " AS w SET \"予算\"=(SELECT " + b + " FROM " +
               Store::qualified(Db::WWW, "Bumonbetu") + " AS m WHERE m.code=w.code), \"次年度予算\"=(SELECT " + n +
               " FROM " + Store::qualified(Db::WWW, "Bumonbetu") + " AS m WHERE m.code=w.code)" + clear);
    store.exec("UPDATE " + Store::qualified(Db::WWW, "kamoku2") + " AS w SET \"予算\"=(SELECT " + b + " FROM " +
               Store::qualified(Db::WWW, "Bumonbetu2") + " AS m WHERE m.SNo=w.SNo), \"次年度予算\"=(SELECT " + n +
               " FROM " + Store::qualified(Db::WWW, "Bumonbetu2") + " AS m WHERE m.SNo=w.SNo)" + clear);
    store.exec("UPDATE " + Store::qualified(Db::WWW, "hojokamoku") + " SET \"期首繰越\"=NULL, \"前残高\"=NULL");
    tx.commit();
}

// Which included columns each subtotal column adds: a column of kind k takes the included columns to
// its left since the last column of kind k or of a lower kind number.
std::map<int, std::vector<int>> subtotalMembers(const TotalColumns& columns) {
    std::map<int, std::vector<int>> members;
    std::array<std::vector<int>, 6> sets;
    for (int n = 1; n < columns.eliminationColumn(); ++n) {
        int kind = columns.columns[static_cast<std::size_t>(n - 1)].kind;
        if (kind >= 2 && kind <= 5) {
            members[n] = sets[static_cast<std::size_t>(kind)];
            for (int k = kind; k <= 5; ++k)
                sets[static_cast<std::size_t>(k)].clear();
        } else if (kind == 1) {
            for (int k = 2; k <= 5; ++k)
                sets[static_cast<std::size_t>(k)].push_back(n);
        }
    }
    return members;
}

Value v(const Amount& a) {
    return a ? Value{a->yen()} : Value{};
}

} // namespace

RunResult computeBreakdown(Store& store, const core::Session& session, util::Date from, util::Date to,
                           bool eliminate) {
    if (session.currentUnit != 0 || !session.totalDone)
        throw Refusal(core::kMsgNeedsUnit);
    Period period{session.fiscalStart, from, to, session.adjustmentChoice, session.unsettledChoice};
    if (!period.fiscalStart.isValid())
        period.fiscalStart = periodDefaults(store).fiscalStart;
    setWorkPeriod(store, from, to);
    auto columns = loadTotalColumns(store);
    // The columns read unit 0's voucher working copy; unit 0's own figures the merged lines.
    mergeVouchers(store, columns);
    eliminateFlaggedLines(store, columns, eliminate);
    core::Session total = session;
    total.eliminateMarked = eliminate;
    // The merge filled the by-unit tables with each column's budgets; the columns are computed on
    // each unit's own rows, then unit 0's rows come back for its own figures.
    mergeUnitMasters(store, columns);

    std::map<int, ColumnFigures> figures;
    for (int n = 1; n <= columns.eliminationColumn(); ++n) {
        const auto& c = columns.columns[static_cast<std::size_t>(n - 1)];
        if (c.kind != 1)
            continue;
        if (n == columns.eliminationColumn()) {
            loadEliminationRows(store, n);
        } else {
            core::Session unit;
            unit.currentUnit = c.unit;
            unit.currentUnitText = std::to_string(c.unit);
            core::loadWorkingCopy(store, unit);
        }
        auto result = computeColumn(store, period, n, figures[n]);
        if (!result.ok) {
            mergeUnitMasters(store, columns);
            return result;
        }
    }
    auto members = subtotalMembers(columns);
    for (const auto& [n, included] : members) {
        auto& out = figures[n];
        auto add = [](Amount& to, const Amount& a) {
            if (a)
                to = valueOf(to) + *a;
        };
        for (int m : included) {
            for (const auto& [code, f] : figures[m].accounts) {
                auto& t = out.accounts[code];
                add(t.figure, f.figure);
                add(t.budget, f.budget);
                add(t.next, f.next);
            }
            for (const auto& [sno, f] : figures[m].funds) {
                auto& t = out.funds[sno];
                add(t.figure, f.figure);
                add(t.budget, f.budget);
                add(t.next, f.next);
            }
        }
    }

    mergeUnitMasters(store, columns);
    auto totalRun = runComputation(store, total, from, to);
    if (!totalRun.ok)
        return totalRun;

    // Write the columns, then the total column from unit 0's own figures, then the clean-up.
    int count = columns.count();
    Transaction tx(store);
    for (const auto& [tableName, key] : {std::pair{"Bumonbetu", "code"}, std::pair{"Bumonbetu2", "SNo"}}) {
        bool accounts = std::string(tableName) == "Bumonbetu";
        std::string sets;
        for (int n = 1; n <= count; ++n)
            for (const char* g : {"部門", "予算", "残高"})
                sets += (sets.empty() ? "" : ", ") + q(group(g, n)) + "=?";
        auto update = store.prepare("UPDATE " + Store::qualified(Db::WWW, tableName) + " SET " + sets + " WHERE " +
                                    key + "=?");
        std::vector<Value> keys;
        for (const auto& r : store.query(std::string("SELECT ") + key + " FROM " +
                                         Store::qualified(Db::WWW, tableName)))
            keys.push_back(r.at(0));
        for (const auto& k : keys) {
            std::vector<Value> values;
            for (int n = 1; n <= count; ++n) {
                Cell3 cell;
                auto& col = figures[n];
                if (accounts) {
                    auto it = col.accounts.find(store::asText(k));
                    if (it != col.accounts.end())
                        cell = it->second;
                } else {
                    auto it = col.funds.find(static_cast<int>(store::asInt(k)));
                    if (it != col.funds.end())
                        cell = it->second;
                }
                values.push_back(v(cell.figure));
                values.push_back(v(cell.budget));
                values.push_back(v(cell.next));
            }
            values.push_back(k);
            update.reset();
            update.bindAll(values);
            update.step();
        }
    }
    store.exec("UPDATE " + Store::qualified(Db::WWW, "Bumonbetu") +
               " AS b SET \"予算\"=w.\"予算\", \"前残高\"=w.\"前残高\", \"部門合計\"=w.\"残高合計\", "
               "\"予算差異\"=w.\"差異\" FROM " +
               Store::qualified(Db::WWW, "kamoku") + " AS w WHERE w.code=b.code");
    store.exec("UPDATE " + Store::qualified(Db::WWW, "Bumonbetu2") +
               " AS b SET \"予算\"=w.\"予算\", \"前残高\"=w.\"前残高\", \"部門合計\"=w.\"残高合計\", "
               "\"予算差異\"=w.\"差異\" FROM " +
               Store::qualified(Db::WWW, "kamoku2") + " AS w WHERE w.SNo=b.SNo");
    for (const char* tableName : {"Bumonbetu", "Bumonbetu2"}) {
        std::string zero, clear;
        for (const char* c : {"予算", "前残高", "部門合計", "予算差異"}) {
            zero += (zero.empty() ? "" : ", ") + q(c) + "=ifnull(" + q(c) + ", 0)";
            clear += (clear.empty() ? "" : ", ") + q(c) + "=NULL";
        }
        for (int n = 1; n <= 20; ++n)
            for (const char* g : {"部門", "予算", "残高"}) {
                std::string col = q(group(g, n));
                if (n <= count)
                    zero += ", " + col + "=ifnull(" + col + ", 0)";
                clear += ", " + col + "=NULL";
            }
        std::string t = Store::qualified(Db::WWW, tableName);
        store.exec("UPDATE " + t + " SET " + zero + " WHERE FlgA BETWEEN 0 AND 8");
        store.exec("UPDATE " + t + " SET " + clear + " WHERE FlgA IS NULL OR FlgA=9");
    }
    tx.commit();
    return totalRun;
}

// --- The report --------------------------------------------------------------------------------------

const char* breakdownTabCaption(BreakdownView v) {
    switch (v) {
    case BreakdownView::BalanceSheet:
        return "貸借対照表内訳表";
    case BreakdownView::NetAssets:
        return "正味財産増減計算書内訳表";
    case BreakdownView::Funds:
        return "収支決算書内訳表";
    case BreakdownView::FundBudget:
        return "収支予算書内訳表";
    case BreakdownView::FundNextBudget:
        return "次年度収支予算書内訳表";
    case BreakdownView::NetAssetBudget:
        return "収支予算書（正味財産増減）";
    case BreakdownView::NetAssetNextBudget:
        return "次年度収支予算書（正味財産増減）";
    }
    return "";
}

namespace {

const char* reportTitle(BreakdownView v) {
    switch (v) {
    case BreakdownView::BalanceSheet:
        return "貸 借 対 照 表 内 訳 表";
    case BreakdownView::NetAssets:
        return "正 味 財 産 増 減 計 算 書 内 訳 表";
    case BreakdownView::Funds:
        return "収 支 計 算 書 内 訳 表";
    case BreakdownView::FundBudget:
        return "収 支 予 算 内 訳 表";
    case BreakdownView::FundNextBudget:
        return "次年度収支予算書内訳表";
    case BreakdownView::NetAssetBudget:
        return "収支予算書内訳表(正味財産増減)";
    case BreakdownView::NetAssetNextBudget:
        return "次年度予算書内訳表(正味財産増減)";
    }
    return "";
}

reports::Heading breakdownHeading(Store& store, const core::Session& session, const std::string& title) {
    reports::Heading h;
    h.title = title;
    if (auto w = store.queryOne("SELECT * FROM " + Store::qualified(Db::WWW, "head") + " LIMIT 1")) {
        auto dates = util::headerDateTexts(session.yearDisplayMode, 0,
                                           util::Date::fromInt(static_cast<int>(w->getInt("会計期首"))),
                                           util::Date::fromInt(static_cast<int>(w->getInt("自期日"))),
                                           util::Date::fromInt(static_cast<int>(w->getInt("至期日"))));
        h.periodFrom = dates.from;
        h.periodTo = dates.to;
        h.corporation = w->getText("法人名");
        h.unitName = w->getText("施設名");
    }
    h.corporationLabel = session.corporationLabel;
    h.unitLabel = session.unitLabel;
    return h;
}

reports::Cell amountCell(const Value& v) {
    reports::Cell c;
    if (store::isNull(v))
        return c;
    std::int64_t x = store::asInt(v);
    c.text = util::formatAmount(Money(x), util::NegativeStyle::Triangle);
    c.value = x;
    return c;
}

} // namespace

reports::Report breakdownReport(Store& store, const core::Session& session, BreakdownView view,
                                const BreakdownOptions& options) {
    auto columns = loadTotalColumns(store);
    bool accounts = view == BreakdownView::BalanceSheet || view == BreakdownView::NetAssets ||
                    view == BreakdownView::NetAssetBudget || view == BreakdownView::NetAssetNextBudget;
    const char* g = "部門";
    if (view == BreakdownView::FundBudget || view == BreakdownView::NetAssetBudget)
        g = "予算";
    if (view == BreakdownView::FundNextBudget || view == BreakdownView::NetAssetNextBudget)
        g = "残高";
    bool next = std::string(g) == "残高";

    reports::Report r;
    r.jobTitle = reportTitle(view);
    r.orientation = reports::Orientation::Landscape;
    r.heading = breakdownHeading(store, session, reportTitle(view));
    r.columns.push_back({"科　　目", 34, reports::Align::Left, false});
    std::vector<int> shown;
    for (int n = 1; n <= columns.count(); ++n) {
        const auto& c = columns.columns[static_cast<std::size_t>(n - 1)];
        bool elimination = n == columns.eliminationColumn();
        if ((elimination && !options.eliminationColumn) || (!elimination && c.hidden && !options.hiddenColumns))
            continue;
        shown.push_back(n);
        r.columns.push_back({c.name, 16, reports::Align::Right, true});
    }
    r.columns.push_back({r.heading.unitName.empty() ? std::string("合　　計") : r.heading.unitName, 18,
                         reports::Align::Right, true});
    r.fixedColumns = 1;
    r.columnsPerPage = std::max(1, options.columnsPerPage);

    std::string cols = std::string(accounts ? "code" : "code, SNo") + ", \"科目名\", FlgA, FlgB, \"予算\", \"部門合計\"";
    for (int n : shown)
        cols += ", " + q(group(g, n));
    for (int n = 1; n <= columns.count(); ++n)
        cols += ", " + q(group("残高", n));
    std::string sql = "SELECT " + cols + " FROM " + Store::qualified(Db::WWW, accounts ? "Bumonbetu" : "Bumonbetu2");
    if (view == BreakdownView::BalanceSheet)
        sql += " WHERE FlgB=1 ORDER BY FlgC, code";
    else if (accounts)
        sql += " WHERE FlgB=2 ORDER BY code";
    else
        sql += " WHERE FlgB=2 ORDER BY SNo";
    for (const auto& row : store.query(sql)) {
        std::size_t first = accounts ? 6 : 7;
        std::size_t nextFirst = first + shown.size();
        bool heading = row.isNull("FlgA") || row.getInt("FlgA") == 9;
        bool anyFigure = false;
        reports::Row out;
        out.code = heading ? std::string() : row.getText("code");
        out.cells.push_back({row.getText("科目名"), std::nullopt, std::nullopt, 0});
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const auto& v = row.at(first + i);
            if (!store::isNull(v) && store::asInt(v) != 0)
                anyFigure = true;
            out.cells.push_back(amountCell(v));
        }
        // The next-year total adds the included units' columns (not the subtotals).
        Money nextTotal;
        for (int n = 1; n <= columns.count(); ++n)
            if (columns.columns[static_cast<std::size_t>(n - 1)].kind == 1) {
                const auto& v = row.at(nextFirst + static_cast<std::size_t>(n - 1));
                if (!store::isNull(v))
                    nextTotal += Money(store::asInt(v));
            }
        Value total = next ? (heading ? Value{} : Value{nextTotal.yen()})
                           : (std::string(g) == "予算" ? row["予算"] : row["部門合計"]);
        if (!store::isNull(total) && store::asInt(total) != 0)
            anyFigure = true;
        out.cells.push_back(amountCell(total));
        int level = heading ? 9 : static_cast<int>(row.getInt("FlgA"));
        if (!options.zeroRows && !anyFigure && !heading && level <= 4)
            continue;
        out.bold = level >= 3;
        out.heading = heading;
        r.rows.push_back(std::move(out));
    }
    return r;
}

} // namespace koeki::compute
