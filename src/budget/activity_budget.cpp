#include "budget/activity_budget.h"

#include "masters/accounting_standard.h"
#include "statements/activity_statement.h"
#include "util/money.h"

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

namespace koeki::budget {

using reports::Align;
using reports::Cell;
using reports::Column;
using statements::ActivityColumn;
using statements::ActivityFigures;
using statements::ActivityRow;
using statements::ValueColumn;
using store::Db;
using store::Store;

namespace {

// One figure of a budget row (its effective budget, previous budget, …).
using Figure = std::function<std::int64_t(const BudgetRow&)>;

Figure column(BudgetColumn c) {
    return [c](const BudgetRow& r) { return compute::valueOf(r.at(c)).yen(); };
}

// The figures of the activity statement with one column per figure set and unit (unit 0: each
// unit of the total, then the elimination of that set); setColumns lists each set's columns.
struct BudgetFigures {
    ActivityFigures figures;
    std::vector<std::vector<int>> setColumns;
    std::map<std::string, BudgetRow> ownRows; // the statement unit's rows by code (notes)
};

std::map<std::string, BudgetRow> rowsOf(Store& store, int unit, const StepSwitches& switches) {
    std::map<std::string, BudgetRow> out;
    for (auto& r : loadBudgetRows(store, BudgetTable::NetAssets, unit)) {
        // The effective budget from the steps switched on, as the totalling would make it.
        recomputeEnteredRow(r, BudgetTab::NetAssets, switches);
        out.emplace(r.code, std::move(r));
    }
    return out;
}

std::vector<int> unitsOf(Store& store, int unit) {
    if (unit != 0)
        return {unit};
    std::vector<int> units;
    for (const auto& r : store.query("SELECT code FROM " + Store::qualified(Db::AAA, "BUMON") +
                                     " WHERE code BETWEEN 1 AND 19 AND F1=1 ORDER BY code"))
        units.push_back(static_cast<int>(r.getInt("code")));
    return units;
}

BudgetFigures budgetFigures(Store& store, const core::Session& session, int unit, const std::vector<Figure>& sets,
                            const StepSwitches& switches) {
    BudgetFigures b;
    auto& f = b.figures;
    f.unit = unit;
    f.accounts = statements::activityAccounts(store, Db::AAA);
    auto units = unitsOf(store, unit);
    std::vector<std::map<std::string, BudgetRow>> unitRows;
    for (int u : units)
        unitRows.push_back(rowsOf(store, u, switches));
    b.ownRows = unit == 0 ? rowsOf(store, 0, switches) : unitRows.front();

    auto figure = [](const std::map<std::string, BudgetRow>& rows, const std::string& code, const Figure& set) {
        auto it = rows.find(code);
        return it == rows.end() ? std::int64_t(0) : set(it->second);
    };
    auto creditPositive = [](std::int64_t v, int nature) { return nature == 0 ? -v : v; };
    auto addColumn = [&](ActivityColumn c) {
        f.columns.push_back(std::move(c));
        f.openingGeneral.push_back(0);
        f.openingDesignated.push_back(0);
        for (auto& a : f.accounts) {
            a.current.push_back(0);
            a.previous.push_back(0);
        }
        return f.columns.size() - 1;
    };
    for (const auto& set : sets) {
        std::vector<int> columns;
        for (std::size_t i = 0; i < units.size(); ++i) {
            ActivityColumn c;
            c.unit = units[i];
            c.name = session.unitNames[static_cast<std::size_t>(units[i])];
            c.activity = masters::unitActivity(store, units[i]);
            auto col = addColumn(c);
            for (auto& a : f.accounts)
                a.current[col] = creditPositive(figure(unitRows[i], a.code, set), a.nature);
            for (const auto& [code, r] : unitRows[i]) {
                int role = r.role.value_or(0);
                if (role == 112 || role == 122)
                    f.openingGeneral[col] += set(r);
                else if (role == 132)
                    f.openingDesignated[col] += set(r);
            }
            columns.push_back(static_cast<int>(col));
        }
        if (unit == 0) {
            // Unit 0 takes the internal-transaction accounts (FlgG 30) as the budget screen combined
            // them ("合計合計から除く" leaves them out); what it left out is eliminated here.
            ActivityColumn c;
            c.name = "内部取引消去";
            c.elimination = true;
            auto col = addColumn(c);
            for (auto& a : f.accounts) {
                auto it = b.ownRows.find(a.code);
                if (it == b.ownRows.end() || it->second.role.value_or(0) != 30)
                    continue;
                std::int64_t sum = 0;
                for (const auto& rows : unitRows)
                    sum += figure(rows, a.code, set);
                a.current[col] = creditPositive(set(it->second) - sum, a.nature);
            }
            columns.push_back(static_cast<int>(col));
        }
        b.setColumns.push_back(columns);
    }
    return b;
}

Cell amount(std::int64_t v, int zeroDisplay) {
    Cell c;
    c.value = v;
    if (!(v == 0 && zeroDisplay == 1))
        c.text = util::formatAmount(util::Money(v), util::NegativeStyle::Triangle);
    return c;
}

Column textColumn(const std::string& caption, double width) {
    return {caption, width, Align::Left, false};
}
Column amountColumn(const std::string& caption, double width) {
    return {caption, width, Align::Right, true};
}

std::string amountUnit(Store& store) {
    return masters::standardHeadingText(masters::accountingStandard(store)) + "（単位　　円）";
}

// The statement's rows as report rows: headings without figures, totals bold (shaded unless switched
// off), the difference of the first two values appended when asked, the account's note when given.
void addRows(reports::Report& r, const std::vector<ActivityRow>& rows, std::size_t valueCount, bool difference,
             int zeroDisplay, bool shading, const std::function<std::string(const std::string&)>& note) {
    for (const auto& a : rows) {
        reports::Row row;
        row.code = a.code;
        row.cells.push_back(Cell{a.name, {}, {}, 0});
        if (a.heading) {
            row.cells.resize(r.columns.size());
        } else {
            for (std::size_t i = 0; i < valueCount; ++i)
                row.cells.push_back(amount(a.values[i], zeroDisplay));
            if (difference)
                row.cells.push_back(amount(a.values[0] - a.values[1], zeroDisplay));
            if (note)
                row.cells.push_back(Cell{a.code.empty() ? std::string() : note(a.code), {}, {}, 0});
        }
        row.bold = a.total || a.heading;
        row.heading = a.heading;
        row.shaded = shading && a.total;
        r.rows.push_back(std::move(row));
    }
    if (!r.rows.empty())
        r.rows.back().ruleBelow = true;
}

// Unit 0's value columns: the units by class (公 first, then 収, 法人, unset), a subtotal for a
// kind of several units, the elimination when it holds figures, and the total.
std::vector<ValueColumn> unitZeroColumns(const BudgetFigures& b) {
    const auto& f = b.figures;
    std::vector<int> units;
    int elimination = -1;
    for (int c : b.setColumns.front()) {
        if (f.columns[static_cast<std::size_t>(c)].elimination)
            elimination = c;
        else
            units.push_back(c);
    }
    auto rank = [&](int c) {
        const auto& a = f.columns[static_cast<std::size_t>(c)].activity;
        return a ? std::make_tuple(a->order(), a->number) : std::make_tuple(3, 0);
    };
    std::stable_sort(units.begin(), units.end(), [&](int x, int y) { return rank(x) < rank(y); });
    std::vector<ValueColumn> values;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto& c = f.columns[static_cast<std::size_t>(units[i])];
        values.push_back({(c.activity ? c.activity->text() + " " : std::string()) + c.name, {units[i]}, 0, false});
        const auto& next = i + 1 < units.size() ? f.columns[static_cast<std::size_t>(units[i + 1])].activity
                                                : std::optional<masters::Activity>();
        if (!c.activity || c.activity->kind == 'H' || (next && next->kind == c.activity->kind))
            continue;
        std::vector<int> kind;
        for (int u : units) {
            const auto& a = f.columns[static_cast<std::size_t>(u)].activity;
            if (a && a->kind == c.activity->kind)
                kind.push_back(u);
        }
        if (kind.size() > 1)
            values.push_back({c.activity->kind == 'K' ? "公益目的事業計" : "収益事業等計", kind, 0, false});
    }
    if (elimination >= 0) {
        bool any = std::any_of(f.accounts.begin(), f.accounts.end(), [&](const statements::ActivityAccount& a) {
            return a.current[static_cast<std::size_t>(elimination)] != 0;
        });
        if (any)
            values.push_back({"内部取引消去", {elimination}, 0, false});
    }
    values.push_back({"合　　　計", b.setColumns.front(), 0, false});
    return values;
}

void wideLayout(reports::Report& r, const std::vector<ValueColumn>& values) {
    r.columns.push_back(textColumn("科　　　　　目", 34));
    for (const auto& v : values)
        r.columns.push_back(amountColumn(v.caption, 16));
    if (values.size() > 4)
        r.orientation = reports::Orientation::Landscape;
    r.fixedColumns = 1;
    r.columnsPerPage = 6;
}

} // namespace

