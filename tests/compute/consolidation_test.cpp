// The total of the units: unit 0 equals the sum of the units, the internal transactions are reversed
// once however often the elimination runs, and the small rules of the merges.
#include "compute/computation_run.h"
#include "compute/consolidation.h"
#include "core/startup.h"
#include "core/unit_choice.h"
#include "corporation_year.h"
#include "support/installation.h"
#include "support/temp_home.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <map>

using namespace koeki;
using koeki::util::Date;

namespace {

struct Figures {
    std::int64_t opening = 0, debit = 0, credit = 0, closing = 0;
    bool operator==(const Figures&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Figures& f) {
    return os << f.opening << "/" << f.debit << "/" << f.credit << "/" << f.closing;
}
using Table = std::map<std::string, Figures>;

// 前残高, 借方, 貸方, 残高合計 of every work account ("k" + code) and fund line ("f" + SNo).
Table figures(store::Store& s) {
    Table t;
    auto read = [&](const std::string& sql, const std::string& prefix) {
        for (const auto& r : s.query(sql))
            t[prefix + r.getText("k")] = {r.getInt("前残高"), r.getInt("借方"), r.getInt("貸方"), r.getInt("残高合計")};
    };
    read(R"(SELECT code AS k, "前残高", "借方", "貸方", "残高合計" FROM "WWW"."kamoku")", "k");
    read(R"(SELECT SNo AS k, "前残高", "借方", "貸方", "残高合計" FROM "WWW"."kamoku2")", "f");
    return t;
}

struct Year {
    test::TempDir dir;
    store::Store s;
    core::Session session;
    Year(int chart, bool internal) {
        bench::generateCorporationYear(dir.str(), 3000, "", 11, chart, internal);
        if (!core::openProgramDirectory(s, session, dir.str()) || !core::login(s, session, "4817").accepted)
            throw std::runtime_error("login");
        core::readProgramHeader(s, session);
        if (!core::initialiseDataPath(s, session, Date::fromYmd(2016, 5, 1)))
            throw std::runtime_error("init");
    }
    Table unit(int u, Date from, Date to) {
        core::commitUnitChoice(s, session, u);
        auto result = compute::runComputation(s, session, from, to);
        EXPECT_TRUE(result.ok) << result.message;
        return figures(s);
    }
    Table sumOfUnits(Date from, Date to) {
        Table sum;
        for (int u = 1; u <= 3; ++u)
            for (const auto& [k, f] : unit(u, from, to)) {
                auto& t = sum[k];
                t.opening += f.opening;
                t.debit += f.debit;
                t.credit += f.credit;
                t.closing += f.closing;
            }
        return sum;
    }
    // The total processing, and unit 0's voucher working copy for the counts of its lines.
    compute::ConsolidationResult total() {
        core::commitUnitChoice(s, session, 0);
        auto result = compute::runTotalProcessing(s, session);
        return compute::mergeVouchers(s, result.columns);
    }
    Table unitZero(Date from, Date to) {
        auto result = compute::runComputation(s, session, from, to);
        EXPECT_TRUE(result.ok) << result.message;
        return figures(s);
    }
    std::int64_t one(const std::string& sql) { return store::asInt(s.queryOne(sql)->at(0)); }
    void expectBalanced() {
        auto assets = one(R"(SELECT "残高合計" FROM "WWW"."kamoku" WHERE code='19000')");
        EXPECT_NE(assets, 0);
        EXPECT_EQ(assets, one(R"(SELECT "残高合計" FROM "WWW"."kamoku" WHERE code='30990')"));
    }
};

TEST(ConsolidationTest, UnitZeroIsTheSumOfTheUnitsOnBothCharts) {
    for (int chart : {1, 2}) {
        for (int adjust : {0, 1, 2}) {
            SCOPED_TRACE("chart " + std::to_string(chart) + " adjust " + std::to_string(adjust));
            Year y(chart, false);
            y.session.adjustmentChoice = adjust;
            y.session.unsettledChoice = adjust == 1 ? 1 : 0;
            Date from = Date::fromYmd(2016, 7, 1), to = Date::fromYmd(2017, 1, 31);
            auto sum = y.sumOfUnits(from, to);
            auto result = y.total();
            EXPECT_GT(result.commonLines, 0);
            EXPECT_EQ(result.eliminationLines, 0);
            auto zero = y.unitZero(from, to);
            ASSERT_EQ(zero.size(), sum.size());
            for (const auto& [k, f] : sum)
                EXPECT_EQ(zero[k], f) << k;
            y.expectBalanced();
        }
    }
}

TEST(ConsolidationTest, EliminationChangesUnitZeroByTheEliminatedLinesOnly) {
    Year y(1, true);
    Date from = Date::fromYmd(2016, 4, 1), to = Date::fromYmd(2017, 3, 31);
    auto sum = y.sumOfUnits(from, to);
    auto result = y.total();
    EXPECT_GT(result.eliminationLines, 0);
    auto columns = compute::loadTotalColumns(y.s);
    ASSERT_EQ(columns.eliminationColumn(), 4);
    // The copy written for the screens and the lines the computation reads agree.
    EXPECT_GT(compute::eliminateFlaggedLines(y.s, columns), 0);
    y.session.eliminateMarked = true;
    auto zero = y.unitZero(from, to);
    y.expectBalanced();

    // Over the whole year every line is a period line: the debits and credits of a posting account
    // differ from the sum exactly by the reversal lines on it (the net-asset rows take computed
    // figures as well). Both halves of every transfer are reversed, so no balance changes.
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> reversed;
    for (const auto& r : y.s.query(R"(SELECT Lcode, Rcode, Lkingaku, Rkingaku FROM "WWW"."denpyou1" WHERE FlgT=4)")) {
        reversed[r.getText("Lcode")].first += r.getInt("Lkingaku");
        reversed[r.getText("Rcode")].second += r.getInt("Rkingaku");
    }
    ASSERT_TRUE(reversed.count("61000"));
    int postingRows = 0;
    for (const auto& r : y.s.query(R"(SELECT code, FlgB FROM "WWW"."kamoku" WHERE FlgA=0 AND ifnull(FlgG, 0)<100)")) {
        std::string code = r.getText("code");
        auto z = zero["k" + code], u = sum["k" + code];
        EXPECT_EQ(z.debit - u.debit, reversed[code].first) << code;
        EXPECT_EQ(z.credit - u.credit, reversed[code].second) << code;
        if (r.getInt("FlgB") == 1)
            EXPECT_EQ(z.closing, u.closing) << code;
        ++postingRows;
    }
    EXPECT_EQ(zero["k30200"].closing, sum["k30200"].closing);
    EXPECT_GT(postingRows, 50);
    // The internal-transaction account is gone from the total.
    EXPECT_EQ(zero["k61000"].closing, 0);
    EXPECT_NE(sum["k61000"].debit, 0);

    // Running the elimination again (and the whole total again) gives the same lines and figures.
    auto before = y.s.queryOne(R"(SELECT count(*), total(Lkingaku) FROM "WWW"."denpyou1")")->values();
    EXPECT_EQ(compute::eliminateFlaggedLines(y.s, columns), compute::eliminateFlaggedLines(y.s, columns));
    EXPECT_EQ(y.s.queryOne(R"(SELECT count(*), total(Lkingaku) FROM "WWW"."denpyou1")")->values(), before);
    EXPECT_EQ(y.unitZero(from, to), zero);
    y.total();
    y.session.eliminateMarked = true;
    EXPECT_EQ(y.unitZero(from, to), zero);
    // Without the elimination by mark only the internal-transaction account's reversals remain.
    y.session.eliminateMarked = false;
    auto plain = y.unitZero(from, to);
    EXPECT_EQ(plain["k61000"].closing, 0);
    EXPECT_NE(plain["k50240"], zero["k50240"]);
}

// Transfers between units in both directions, one of them received net of a fee and entered as two
// simple lines on the internal-transaction account: unit 0's balance sheet balances and its funds
// statement carries forward the working capital, with the counter-accounts reversed and with an
// offset account taking the reversals.
TEST(ConsolidationTest, UnitZeroBalancesWithTransfersBothWaysWithAndWithoutAnOffsetAccount) {
    for (bool offset : {false, true}) {
        SCOPED_TRACE(offset ? "offset account" : "no offset account");
        Year y(1, true);
        if (offset)
            y.s.exec(R"(UPDATE "AAA"."kamoku" SET FlgH=130 WHERE code='60230')");
        y.s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT, FlgW) VALUES
                    (90001, 1, 20160720, '61000', '10120', 212300, 212300, 1, 1),
                    (90002, 1, 20160722, '10110', '61000', 209510, 209510, 2, 1),
                    (90002, 2, 20160722, '50150', '61000', 2790, 2790, 2, 1))");
        ASSERT_EQ(y.one(R"(SELECT count(DISTINCT FlgT) FROM "AAA"."denpyou1" WHERE Lcode='61000')"), 3);
        ASSERT_EQ(y.one(R"(SELECT count(DISTINCT FlgT) FROM "AAA"."denpyou1" WHERE Rcode='61000')"), 3);
        Date from = Date::fromYmd(2016, 4, 1), to = Date::fromYmd(2017, 3, 31);
        auto result = y.total();
        EXPECT_GT(result.eliminationLines, 0);
        for (bool marked : {false, true}) {
            y.session.eliminateMarked = marked;
            auto zero = y.unitZero(from, to);
            y.expectBalanced();
            EXPECT_EQ(zero["k61000"].closing, 0);
            EXPECT_EQ(y.one(R"(SELECT "残高合計" FROM "WWW"."kamoku2" WHERE code='#0020' ORDER BY SNo LIMIT 1)"),
                      y.one(R"(SELECT sum(CASE WHEN FlgC=0 THEN "残高合計" ELSE -"残高合計" END) FROM "WWW"."kamoku"
                               WHERE FlgG=1 AND FlgA=0)"));
            if (offset)
                EXPECT_EQ(zero["k60230"].closing, 0); // both directions cancel on the offset account
        }
    }
}

// The small rules, on a hand-made data path.
struct MergeTest : ::testing::Test {
    test::Installation inst;
    store::Store& s = inst.store;
    void SetUp() override {
        s.exec(R"(DELETE FROM "AAA"."BUMON")");
        s.exec(R"(INSERT INTO "AAA"."BUMON" (code, Bumonmei, F1) VALUES (0, '合計', 1), (1, '法人', 1), (2, '公益', 1),
                  (3, '小計', 2), (4, '収益', 0))");
        s.exec(R"(INSERT INTO "AAA"."kamoku" (code, "科目名", FlgA, FlgB, FlgC, FlgG, A00, A01, A02, A04) VALUES
                  ('10100', '現金', 0, 1, 0, NULL, 0, 0, 0, 0),
                  ('50100', '消耗品費', 0, 2, 0, NULL, 100, 60, 40, 0),
                  ('50200', '通信費', 0, 2, 0, NULL, 100, 50, 0, 50),
                  ('61000', '他会計振替額', 0, 2, 1, 30, 0, 0, 0, 0))");
        for (int u : {0, 1, 2, 3, 4})
            s.exec(R"(INSERT INTO "AAA"."Mkamoku" (B_ID, code, "科目名", FlgB, FlgC, FlgG, "予算", "期首繰越")
                      SELECT ?, code, "科目名", FlgB, FlgC, FlgG, 100 * ?, CASE WHEN FlgB=1 THEN 1000 * ? END
                      FROM "AAA"."kamoku")",
                   {std::int64_t(u), std::int64_t(u), std::int64_t(u)});
        s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT, FlgW) VALUES
                  (1, 1, 20160410, '50100', '10100', 1000, 1000, 0, 0),
                  (2, 1, 20160411, '50200', '10100', 500, 500, 0, 0),
                  (3, 1, 20160412, '10100', '10100', 700, 700, 0, 0),
                  (10001, 1, 20160415, '61000', '10100', 300, 300, 1, 1),
                  (20001, 1, 20160416, '10100', '61000', 300, 300, 2, 1),
                  (20002, 1, 20160417, '50100', '10100', 80, 80, 2, 1),
                  (40001, 1, 20160418, '50100', '10100', 9000, 9000, 4, 0),
                  (20003, 1, 20160419, '50100', '10100', 0, 0, 2, 0))");
        inst.session.currentUnit = 0;
    }
    std::vector<std::vector<std::int64_t>> lines(const char* where = "1") {
        std::vector<std::vector<std::int64_t>> out;
        for (const auto& r : s.query(std::string(R"(SELECT SNo, FlgT, Lkingaku FROM "WWW"."denpyou1" WHERE )") + where +
                                     " ORDER BY SNo"))
            out.push_back({r.getInt("SNo"), r.getInt("FlgT"), r.getInt("Lkingaku")});
        return out;
    }
};

