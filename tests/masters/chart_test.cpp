/*
 * Tests the chart master: refusals when accounts, sub-accounts and fund lines are saved, which
 * rows can be posted, propagation of the chart into the per-unit tables Mkamoku, Mkamoku2 and
 * Mhojokamoku, code and sequence renumbering, the check table and the CSV exchange. The fixture
 * names units 0, 1 and 2 and adds three accounts. It gives 10110 two sub-accounts and 11100 one,
 * and adds one fund line linked to 50100. Most per-unit counts below are multiples of three
 * because each of these items gets one row per named unit.
 */
#include "core/unit_choice.h"
#include "masters/chart.h"
#include "masters/chart_propagation.h"
#include "masters/chart_tools.h"
#include "support/installation.h"
#include "util/errors.h"

#include <gtest/gtest.h>

using namespace koeki;
using namespace koeki::masters;
using koeki::store::Db;

namespace {

// Flags map by position: acct("10110", "現金", 0, 1, 0, 1) sets a=0, b=1, c=0, d=1. Flags not passed
// stay empty.
Account acct(std::string code, std::string name, std::optional<int> a, std::optional<int> b, std::optional<int> c,
             std::optional<int> d = {}, std::optional<int> g = {}, std::optional<int> h = {}) {
    Account x{std::move(code), std::move(name), {}};
    x.flags.a = a;
    x.flags.b = b;
    x.flags.c = c;
    x.flags.d = d;
    x.flags.g = g;
    x.flags.h = h;
    return x;
}

struct ChartTest : ::testing::Test {
    test::Installation inst;
    store::Store& s = inst.store;
    void SetUp() override {
        // Units 1 and 2 are named and also get F1=1; unit 3 and above stay unnamed, so propagation
        // skips them.
        s.exec(R"(UPDATE "AAA"."BUMON" SET "Bumonmei"='合　計' WHERE code=0)");
        s.exec(R"(UPDATE "AAA"."BUMON" SET "Bumonmei"='一般会計', F1=1 WHERE code=1)");
        s.exec(R"(UPDATE "AAA"."BUMON" SET "Bumonmei"='公益会計', F1=1 WHERE code=2)");
        ASSERT_FALSE(saveAccount(s, acct("10110", "現金", 0, 1, 0, 1), ""));
        ASSERT_FALSE(saveAccount(s, acct("11100", "基本財産", 0, 1, 0, 1, 11), ""));
        ASSERT_FALSE(saveAccount(s, acct("50100", "消耗品費", 0, 2, 0), ""));
        ASSERT_FALSE(saveSubAccount(s, {"10110", "001", "手元現金"}, ""));
        ASSERT_FALSE(saveSubAccount(s, {"10110", "921", "連携"}, ""));
        ASSERT_FALSE(saveSubAccount(s, {"11100", "001", "定期預金"}, ""));
        FundLine f;
        f.sno = 100;
        f.code = "50100";
        f.name = "消耗品費支出";
        f.flags.c = 0;
        ASSERT_FALSE(saveFundLine(s, f, std::nullopt));
    }
    // The query must name its counted column n.
    std::int64_t count(const std::string& sql) { return s.queryOne(sql)->getInt("n"); }
};

TEST_F(ChartTest, PostingChecks) {
    // Both a four-digit code and a code in full-width digits are refused with the same message.
    EXPECT_EQ(saveAccount(s, acct("1000", "短い", 0, 1, 0), ""), std::optional<std::string>(kMsgBadAccountCode));
    EXPECT_EQ(saveAccount(s, acct("１０００", "全角", 0, 1, 0), ""), std::optional<std::string>(kMsgBadAccountCode));
    EXPECT_EQ(saveAccount(s, acct("10110", "重複", 0, 1, 0), ""), std::optional<std::string>(kMsgDuplicateAccountCode));
    FundLine f;
    EXPECT_EQ(saveFundLine(s, f, std::nullopt), std::optional<std::string>(kMsgNoSequence));
    for (auto [typed, stored] : std::vector<std::pair<std::string, std::string>>{
             {"001", "001"}, {"999", "999"}, {"000", ""}, {"01", ""}, {"1000", ""}, {"abc", "abc"}, {" 12", ""}}) {
        // Codes compare as text: "abc" sorts above "999" and is cleared too.
        EXPECT_EQ(validSubAccountCode(typed), typed == "abc" ? "" : stored) << typed;
    }
    // Renaming a code carries its sub-accounts along.
    ASSERT_FALSE(saveAccount(s, acct("10120", "現金", 0, 1, 0, 1), "10110"));
    // Both sub-accounts of 10110, 001 and 921, now belong to 10120.
    EXPECT_EQ(subAccounts(s, "10120").size(), 2u);
    // Three outcomes: a heading (level 9) gets a refusal message, an account without flag d gets
    // an empty string, and one with d=1 gets no refusal.
    EXPECT_EQ(subAccountWindowRefusal(acct("10000", "見出し", 9, 1, 0)),
              std::optional<std::string>(kMsgNotPostingAccount));
    EXPECT_EQ(subAccountWindowRefusal(acct("10300", "預金", 0, 1, 0)), std::optional<std::string>(""));
    EXPECT_EQ(subAccountWindowRefusal(acct("10300", "預金", 0, 1, 0, 1)), std::nullopt);
    // Role 11 hides the panel even with d=1, and so does passing true.
    EXPECT_FALSE(subAccountPanelVisible(acct("11100", "基本財産", 0, 1, 0, 1, 11), false));
    EXPECT_TRUE(subAccountPanelVisible(acct("10110", "現金", 0, 1, 0, 1), false));
    EXPECT_FALSE(subAccountPanelVisible(acct("10110", "現金", 0, 1, 0, 1), true));
}

TEST_F(ChartTest, PostableAccounts) {
    struct Case {
        Account a;
        bool postable;
    } cases[] = {
        {acct("10110", "現金", 0, 1, 0), true},
        {acct("10100", "現金預金", 1, 1, 0), false},
        {acct("10100", "レベル空", std::nullopt, 1, 0), false},
        {acct("30100", "一般正味財産期首残高", 0, 2, 1, {}, 110), false},
        {acct("30100", "振替", 0, 2, 1, {}, 119), false},
        {acct("60100", "相殺", 0, 2, 1, {}, {}, 130), false},
        {acct("12100", "連携先", 0, 1, 0, {}, 905), false},
        {acct("42100", "連携先P/L", 0, 2, 0, {}, 905), true},
    };
    // Not postable: a level other than 0, an empty level, roles 110 and 119, and flag h 130. Role
    // 905 blocks only the b=1 row; the same role with b=2 is postable.
    for (const auto& c : cases)
        EXPECT_EQ(isPostable(c.a), c.postable) << c.a.name;
}

TEST_F(ChartTest, InternalTransactionsAreMarkedOnOpening) {
    // The test expects 45100 (c=1, no role) to get role 30, 55100 to keep its role 12, and the
    // level-3 total 45000 to stay unmarked.
    ASSERT_FALSE(saveAccount(s, acct("45100", "他会計からの繰入", 0, 2, 1), ""));
    ASSERT_FALSE(saveAccount(s, acct("55100", "他会計への繰出", 0, 2, 0, {}, 12), ""));
    ASSERT_FALSE(saveAccount(s, acct("45000", "他会計からの繰入計", 3, 2, 1), ""));
    markInternalTransactions(s);
    EXPECT_EQ(account(s, "45100")->flags.g, 30);
    EXPECT_EQ(account(s, "55100")->flags.g, 12); // a role is never overwritten
    EXPECT_FALSE(account(s, "45000")->flags.g.has_value());
}

TEST_F(ChartTest, PropagationFollowsTheChart) {
    propagateChart(s, inst.session, true);
    // Units 0, 1, 2 are named: three rows per account, none for the unnamed units.
    EXPECT_EQ(count(R"(SELECT count(*) n FROM "AAA"."Mkamoku")"), 9);
    EXPECT_EQ(count(R"(SELECT count(*) n FROM "AAA"."Mkamoku2")"), 3);
    EXPECT_EQ(count(R"(SELECT count(*) n FROM "AAA"."Mhojokamoku")"), 9);
    EXPECT_EQ(count(R"(SELECT count(*) n FROM "AAA"."Mkamoku" WHERE B_ID=3)"), 0);

    // Figures stay; names follow the chart; own sub-account names below 900 stay; 9xx and role 11 do not.
    s.exec(R"(UPDATE "AAA"."Mkamoku" SET "予算"=500 WHERE B_ID=1 AND code='50100')");
    // Renames all three sub-account rows of unit 2. After propagation only 10110's 001 keeps the
    // new name: 921 is a 9xx code and 11100 has role 11, so both go back to the chart's names.
    s.exec(R"(UPDATE "AAA"."Mhojokamoku" SET "補助科目名"='自分の名前' WHERE B_ID=2)");
    ASSERT_FALSE(saveAccount(s, acct("50100", "事務用品費", 0, 2, 0), "50100"));
    ASSERT_FALSE(saveAccount(s, acct("50200", "通信費", 0, 2, 0), ""));
    propagateChart(s, inst.session, true);
    auto m = s.queryOne(R"(SELECT * FROM "AAA"."Mkamoku" WHERE B_ID=1 AND code='50100')");
    EXPECT_EQ(m->getText("科目名"), "事務用品費");
    EXPECT_EQ(m->getInt("予算"), 500);
    EXPECT_EQ(count(R"(SELECT count(*) n FROM "AAA"."Mkamoku" WHERE code='50200')"), 3);
    auto names = unitSubAccountNames(s, 2, "10110");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].name, "自分の名前");
    EXPECT_EQ(names[1].name, "連携");
    EXPECT_EQ(unitSubAccountNames(s, 2, "11100")[0].name, "定期預金");

    // Without per-unit names every unit takes the common name.
    propagateChart(s, inst.session, false);
    EXPECT_EQ(unitSubAccountNames(s, 2, "10110")[0].name, "手元現金");

    // Rows that left the chart go; an account losing its sub-account mark loses its sub-accounts,
    // and their unit rows go at the close after that.
    deleteAccount(s, "50200");
    deleteFundLine(s, 100);
    // Setting flag d to 0 takes the sub-account mark away, so 10110's sub-accounts are deleted
    // from the chart.
    ASSERT_FALSE(saveAccount(s, acct("10110", "現金", 0, 1, 0, 0), "10110"));
    propagateChart(s, inst.session, true);
    EXPECT_EQ(count(R"(SELECT count(*) n FROM "AAA"."Mkamoku" WHERE code='50200')"), 0);
    EXPECT_EQ(count(R"(SELECT count(*) n FROM "AAA"."Mkamoku2")"), 0);
    EXPECT_TRUE(subAccounts(s, "10110").empty());
    // 2 sub-accounts × 3 units = 6 rows still remain after the first propagation; the second one
    // removes them.
    EXPECT_EQ(count(R"(SELECT count(*) n FROM "AAA"."Mhojokamoku" WHERE kamoku_CD='10110')"), 6);
    propagateChart(s, inst.session, true);
    EXPECT_EQ(count(R"(SELECT count(*) n FROM "AAA"."Mhojokamoku" WHERE kamoku_CD='10110')"), 0);
    // The working copy was reloaded for unit 1.
    EXPECT_EQ(s.rowCount(Db::WWW, "kamoku"), 3);
}