bool activityFormOffered(Store& store) {
    return masters::accountingStandard(store) == masters::Standard::R6;
}

reports::Report activityBudgetStatement(Store& store, const core::Session& session, int unit, bool nextYear,
                                        const BudgetStatementOptions& o, const StepSwitches& switches,
                                        std::optional<util::Date> endDate) {
    auto r = budgetStatementFrame(store, session, unit, unit == 0 ? "収支予算書内訳表" : "収支予算書", nextYear, o,
                                  endDate);
    r.heading.amountUnit = amountUnit(store);
    r.orientation = reports::Orientation::Portrait;
    const bool detail = o.smallAccounts == 0;
    const bool shading = o.shading == 0;
    Figure budget = column(nextYear ? kNextBudget : kBudget);
    Figure before = column(nextYear ? kBudget : kPreviousBudget);

    if (unit == 0) {
        auto b = budgetFigures(store, session, 0, {budget}, switches);
        auto values = unitZeroColumns(b);
        wideLayout(r, values);
        addRows(r, statements::activityRows(b.figures, values, false, detail), values.size(), false, o.zeroDisplay,
                shading, {});
        return r;
    }

    auto b = budgetFigures(store, session, unit, {budget, before}, switches);
    std::vector<ValueColumn> values{{"本年度予算額", b.setColumns[0], 0, false},
                                    {"前年度予算額", b.setColumns[1], 0, false}};
    const bool withNotes = o.notes == 0;
    if (withNotes)
        r.columns = {textColumn("科　　　　　目", 60), amountColumn("本年度予算額", 25),
                     amountColumn("前年度予算額", 25), amountColumn("増  減", 25), textColumn("備　　　考", 45)};
    else
        r.columns = {textColumn("科　　　　　目", 65), amountColumn("本年度予算額", 35),
                     amountColumn("前年度予算額", 35), amountColumn("増  減", 35)};
    std::function<std::string(const std::string&)> note;
    if (withNotes)
        note = [&](const std::string& code) {
            auto it = b.ownRows.find(code);
            return it == b.ownRows.end() ? std::string() : nextYear ? it->second.note2 : it->second.note;
        };
    addRows(r, statements::activityRows(b.figures, values, false, detail), values.size(), true, o.zeroDisplay, shading,
            note);
    return r;
}