TEST_F(MergeTest, CommonLinesAreSharedAmongTheListedColumnsAndInternalLinesReversed) {
    auto columns = compute::loadTotalColumns(s);
    ASSERT_EQ(columns.count(), 4); // units 1, 2, the subtotal 3, the elimination column
    EXPECT_EQ(columns.columns[2].kind, 2);
    EXPECT_EQ(columns.columns[3].name, compute::kEliminationColumnName);
    auto result = compute::mergeVouchers(s, columns);
    // 1,000 yen at 60/40: 600 and 400 numbered from 990001. 500 at 50/0/…/50 with unit 4 not
    // selected: only unit 1's 250. The line on two balance-sheet accounts is no one's.
    EXPECT_EQ(lines("SNo>=990000"),
              (std::vector<std::vector<std::int64_t>>{{990001, 1, 600}, {990002, 2, 400}, {990003, 1, 250},
                                                      {1010001, 4, -300}, {1020001, 4, -300}}));
    EXPECT_EQ(result.commonLines, 3);
    // Unit 4 is not listed; the zero line goes.
    EXPECT_EQ(lines("SNo<990000"),
              (std::vector<std::vector<std::int64_t>>{{10001, 1, 300}, {20001, 2, 300}, {20002, 2, 80}}));

    // Elimination by mark: only the line not already reversed, and the same after a second run.
    EXPECT_EQ(compute::eliminateFlaggedLines(s, columns), 1);
    EXPECT_EQ(compute::eliminateFlaggedLines(s, columns), 1);
    EXPECT_EQ(lines("SNo>=1000000000"), (std::vector<std::vector<std::int64_t>>{{1000020002, 4, -80}}));
}