TEST_F(ChartTest, PerUnitNamesAreFilledBeforeEditing) {
    propagateChart(s, inst.session, true);
    s.exec(R"(UPDATE "AAA"."Mhojokamoku" SET "補助科目名"=NULL WHERE B_ID=1)");
    s.exec(R"(DELETE FROM "AAA"."Mhojokamoku" WHERE B_ID=2)");
    // Fills NULL names (unit 1) and missing rows (unit 2, both sub-accounts) from the chart's
    // common names.
    prepareUnitSubAccountNames(s);
    EXPECT_EQ(unitSubAccountNames(s, 1, "10110")[0].name, "手元現金");
    EXPECT_EQ(unitSubAccountNames(s, 2, "10110").size(), 2u);
    setUnitSubAccountName(s, 2, "10110", "001", "レジ");
    EXPECT_EQ(unitSubAccountNames(s, 2, "10110")[0].name, "レジ");
}

TEST_F(ChartTest, CodeRenumberingCarriesVouchersAlong) {
    propagateChart(s, inst.session, true);
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT)
              VALUES (10001, 1, 20160401, '50100', '10110', 100, 100, 1))");
    // Codes from 10000 to 19999 are renumbered from 20000 in steps of 10, in code order. Voucher
    // sides in the range follow the change, while 50100 is out of range and stays.
    renumberAccountCodes(s, 10000, 19999, 20000); // 10110 → 20000, 11100 → 20010
    EXPECT_FALSE(account(s, "10110"));
    EXPECT_EQ(account(s, "20000")->name, "現金");
    EXPECT_EQ(subAccounts(s, "20010").size(), 1u);
    auto v = s.queryOne(R"(SELECT Lcode, Rcode FROM "AAA"."denpyou1")");
    EXPECT_EQ(v->getText("Rcode"), "20000");
    EXPECT_EQ(v->getText("Lcode"), "50100");
    EXPECT_EQ(count(R"(SELECT count(*) n FROM "AAA"."Mkamoku" WHERE code='20010')"), 3);
    // 20000 keeps its two sub-accounts across 3 units: 6 rows.
    EXPECT_EQ(count(R"(SELECT count(*) n FROM "AAA"."Mhojokamoku" WHERE kamoku_CD='20000')"), 6);

    // The target 50100 already exists.
    EXPECT_THROW(renumberAccountCodes(s, 20000, 20000, 50100), Refusal); // taken
    // Two codes from 99995 in steps of 10 give 99995 and 100005. The second code is too long, so
    // the whole call is refused.
    EXPECT_THROW(renumberAccountCodes(s, 20000, 20010, 99995), Refusal); // 100005 has six digits
    // After both refusals the earlier renumbering is untouched.
    EXPECT_EQ(account(s, "20000")->name, "現金");
}

