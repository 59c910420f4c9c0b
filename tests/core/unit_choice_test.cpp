#include "core/passwords.h"
#include "core/tax_rates.h"
#include "core/unit_choice.h"
#include "support/installation.h"

#include <gtest/gtest.h>

using namespace koeki;
using namespace koeki::core;
using koeki::store::Db;
using koeki::test::Installation;
using koeki::util::Date;

namespace {

// Entries 0 to 4 get names and F1 values 0, 1, 0, 2 and 3; the entries with F1 2 and 3 are the
// ones refused as subtotals.
struct UnitChoiceTest : ::testing::Test {
    Installation inst;
    void SetUp() override {
        auto& st = inst.store;
        st.exec(R"(UPDATE "AAA"."BUMON" SET "Bumonmei"='合計', F1=0 WHERE code=0)");
        st.exec(R"(UPDATE "AAA"."BUMON" SET "Bumonmei"='一般会計', F1=1 WHERE code=1)");
        st.exec(R"(UPDATE "AAA"."BUMON" SET "Bumonmei"='公益会計', F1=0 WHERE code=2)");
        st.exec(R"(UPDATE "AAA"."BUMON" SET "Bumonmei"='小計', F1=2 WHERE code=3)");
        st.exec(R"(UPDATE "AAA"."BUMON" SET "Bumonmei"='小計２', F1=3 WHERE code=4)");
        reinit();
    }
    // An ASSERT failing inside this helper ends only the helper, so the calling test goes on and
    // reports its own failures too.
    void reinit() { ASSERT_TRUE(initialiseDataPath(inst.store, inst.session, Date::fromYmd(2016, 3, 15))); }
};

TEST_F(UnitChoiceTest, SubtotalsAndEmptyEntriesCannotBeChosen) {
    struct Case {
        int entry;
        bool selectable;
        const char* message;
    } cases[] = {
        {0, true, ""},  {1, true, ""},   {2, true, ""},  {3, false, kMsgSubtotalUnit}, {4, false, kMsgSubtotalUnit},
        {5, false, ""}, {-1, false, ""}, {20, false, ""}};
    // Entry 5 exists but has no name and is refused without a message, like -1 and 20, which lie
    // outside the 20 rows 0 to 19.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        auto r = validateUnitChoice(inst.store, inst.session, c.entry);
        EXPECT_EQ(r.selectable, c.selectable);
        EXPECT_EQ(r.message, c.message);
    }
}

TEST_F(UnitChoiceTest, UnitPermissionComparesTheLoginText) {
    // PM8=1 turns the unit password check on. Unit 1's password equals the login text 4817, while
    // unit 2's "0481" differs from it.
    inst.store.exec(R"(UPDATE "HM"."headM" SET PM8=1)");
    setUnitPassword(inst.store, 1, "4817");
    setUnitPassword(inst.store, 2, "0481");
    inst.store.exec(R"(UPDATE "AAA"."BUMON" SET F2=0 WHERE code=0)");
    readProgramHeader(inst.store, inst.session);
    reinit();
    ASSERT_EQ(inst.session.loginText, "4817");
    EXPECT_TRUE(validateUnitChoice(inst.store, inst.session, 1).selectable);
    EXPECT_EQ(validateUnitChoice(inst.store, inst.session, 2).message, kMsgNoPermission);
    EXPECT_EQ(validateUnitChoice(inst.store, inst.session, 0).message, kMsgNoPermission); // F2 = 0 is no match
    // unitAccessRefusal returns the same refusal text as validateUnitChoice, wrapped in an
    // optional.
    EXPECT_EQ(unitAccessRefusal(inst.store, inst.session, 2), std::optional<std::string>(kMsgNoPermission));

    // With PM8 back at 0 and headM read again, entry 2 is chosen without any password check, and
    // no reinit is needed.
    inst.store.exec(R"(UPDATE "HM"."headM" SET PM8=0)");
    readProgramHeader(inst.store, inst.session);
    EXPECT_TRUE(validateUnitChoice(inst.store, inst.session, 2).selectable);
}