reports::Report activitySupplementaryBudget(Store& store, const core::Session& session, int unit, int step,
                                            const SupplementaryOptions& o, std::optional<util::Date> endDate,
                                            util::Date printDate) {
    auto r = supplementaryFrame(store, session, unit, "収支", step, o, endDate, printDate);
    r.heading.amountUnit = amountUnit(store);
    // The switches do not apply here: the budget before revision n is the initial budget and every
    // revision before it.
    Figure before = [step](const BudgetRow& row) {
        std::int64_t v = compute::valueOf(row.at(kInitial)).yen();
        for (int k = 1; k < step; ++k)
            v += compute::valueOf(row.at(static_cast<BudgetColumn>(kInitial + k))).yen();
        return v;
    };
    Figure revision = column(static_cast<BudgetColumn>(kInitial + step));
    Figure after = [=](const BudgetRow& row) { return before(row) + revision(row); };
    auto b = budgetFigures(store, session, unit, {before, revision, after}, StepSwitches{});
    std::vector<ValueColumn> values{{"既定予算額", b.setColumns[0], 0, false},
                                    {"補正予算額", b.setColumns[1], 0, false},
                                    {"合計額", b.setColumns[2], 0, false}};
    const bool withNotes = o.notes == 0 && unit != 0;
    r.columns = supplementaryColumns(withNotes);
    std::function<std::string(const std::string&)> note;
    if (withNotes)
        note = [&](const std::string& code) {
            auto it = b.ownRows.find(code);
            return it == b.ownRows.end() ? std::string() : it->second.note;
        };
    addRows(r, statements::activityRows(b.figures, values, false, o.smallAccounts == 0), values.size(), false,
            o.zeroDisplay, o.shading == 0, note);
    return r;
}

} // namespace koeki::budget