TEST_F(MergeTest, MastersAddTheIncludedUnitsAndFillTheByUnitColumns) {
    compute::mergeUnitMasters(s, compute::loadTotalColumns(s));
    auto row = [&](const char* sql) { return *s.queryOne(sql); };
    auto cash = row(R"(SELECT "予算", "期首繰越" FROM "WWW"."kamoku" WHERE code='10100')");
    EXPECT_EQ(cash.getInt("予算"), 300); // units 1 and 2; not the subtotal 3, not the unselected 4
    EXPECT_EQ(cash.getInt("期首繰越"), 3000);
    auto internal = row(R"(SELECT "予算", "期首繰越" FROM "WWW"."kamoku" WHERE code='61000')");
    EXPECT_TRUE(internal.isNull("予算"));
    auto b = row(R"(SELECT "部門１", "予算２", "残高２", "予算４", "部門３" FROM "WWW"."Bumonbetu" WHERE code='10100')");
    EXPECT_EQ(b.getInt("部門１"), 1000);
    EXPECT_EQ(b.getInt("予算２"), 200);
    EXPECT_EQ(b.getInt("残高２"), 2000); // balance-sheet rows: the opening
    EXPECT_TRUE(b.isNull("部門３"));
    auto e = row(R"(SELECT "予算４" FROM "WWW"."Bumonbetu" WHERE code='61000')");
    EXPECT_EQ(e.getInt("予算４"), -300);
}