// A code changed in the grid used to leave the units' opening balance and budget and the vouchers
// on the old code; closing the window then dropped the unit rows.
TEST_F(ChartTest, CodeChangedInTheGridCarriesFiguresAndVouchers) {
    propagateChart(s, inst.session, true);
    s.exec(R"(UPDATE "AAA"."Mkamoku" SET "期首繰越"=50000, "当初予算"=70000 WHERE B_ID=1 AND code='50100')");
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT)
              VALUES (10001, 1, 20160401, '50100', '10110', 100, 100, 1))");
    // A stale unit row of an account deleted before must not block the change.
    deleteAccount(s, "11100");
    // 10110 is taken, so moving 50100 onto it is refused.
    EXPECT_EQ(saveAccount(s, acct("10110", "消耗品費", 0, 2, 0), "50100"),
              std::optional<std::string>(kMsgDuplicateAccountCode));
    // 11100 was deleted from the chart but its Mkamoku rows remain until propagation; the move
    // onto it must still succeed.
    ASSERT_FALSE(saveAccount(s, acct("11100", "消耗品費", 0, 2, 0), "50100"));
    propagateChart(s, inst.session, true);
    auto m = s.queryOne(R"(SELECT * FROM "AAA"."Mkamoku" WHERE B_ID=1 AND code='11100')");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getInt("期首繰越"), 50000);
    EXPECT_EQ(m->getInt("当初予算"), 70000);
    EXPECT_EQ(count(R"(SELECT count(*) n FROM "AAA"."Mkamoku" WHERE code='50100')"), 0);
    EXPECT_EQ(count(R"(SELECT count(*) n FROM "AAA"."denpyou1" WHERE Lcode='11100' AND Rcode='10110')"), 1);
    // Its fund line stays linked.
    EXPECT_EQ(count(R"(SELECT count(*) n FROM "AAA"."kamoku2" WHERE code='11100' AND SNo=100)"), 1);
    EXPECT_EQ(count(R"(SELECT count(*) n FROM "AAA"."Mkamoku2" WHERE code='11100')"), 3);

    // Renaming in the grid moves the sub-account unit rows (2 × 3 = 6) and the voucher side at
    // once, without a propagation.
    ASSERT_FALSE(saveAccount(s, acct("10120", "現金", 0, 1, 0, 1), "10110"));
    EXPECT_EQ(count(R"(SELECT count(*) n FROM "AAA"."Mhojokamoku" WHERE kamoku_CD='10120')"), 6);
    EXPECT_EQ(count(R"(SELECT count(*) n FROM "AAA"."denpyou1" WHERE Rcode='10120')"), 1);
}

