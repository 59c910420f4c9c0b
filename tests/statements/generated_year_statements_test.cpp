// On a generated corporation-year, for every template chart, every unit, the full year and a half
// year, the printed statements agree with each other: the balance sheet balances, the net-asset
// statement closes on the balance sheet's net assets, the receipts-and-payments statement carries
// forward the working capital, and the property inventory's net assets are the balance sheet's.
#include "compute/computation_run.h"
#include "core/startup.h"
#include "core/unit_choice.h"
#include "corporation_year.h"
#include "statements/financial_statements.h"
#include "statements/property_inventory.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

using namespace koeki;
using koeki::util::Date;

namespace {

// The figure in column `column` (0 is the name) of the row printed for `code`.
std::optional<std::int64_t> figure(const reports::Report& r, const std::string& code, std::size_t column = 1) {
    for (const auto& row : r.rows)
        if (row.code == code && column < row.cells.size())
            return row.cells[column].value;
    return std::nullopt;
}

// The rows without figures (the chart's section headings) are marked as headings, which print never
// leaves at the foot of a page: 「２．経常外増減の部」 and 「Ⅱ　負債の部」 used to end pages alone.
void expectHeadingsMarked(const reports::Report& r) {
    int headings = 0;
    for (const auto& row : r.rows) {
        bool figures = false;
        for (std::size_t c = 1; c < row.cells.size(); ++c)
            figures = figures || row.cells[c].value.has_value();
        EXPECT_EQ(row.heading, !figures) << r.jobTitle << " " << row.cells[0].text;
        headings += row.heading;
    }
    EXPECT_GT(headings, 0) << r.jobTitle;
}

class GeneratedYearStatements : public ::testing::TestWithParam<int> {};

TEST_P(GeneratedYearStatements, StatementsAgree) {
    const int chart = GetParam();
    test::TempDir dir;
    bench::generateCorporationYear(dir.str(), 2000, "", 11, chart);
    store::Store s;
    core::Session session;
    ASSERT_TRUE(core::openProgramDirectory(s, session, dir.str()));
    ASSERT_TRUE(core::login(s, session, "4817").accepted);
    core::readProgramHeader(s, session);
    ASSERT_TRUE(core::initialiseDataPath(s, session, Date::fromYmd(2016, 5, 1)));
    auto one = [&](const std::string& sql) { return store::asInt(s.queryOne(sql)->at(0)); };
    auto code = [&](const std::string& where) {
        return s.queryOne("SELECT code FROM \"WWW\".\"kamoku\" WHERE " + where + " ORDER BY code DESC LIMIT 1")
            ->getText("code");
    };
    statements::StatementPrintOptions options; // zero rows left out: the totals must stay
    for (int unit = 1; unit <= 3; ++unit) {
        for (Date to : {Date::fromYmd(2017, 3, 31), Date::fromYmd(2016, 9, 30)}) {
            SCOPED_TRACE("chart " + std::to_string(chart) + " unit " + std::to_string(unit) + " to " +
                         std::to_string(to.toInt()));
            core::commitUnitChoice(s, session, unit);
            auto result = compute::runComputation(s, session, Date::fromYmd(2016, 4, 1), to);
            ASSERT_TRUE(result.ok) << result.message;

            auto bs = statements::statementReport(s, session, statements::Statement::BalanceSheet,
                                                  statements::FundLayout::A, options);
            auto assets = figure(bs, code("FlgB=1 AND FlgA=4 AND FlgC=0"));
            auto liabilitiesAndNet = figure(bs, code("FlgB=1 AND FlgA=5 AND FlgC=1"));
            auto netAssets = figure(bs, code("FlgB=1 AND FlgG=140"));
            ASSERT_TRUE(assets && liabilitiesAndNet && netAssets);
            EXPECT_GT(*assets, 0);
            EXPECT_EQ(*assets, *liabilitiesAndNet);
            expectHeadingsMarked(bs);

            for (auto st : {statements::Statement::NetAssets, statements::Statement::NetAssetsBudget}) {
                auto pl = statements::statementReport(s, session, st, statements::FundLayout::A, options);
                auto closing = figure(pl, code("FlgB=2 AND FlgG=141"), st == statements::Statement::NetAssets ? 1 : 2);
                ASSERT_TRUE(closing);
                EXPECT_EQ(*closing, *netAssets);
                expectHeadingsMarked(pl);
            }

            std::int64_t workingCapital =
                one(R"(SELECT sum(CASE WHEN FlgC=0 THEN "残高合計" ELSE -"残高合計" END) FROM "WWW"."kamoku"
                       WHERE FlgG=1 AND FlgA=0)");
            // 決算 is the second amount in every layout but D (fifth) and B (third).
            const std::pair<statements::FundLayout, std::size_t> layouts[] = {{statements::FundLayout::A, 2},
                                                                              {statements::FundLayout::B, 3},
                                                                              {statements::FundLayout::B2, 2},
                                                                              {statements::FundLayout::C, 2},
                                                                              {statements::FundLayout::D, 5}};
            for (auto [layout, column] : layouts) {
                SCOPED_TRACE("layout " + std::to_string(static_cast<int>(layout)));
                auto funds = statements::statementReport(s, session, statements::Statement::Funds, layout, options);
                auto carried = figure(funds, "#0020", column);
                ASSERT_TRUE(carried);
                EXPECT_EQ(*carried, workingCapital);
            }

            auto inventory = statements::refreshPropertyInventory(s);
            EXPECT_EQ(inventory.netAssets, *netAssets);
            expectHeadingsMarked(statements::propertyInventoryReport(s, session, {}));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Charts, GeneratedYearStatements, ::testing::Values(1, 2, 3));

} // namespace
