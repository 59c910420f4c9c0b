// The ledgers against the trial balance: on a generated corporation-year every account's ledger opens
// with its 前残高, adds up to its period debits and credits and closes on its 残高合計; the same for
// sub-accounts and for the fund lines against the fund view.
#include "books/fund_ledger.h"
#include "books/general_ledger.h"
#include "compute/computation_run.h"
#include "core/startup.h"
#include "core/unit_choice.h"
#include "corporation_year.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

using namespace koeki;
using koeki::util::Date;

namespace {

struct Figures {
    std::int64_t opening = 0, debit = 0, credit = 0, closing = 0;
};

std::map<std::string, Figures> figures(store::Store& s, const std::string& sql) {
    std::map<std::string, Figures> out;
    for (const auto& r : s.query(sql))
        out[r.getText("k")] = {r.getInt("前残高"), r.getInt("借方"), r.getInt("貸方"), r.getInt("残高合計")};
    return out;
}

void expectAgrees(const books::LedgerListing& l, const Figures& f) {
    SCOPED_TRACE(l.code + l.subCode + " " + l.name);
    ASSERT_GE(l.rows.size(), 2u);
    EXPECT_EQ(l.rows.front().kind, books::LedgerRowKind::Opening);
    EXPECT_EQ(l.rows.front().balance, f.opening);
    EXPECT_EQ(l.debitTotal, f.debit);
    EXPECT_EQ(l.creditTotal, f.credit);
    EXPECT_EQ(l.rows.back().kind, books::LedgerRowKind::Total);
    EXPECT_EQ(l.rows.back().balance, f.closing);
    EXPECT_EQ(l.closing, f.closing);
    // The month totals add up to the period total.
    std::int64_t d = 0, c = 0;
    for (const auto& r : l.rows)
        if (r.kind == books::LedgerRowKind::MonthTotal) {
            d += r.debit;
            c += r.credit;
        }
    EXPECT_EQ(d, l.debitTotal);
    EXPECT_EQ(c, l.creditTotal);
}

TEST(LedgerTest, EveryLedgerAgreesWithTheTrialBalance) {
    test::TempDir dir;
    bench::generateCorporationYear(dir.str(), 4000);
    store::Store s;
    core::Session session;
    ASSERT_TRUE(core::openProgramDirectory(s, session, dir.str()));
    ASSERT_TRUE(core::login(s, session, "4817").accepted);
    core::readProgramHeader(s, session);
    ASSERT_TRUE(core::initialiseDataPath(s, session, Date::fromYmd(2016, 5, 1)));
    const std::pair<Date, Date> periods[] = {{Date::fromYmd(2016, 4, 1), Date::fromYmd(2017, 3, 31)},
                                             {Date::fromYmd(2016, 7, 1), Date::fromYmd(2016, 12, 31)}};
    int listedLines = 0;
    for (int unit = 1; unit <= 3; ++unit) {
        for (std::size_t p = 0; p < 2; ++p) {
            SCOPED_TRACE("unit " + std::to_string(unit) + " period " + std::to_string(p));
            core::commitUnitChoice(s, session, unit);
            session.adjustmentChoice = p == 1 ? 1 : 0;
            session.unsettledChoice = p == 1 ? 1 : 0;
            compute::setWorkPeriod(s, periods[p].first, periods[p].second);
            auto result = compute::runComputation(s, session, periods[p].first, periods[p].second);
            ASSERT_TRUE(result.ok) << result.message;
            books::prepareLedgerLines(s, session);

            auto accounts = figures(s, R"(SELECT code AS k, "前残高", "借方", "貸方", "残高合計" FROM "WWW"."kamoku"
                                          WHERE FlgA=0)");
            auto all = books::accountLedgers(s, session, "", "");
            ASSERT_EQ(all.size(), accounts.size());
            for (const auto& l : all) {
                // The net assets carried from the activity statement (role 110) hold figures that no
                // voucher line made; the printed ledger leaves that account out.
                if (l.role == 110)
                    continue;
                expectAgrees(l, accounts.at(l.code));
                listedLines += l.lineCount;
            }
            // One account alone (read through its code indexes) lists the same rows.
            for (const auto& l : all) {
                if (l.lineCount < 20)
                    continue;
                auto one = books::accountLedger(s, session, l.code);
                ASSERT_TRUE(one);
                ASSERT_EQ(one->rows.size(), l.rows.size());
                for (std::size_t i = 0; i < l.rows.size(); ++i) {
                    EXPECT_EQ(one->rows[i].balance, l.rows[i].balance);
                    EXPECT_EQ(one->rows[i].showBalance, l.rows[i].showBalance);
                    EXPECT_EQ(one->rows[i].voucher, l.rows[i].voucher);
                }
            }

            auto subs = figures(s, R"(SELECT kamoku_CD || hojo_CD AS k, "前残高", "借方", "貸方", "残高合計"
                                      FROM "WWW"."hojokamoku")");
            auto subLedgers = books::subAccountLedgers(s, session, "", "");
            EXPECT_FALSE(subLedgers.empty());
            for (const auto& l : subLedgers)
                expectAgrees(l, subs.at(l.code + l.subCode));

            auto funds = figures(s, R"(SELECT CAST(SNo AS TEXT) AS k, "前残高", "借方", "貸方", "残高合計"
                                       FROM "WWW"."kamoku2" WHERE FlgA=0 AND FlgC IN (0, 1))");
            auto fundListings = books::fundLedgers(s, session, std::nullopt, std::nullopt);
            int withLines = 0;
            for (const auto& l : fundListings) {
                if (!funds.count(l.code))
                    continue;
                expectAgrees(l, funds.at(l.code));
                withLines += l.lineCount > 0;
            }
            EXPECT_GT(withLines, 5);
        }
    }
    EXPECT_GT(listedLines, 4000);
}

} // namespace