// Older data paths kept the unit password as a number in BUMON.F2; leading zeros never counted.
TEST_F(UnitChoiceTest, ClearUnitPasswordsBecomeHashes) {
    inst.store.exec(R"(UPDATE "HM"."headM" SET PM8=1)");
    // 4817 matches the login text; 481 is taken as "481" and not "0481", so it matches neither the
    // login text nor anything else and entry 2 is refused.
    inst.store.exec(R"(UPDATE "AAA"."BUMON" SET F2=4817 WHERE code=1)");
    inst.store.exec(R"(UPDATE "AAA"."BUMON" SET F2=481 WHERE code=2)");
    readProgramHeader(inst.store, inst.session);
    reinit();
    // After reinit no entry keeps a number in F2, so every planted password was rewritten.
    EXPECT_EQ(inst.store.queryOne(R"(SELECT count(*) FROM "AAA"."BUMON" WHERE F2 IS NOT NULL)")->getInt("count(*)"), 0);
    EXPECT_TRUE(validateUnitChoice(inst.store, inst.session, 1).selectable);
    EXPECT_FALSE(validateUnitChoice(inst.store, inst.session, 2).selectable);
}

TEST_F(UnitChoiceTest, CommitFillsTheWorkHead) {
    inst.session.corporationName = "○○会";
    inst.store.exec(R"(UPDATE "AAA"."head" SET "代表者"='山田', "職印１"='理事長', PM1=0, PM2=0)");
    inst.store.exec(R"(INSERT INTO "WWW"."head" ("代表者", "職印１", "自期日") VALUES ('前の人', '古い', 20160501))");
    commitUnitChoice(inst.store, inst.session, 2);
    EXPECT_EQ(inst.session.currentUnit, 2);
    EXPECT_EQ(inst.session.currentUnitText, "2");
    EXPECT_EQ(inst.session.currentUnitName, "公益会計");
    // Both modes read 0 here, matching the PM1=0 and PM2=0 planted above.
    EXPECT_EQ(inst.session.numberingMode, 0);
    EXPECT_EQ(inst.session.yearDisplayMode, 0);
    EXPECT_EQ(inst.session.fiscalStart, Date::fromYmd(2016, 4, 1));
    EXPECT_EQ(inst.store.rowCount(Db::WWW, "head"), 1);
    auto w = inst.store.queryOne(R"(SELECT * FROM "WWW"."head")");
    EXPECT_EQ(w->getText("法人名"), "○○会");
    EXPECT_EQ(w->getText("施設名"), "公益会計");
    EXPECT_EQ(w->getText("代表者"), "前の人"); // already set: kept
    EXPECT_EQ(w->getText("職印１"), "理事長"); // seals always follow the data path
    EXPECT_EQ(w->getInt("自期日"), 20160501);  // the last report period stays
    EXPECT_EQ(w->getInt("至期日"), 20170331);  // empty: taken from the data path
    EXPECT_EQ(w->getInt("会計期首"), 20160401);

    // -1 clears the choice and empties the unit name in the session.
    commitUnitChoice(inst.store, inst.session, -1);
    EXPECT_EQ(inst.session.currentUnit, -1);
    EXPECT_EQ(inst.session.currentUnitName, "");
}

