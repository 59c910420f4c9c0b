#include "budget/previous_actuals.h"

#include "budget/budget_report_heading.h"
#include "util/money.h"

#include <map>

namespace koeki::budget {

using compute::PassRules;
using compute::SignRule;
using compute::TotalRow;
using store::Db;
using store::Store;
using store::Transaction;
using store::Value;
using util::Money;

namespace {

std::optional<int> optInt(const store::Record& r, const char* f) {
    return r.isNull(f) ? std::optional<int>() : std::optional<int>(static_cast<int>(r.getInt(f)));
}

bool is(const TotalRow& r, const char* level) {
    return r.level == level;
}

void saveActualValues(Store& store, int unit, const std::vector<ActualRow>& rows) {
    auto update =
        store.prepare("UPDATE " + Store::qualified(Db::AAA, "Mkamoku") + " SET \"前年実績\"=? WHERE B_ID=? AND code=?");
    for (const auto& r : rows) {
        update.reset();
        update.bindAll({r.value() ? Value{r.value()->yen()} : Value{}, std::int64_t(unit), r.code});
        update.step();
    }
}

void combineUnitZeroActuals(Store& store) {
    std::string m = Store::qualified(Db::AAA, "Mkamoku");
    store.exec("UPDATE " + m + " SET \"前年実績\"=NULL WHERE B_ID=0 AND FlgB=2");
    // Every unit takes part here, whatever its consolidation mark; units in order.
    for (int u = 1; u <= core::kHighestUnit; ++u)
        store.exec("UPDATE " + m + " AS z SET \"前年実績\"=COALESCE(z.\"前年実績\", 0) + s.\"前年実績\" FROM " + m +
                       " AS s WHERE z.B_ID=0 AND z.FlgB=2 AND s.B_ID=? AND s.FlgB=2 AND s.code=z.code AND "
                       "s.\"前年実績\" IS NOT NULL",
                   {std::int64_t(u)});
}

} // namespace

std::vector<ActualRow> loadActualRows(Store& store, int unit, Side side) {
    std::string where = " WHERE B_ID=? AND FlgB=2";
    if (side == Side::Credit)
        where += " AND FlgC=1";
    if (side == Side::Debit)
        where += " AND FlgC=0";
    std::vector<ActualRow> out;
    for (const auto& r : store.query("SELECT code, \"科目名\", FlgA, FlgC, FlgE, FlgG, \"前年実績\" FROM " +
                                         Store::qualified(Db::AAA, "Mkamoku") + where + " ORDER BY code",
                                     {std::int64_t(unit)})) {
        ActualRow a;
        a.code = r.getText("code");
        a.name = r.getText("科目名");
        a.level = optInt(r, "FlgA");
        a.nature = optInt(r, "FlgC");
        a.smallMark = optInt(r, "FlgE");
        a.role = optInt(r, "FlgG");
        a.row.level = a.level ? std::to_string(*a.level) : "";
        a.row.nature = a.nature ? std::to_string(*a.nature) : "";
        a.row.smallMark = a.smallMark.value_or(0);
        a.row.columns.push_back(r.isNull("前年実績") ? Amount() : Amount(Money(r.getInt("前年実績"))));
        out.push_back(std::move(a));
    }
    return out;
}

bool isActualEnterable(const ActualRow& row) {
    int role = row.role.value_or(0);
    if (role == 112 || role == 132)
        return true;
    return row.level == 0 && role != 110 && row.smallMark.value_or(0) != 10;
}

void saveActual(Store& store, int unit, const std::string& code, const Amount& value) {
    store.exec("UPDATE " + Store::qualified(Db::AAA, "Mkamoku") + " SET \"前年実績\"=? WHERE B_ID=? AND code=?",
               {value ? Value{value->yen()} : Value{}, std::int64_t(unit), code});
}

void totalActualRows(std::vector<ActualRow>& rows) {
    std::vector<TotalRow*> list;
    for (auto& r : rows) {
        if (r.level == 9)
            r.value().reset(); // a heading never keeps a figure
        list.push_back(&r.row);
    }
    auto posting = [](const TotalRow& r) { return is(r, "0"); };

    PassRules small{true, SignRule::ByNature, true, {}, {}};
    small.accumulators.push_back({[](const TotalRow& r) { return r.level != "0" && r.level != "1"; },
                                  [](const TotalRow& r) { return is(r, "1"); },
                                  [](const TotalRow& r) { return is(r, "1"); },
                                  [](const TotalRow& r) { return is(r, "0") && r.smallMark == 1; }});
    compute::totalPass(list, small);
    compute::totalPass(list, compute::majorTotalsByNature());

    PassRules block{false, SignRule::ByNature, true, {}, {}};
    block.accumulators.push_back(
        {{}, [](const TotalRow& r) { return is(r, "4"); }, [](const TotalRow& r) { return is(r, "4"); }, posting});
    compute::totalPass(list, block);

    // Only posting rows count here, and a level-8 row resets the two shorter sums after writing.
    PassRules diff{false, SignRule::Running, true, {}, {}};
    diff.accumulators.push_back({{}, [](const TotalRow& r) { return is(r, "8"); }, {}, posting});
    diff.accumulators.push_back({{},
                                 [](const TotalRow& r) { return is(r, "7"); },
                                 [](const TotalRow& r) { return is(r, "7") || is(r, "8"); },
                                 posting});
    diff.accumulators.push_back({{},
                                 [](const TotalRow& r) { return is(r, "6"); },
                                 [](const TotalRow& r) { return is(r, "6") || is(r, "7") || is(r, "8"); },
                                 posting});
    compute::totalPass(list, diff);

    // Net-asset rows: 111 = 112 + 113 + 114, 121 = 122 … 124, 131 = 132 … 134; 141 always written.
    std::array<Money, 3> sums{};
    for (const auto& r : rows) {
        int g = r.role.value_or(0);
        for (int k = 0; k < 3; ++k)
            if (g >= 112 + 10 * k && g <= 114 + 10 * k)
                sums[k] += compute::valueOf(r.value());
    }
    for (auto& r : rows) {
        int g = r.role.value_or(0);
        if (g == 111 || g == 121 || g == 131) {
            Money v = sums[(g - 111) / 10];
            r.value() = v.isZero() ? Amount() : Amount(v);
        } else if (g == 141) {
            r.value() = sums[0] + sums[1] + sums[2];
        }
    }
}

void recalculateActuals(Store& store, int unit) {
    Transaction tx(store);
    if (unit == 0)
        combineUnitZeroActuals(store);
    auto rows = loadActualRows(store, unit);
    totalActualRows(rows);
    saveActualValues(store, unit, rows);
    tx.commit();
}

reports::Report previousActualsReport(Store& store, const core::Session& session, int unit, Side side) {
    reports::Report r;
    r.jobTitle = "前年度事業実績";
    r.heading = budgetReportHeading(store, session, unit, "前年度事業実績");
    r.columns = {{"科目コード", 14, reports::Align::Left, false},
                 {"科目名", 50, reports::Align::Left, false},
                 {"前年実績", 22, reports::Align::Right, true}};
    for (const auto& a : loadActualRows(store, unit, side)) {
        int level = a.level.value_or(9); // an empty level is a heading
        Money v = compute::valueOf(a.value());
        if (level < 9 && v.isZero())
            continue;
        reports::Row row;
        if (level == 0)
            row.code = a.code;
        row.cells.push_back({a.code, {}, {}, 0});
        row.cells.push_back({a.name, {}, {}, 0});
        reports::Cell c;
        if (!v.isZero())
            c.text = util::formatAmount(v, util::NegativeStyle::Minus);
        if (level != 9)
            c.value = v.yen();
        row.cells.push_back(c);
        row.bold = level >= 2 && level <= 8;
        row.heading = level == 9;
        r.rows.push_back(std::move(row));
    }
    return r;
}

} // namespace koeki::budget