TEST_F(ChartTest, SequenceRenumberingKeepsTheOrder) {
    FundLine f;
    f.sno = 7;
    f.code = "*****";
    f.name = "見出し";
    ASSERT_FALSE(saveFundLine(s, f, std::nullopt));
    propagateChart(s, inst.session, true);
    renumberFundSequence(s);
    auto lines = fundLines(s);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].sno, 100);
    EXPECT_EQ(lines[0].name, "見出し");
    EXPECT_EQ(lines[1].sno, 200);
    EXPECT_EQ(count(R"(SELECT count(*) n FROM "AAA"."Mkamoku2" WHERE SNo=200 AND code='50100')"), 3);
}

// 41100 (h=21) is matched by two fund lines with h=21, so its note reports two lines. 41200 (h=22)
// is matched by none, so its note says so.
TEST_F(ChartTest, CheckTableShowsLinksAndTheirFaults) {
    ASSERT_FALSE(saveAccount(s, acct("41100", "受取寄付金", 0, 2, 1, {}, {}, 21), ""));
    ASSERT_FALSE(saveAccount(s, acct("41200", "受取補助金", 0, 2, 1, {}, {}, 22), ""));
    for (int sno : {300, 400}) {
        FundLine f;
        f.sno = sno;
        f.code = std::to_string(sno);
        f.name = "寄付金収入";
        f.flags.c = 1;
        f.flags.h = 21;
        ASSERT_FALSE(saveFundLine(s, f, std::nullopt));
    }
    auto rows = buildCheckTable(s);
    auto find = [&](const std::string& code) {
        for (auto& r : rows)
            if (r.code == code)
                return r;
        return CheckRow{};
    };
    EXPECT_EQ(find("50100").codeL, "50100");
    EXPECT_EQ(find("50100").note, "");
    EXPECT_EQ(find("41100").codeR, "300"); // the first in (FlgC, code) order
    EXPECT_NE(find("41100").note.find("2 行"), std::string::npos);
    EXPECT_NE(find("41200").note.find("ありません"), std::string::npos);
    // The check table is also written to WTBL in the working copy, one row per returned row.
    EXPECT_EQ(s.rowCount(Db::WWW, "WTBL"), static_cast<std::int64_t>(rows.size()));
}