TEST_F(UnitChoiceTest, MenuFollowsTheEntryAndTheCashEntrySwitch) {
    // Entry 1 (F1=1) shows entry and books but not total processing; entry 0 shows the reverse,
    // and its breakdown and books appear only when the last argument is true.
    auto v = menuVisibility(inst.store, inst.session, 1, false);
    EXPECT_TRUE(v.voucherEntry);
    EXPECT_TRUE(v.cashEntry); // no Regist row 400: as designed
    EXPECT_FALSE(v.totalProcessing);
    EXPECT_TRUE(v.books);

    v = menuVisibility(inst.store, inst.session, 0, false);
    EXPECT_FALSE(v.voucherEntry);
    EXPECT_FALSE(v.cashEntry);
    EXPECT_TRUE(v.totalProcessing);
    EXPECT_FALSE(v.breakdown);
    EXPECT_FALSE(v.books);
    v = menuVisibility(inst.store, inst.session, 0, true);
    EXPECT_TRUE(v.breakdown);
    EXPECT_TRUE(v.books);

    // Regist row 400 with P1=1 hides cash entry and shows the tall voucher entry; setting P1 to 0
    // brings cash entry back.
    inst.store.exec(R"(INSERT INTO "HM"."Regist" (ID, P1) VALUES (400, 1))");
    v = menuVisibility(inst.store, inst.session, 1, false);
    EXPECT_FALSE(v.cashEntry);
    EXPECT_TRUE(v.voucherEntryTall);
    inst.store.exec(R"(UPDATE "HM"."Regist" SET P1=0 WHERE ID=400)");
    EXPECT_TRUE(menuVisibility(inst.store, inst.session, 1, false).cashEntry);

    // With numberingMode 0 the unit data panel is hidden for the same entry.
    inst.session.numberingMode = 0;
    EXPECT_FALSE(menuVisibility(inst.store, inst.session, 1, false).unitDataPanel);
}

TEST(TaxRateTest, RateChangesOnItsFirstDay) {
    struct Case {
        Date d;
        double factor, rate, national;
    } cases[] = {{Date::fromYmd(2014, 3, 31), 1.05, 0.05, 0.04},
                 {Date::fromYmd(2014, 4, 1), 1.08, 0.08, 0.063},
                 {Date::fromYmd(2019, 9, 30), 1.08, 0.08, 0.063},
                 {Date::fromYmd(2019, 10, 1), 1.10, 0.10, 0.078}};
    // Each rate starts on its first day: 2014-04-01 moves from 5% to 8% and 2019-10-01 to 10%. Of
    // the odd line factors, index 1 stays 0 and indexes 3 and 5 take the full factor, for example
    // 1.08 within the 8% period.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d.toIsoString());
        Session s;
        rateForDate(s, c.d);
        EXPECT_DOUBLE_EQ(s.taxFactor, c.factor);
        EXPECT_DOUBLE_EQ(s.taxRate, c.rate);
        EXPECT_DOUBLE_EQ(s.nationalTaxRate, c.national);
        EXPECT_DOUBLE_EQ(s.lineTaxFactors[1 + 2 * 0], 0);
        EXPECT_DOUBLE_EQ(s.lineTaxFactors[1 + 2 * 1], c.factor);
        EXPECT_DOUBLE_EQ(s.lineTaxFactors[1 + 2 * 2], c.factor);
    }
}

TEST(TaxRateTest, LabelsFollowTheTaxMethod) {
    Installation inst;
    // PM3=1 gives the numbered classes with percentages, first to sixth, and leaves label 11
    // empty.
    inst.store.exec(R"(UPDATE "AAA"."head" SET PM3=1)");
    prepareTaxClassLabels(inst.store, inst.session);
    EXPECT_EQ(inst.session.taxClassLabels[0], "非課税");
    EXPECT_EQ(inst.session.taxClassLabels[1], "第一種90%");
    EXPECT_EQ(inst.session.taxClassLabels[6], "第六種40%");
    EXPECT_EQ(inst.session.taxClassLabels[11], "");
    // PM3=0 gives the plain labels: label 6 is empty, label 11 carries the 5% rate, and
    // taxSwitchDate is set to 2014-04-01.
    inst.store.exec(R"(UPDATE "AAA"."head" SET PM3=0)");
    prepareTaxClassLabels(inst.store, inst.session);
    EXPECT_EQ(inst.session.taxClassLabels[5], "その他");
    EXPECT_EQ(inst.session.taxClassLabels[6], "");
    EXPECT_EQ(inst.session.taxClassLabels[11], "課　税5%");
    EXPECT_EQ(inst.session.taxSwitchDate, Date::fromYmd(2014, 4, 1));
}

} // namespace
