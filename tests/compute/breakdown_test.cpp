// The breakdown by unit on a generated year: each unit column holds that unit's own figures, the
// subtotal column the sum of its units, the total column unit 0's figures, and the unit columns
// with the elimination column add up to the total.
#include "compute/breakdown.h"
#include "compute/computation_run.h"
#include "core/startup.h"
#include "core/unit_choice.h"
#include "corporation_year.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <map>

using namespace koeki;
using koeki::util::Date;

namespace {

using Column = std::map<std::string, std::int64_t>; // "k" + code / "f" + SNo → figure

// Both queries must return the key in column "k" and the figure in column 1; an empty figure
// counts as 0, and the "k"/"f" prefixes keep account codes and fund SNo apart in one map.
Column read(store::Store& s, const std::string& accountSql, const std::string& fundSql) {
    Column c;
    for (const auto& r : s.query(accountSql))
        c["k" + r.getText("k")] = store::isNull(r.at(1)) ? 0 : store::asInt(r.at(1));
    for (const auto& r : s.query(fundSql))
        c["f" + r.getText("k")] = store::isNull(r.at(1)) ? 0 : store::asInt(r.at(1));
    return c;
}

Column byUnit(store::Store& s, const char* column) {
    std::string col = std::string("\"") + column + "\"";
    // Rows with FlgA 9 are left out, which are the rows the heading check below expects to stay
    // empty.
    return read(s, "SELECT code AS k, " + col + " FROM \"WWW\".\"Bumonbetu\" WHERE FlgA<>9",
                "SELECT SNo AS k, " + col + " FROM \"WWW\".\"Bumonbetu2\" WHERE FlgA<>9");
}

// Reads the work tables, which hold only the last computation, so call it right after the run
// whose figures are wanted.
Column ownFigures(store::Store& s) {
    return read(s, R"(SELECT code AS k, "残高合計" FROM "WWW"."kamoku" WHERE FlgA<>9)",
                R"(SELECT SNo AS k, "残高合計" FROM "WWW"."kamoku2" WHERE FlgA<>9)");
}

TEST(BreakdownTest, ColumnsAreTheUnitsSubtotalsAndTotal) {
    // The second pass generates internal transfers, so the elimination column must then hold a
    // figure for 61000.
    for (bool internal : {false, true}) {
        SCOPED_TRACE(internal ? "with internal transfers" : "plain");
        test::TempDir dir;
        bench::generateCorporationYear(dir.str(), 3000, "", 5, 1, internal);
        store::Store s;
        core::Session session;
        ASSERT_TRUE(core::openProgramDirectory(s, session, dir.str()));
        ASSERT_TRUE(core::login(s, session, "4817").accepted);
        core::readProgramHeader(s, session);
        ASSERT_TRUE(core::initialiseDataPath(s, session, Date::fromYmd(2016, 5, 1)));
        // F1=2 turns unit 4 into the subtotal column, read below as 部門４ and captioned 小計.
        s.exec(R"(UPDATE "AAA"."BUMON" SET Bumonmei='小計', F1=2 WHERE code=4)");
        Date from = Date::fromYmd(2016, 6, 1), to = Date::fromYmd(2017, 2, 28);

        std::map<int, Column> own;
        // Each unit's figures are taken straight after its own run, because the next run refills
        // the same work tables.
        for (int u = 1; u <= 3; ++u) {
            core::commitUnitChoice(s, session, u);
            ASSERT_TRUE(compute::runComputation(s, session, from, to).ok);
            own[u] = ownFigures(s);
        }
        // Unit 0 is chosen and totalled before the breakdown; with eliminate true the breakdown
        // also fills the elimination column 部門５.
        core::commitUnitChoice(s, session, 0);
        compute::runTotalProcessing(s, session);
        auto result = compute::computeBreakdown(s, session, from, to, /*eliminate=*/true);
        ASSERT_TRUE(result.ok) << result.message;
        Column total = ownFigures(s); // unit 0's own figures are back in the work tables

        // Column names use full-width digits, so unit 1 maps to 部門１.
        for (int u = 1; u <= 3; ++u)
            EXPECT_EQ(byUnit(s, ("部門" + std::string(u == 1 ? "１" : u == 2 ? "２" : "３")).c_str()), own[u]) << u;
        auto c1 = byUnit(s, "部門１"), c2 = byUnit(s, "部門２"), c3 = byUnit(s, "部門３"), sub = byUnit(s, "部門４"),
             elim = byUnit(s, "部門５"), sum = byUnit(s, "部門合計");
        EXPECT_EQ(sum, total);
        // A key missing from a unit column reads as 0 through operator[], so accounts a unit never
        // used still add up.
        for (const auto& [k, v] : sub) {
            EXPECT_EQ(v, c1[k] + c2[k] + c3[k]) << k;
            EXPECT_EQ(sum[k], v + elim[k]) << k;
        }
        if (internal)
            EXPECT_NE(elim["k61000"], 0);
        // Columns beyond the list stay empty; headings carry no figures.
        EXPECT_TRUE(s.queryOne(R"(SELECT "部門６" FROM "WWW"."Bumonbetu" WHERE code='10110')")->isNull("部門６"));
        EXPECT_TRUE(s.queryOne(R"(SELECT "部門１" FROM "WWW"."Bumonbetu" WHERE FlgA=9 LIMIT 1)")->isNull("部門１"));

        auto report = compute::breakdownReport(s, session, compute::BreakdownView::BalanceSheet, {});
        ASSERT_EQ(report.columns.size(), 7u); // names, 3 units, subtotal, elimination, total
        EXPECT_EQ(report.columns[4].caption, "小計");
        EXPECT_EQ(report.columns[5].caption, "内部取引消去");
        EXPECT_EQ(report.orientation, reports::Orientation::Landscape);
        // Cell 1 is unit 1, cell 4 the subtotal and cell 6 the total, following the seven-column
        // layout checked above.
        for (const auto& row : report.rows)
            if (row.code == "10120") {
                EXPECT_EQ(row.cells[1].value, c1["k10120"]);
                EXPECT_EQ(row.cells[4].value, sub["k10120"]);
                EXPECT_EQ(row.cells[6].value, sum["k10120"]);
            }
    }
}

} // namespace