// The import brings the chart back to the exported state: 10110 returns, 99999 goes and A01 is
// emptied again.
TEST_F(ChartTest, CsvExchangeOfTheChart) {
    exportChartCsv(s, inst.home());
    deleteAccount(s, "10110");
    ASSERT_FALSE(saveAccount(s, acct("99999", "余分", 0, 2, 0), ""));
    s.exec(R"(UPDATE "AAA"."kamoku" SET A01=40)");
    importChartCsv(s, inst.home());
    auto list = accounts(s);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].code, "10110");
    EXPECT_EQ(list[0].flags.d, 1);
    EXPECT_EQ(count(R"(SELECT count(*) n FROM "AAA"."kamoku" WHERE A01 IS NOT NULL)"), 0);
    EXPECT_EQ(fundLines(s)[0].name, "消耗品費支出");
}

TEST_F(ChartTest, FundNamesFromAccounts) {
    // From the account name 事業費／消耗品費 the copied fund name keeps the part after the slash, adds 支出
    // and is indented as shown.
    ASSERT_FALSE(saveAccount(s, acct("50100", "事業費／消耗品費", 0, 2, 0), "50100"));
    copyFundNamesFromAccounts(s);
    EXPECT_EQ(fundLines(s)[0].name, "　　　　消耗品費支出");
}

} // namespace

namespace {
// A template folder holds only the chart: the hidden renumbering tools work there too.
TEST(ChartTemplateTest, RenumberingWorksOnATemplateFolder) {
    // Only the template folder Data1 is attached, as AAA; no units or working copy are involved.
    test::Installation inst(false);
    store::Store tmpl;
    tmpl.attach(store::Db::AAA, inst.home() + "Data1/", true);
    auto before = fundLines(tmpl).size();
    renumberFundSequence(tmpl);
    EXPECT_EQ(fundLines(tmpl).size(), before);
    EXPECT_EQ(fundLines(tmpl)[1].sno, 200);
    // A range of one code, 10110, is moved to 10115.
    renumberAccountCodes(tmpl, 10110, 10110, 10115);
    EXPECT_TRUE(account(tmpl, "10115").has_value());
}
} // namespace