TEST_F(MergeTest, TotalDialogStoresTheSelectionAndTheName) {
    auto& session = inst.session;
    auto rows = compute::openTotalDialog(s, session);
    ASSERT_EQ(rows.size(), 4u);
    rows[3].choice = 4;
    auto refusal = compute::unitSelectionRefusal(s, session, rows);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message, compute::kMsgBadChoice);
    EXPECT_EQ(refusal->row, 3);
    rows[3].choice = 1;
    rows[1].choice = 0;
    EXPECT_FALSE(compute::unitSelectionRefusal(s, session, rows));
    compute::closeTotalDialog(s, session, rows, "法人全体");
    EXPECT_EQ(session.currentUnitName, "法人全体");
    EXPECT_EQ(session.unitSubtotalKinds[3], 2);
    auto columns = compute::loadTotalColumns(s);
    EXPECT_EQ(columns.count(), 4); // 1, 3, 4 and the elimination
    EXPECT_EQ(columns.columns[2].unit, 4);
    EXPECT_EQ(s.queryOne(R"(SELECT Bumonmei FROM "AAA"."BUMON" WHERE code=0)")->getText("Bumonmei"), "法人全体");

    // Nothing included: the total processing refuses.
    for (auto& r : rows)
        r.choice = r.choice == 2 ? 2 : 0;
    compute::closeTotalDialog(s, session, rows, "法人全体");
    EXPECT_EQ(compute::totalProcessingRefusal(s, session), std::string(core::kMsgNeedsUnit));
    EXPECT_THROW(compute::runTotalProcessing(s, session), Refusal);
    EXPECT_FALSE(session.totalDone);
}

// A stored line on the internal-transaction account with unequal sides (a receipt net of a fee) used
// to be merged and reversed as a whole, printing unit 0 out of balance by the difference. The total
// now refuses, names the lines, and leaves the previous total's tables as they were.
TEST_F(MergeTest, TotalRefusesUnequalInternalLinesAndChangesNothing) {
    auto& session = inst.session;
    compute::runTotalProcessing(s, session);
    ASSERT_TRUE(session.totalDone);
    auto snapshot = [&] {
        std::vector<std::vector<store::Value>> rows;
        for (const char* t : {"kamoku", "kamoku2", "hojokamoku", "Bumonbetu", "Bumonbetu2", "denpyou1", "head"})
            for (const auto& r : s.query(std::string(R"(SELECT * FROM "WWW".")") + t + "\" ORDER BY rowid"))
                rows.push_back(r.values());
        for (const auto& r : s.query(R"(SELECT * FROM "AAA"."BUMON" ORDER BY code)"))
            rows.push_back(r.values());
        return rows;
    };
    const auto before = snapshot();
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) VALUES
              (20005, 1, 20160722, '50100', '61000', 2790, 212300, 2), (20005, 2, 20160722, '10100', NULL, 209510, NULL, 2),
              (40005, 1, 20160722, '61000', NULL, 500, NULL, 4), (40005, 2, 20160722, NULL, '10100', NULL, 500, 4))");
    auto refusal = compute::totalProcessingRefusal(s, session);
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("内部取引の科目の行は借方と貸方を同じ金額にしてください"), std::string::npos);
    EXPECT_NE(refusal->find("伝票番号【20005】の番号【1】"), std::string::npos) << *refusal;
    EXPECT_EQ(refusal->find("40005"), std::string::npos) << "unit 4 is not in the total";
    try {
        compute::runTotalProcessing(s, session);
        ADD_FAILURE() << "the total ran";
    } catch (const Refusal& r) {
        EXPECT_EQ(std::string(r.what()), *refusal);
    }
    EXPECT_FALSE(session.totalDone);
    EXPECT_EQ(snapshot(), before);

    // Many lines: the first ten and a count of the rest.
    for (int n = 1; n <= 11; ++n)
        s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) VALUES
                  (?, 1, 20160723, '10100', '61000', 100, 90, 1))",
               {std::int64_t(10100 + n)});
    refusal = compute::totalProcessingRefusal(s, session);
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("伝票番号【10110】"), std::string::npos);
    EXPECT_EQ(refusal->find("伝票番号【10111】"), std::string::npos);
    EXPECT_NE(refusal->find("ほかに 2 行"), std::string::npos) << *refusal;

    // Entered as simple lines of equal sides, the total runs again.
    s.exec(R"(DELETE FROM "AAA"."denpyou1" WHERE SNo BETWEEN 10101 AND 10111)");
    s.exec(R"(DELETE FROM "AAA"."denpyou1" WHERE SNo=20005)");
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) VALUES
              (20005, 1, 20160722, '10100', '61000', 209510, 209510, 2), (20005, 2, 20160722, '50100', '61000', 2790, 2790, 2))");
    EXPECT_FALSE(compute::totalProcessingRefusal(s, session));
    compute::runTotalProcessing(s, session);
    EXPECT_TRUE(session.totalDone);
}

} // namespace
