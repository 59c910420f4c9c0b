/*
 * Tests unit (BUMON) maintenance and the fiscal header against a test installation's store. The
 * parameterised fixture seeds units 1 to 4. Each unit gets a renamed BUMON row, one Mkamoku budget
 * row and one voucher tagged with its unit in FlgT, and one common voucher gets FlgT 0. The move,
 * delete and insert tests read each unit back as one string and run once per numbering mode. Two
 * further tests cover unit registration and permission, and saving the fiscal header with its
 * password checks and session refresh.
 */
#include "masters/fiscal_header.h"
#include "masters/units.h"
#include "core/passwords.h"
#include "core/startup.h"
#include "support/installation.h"
#include "util/errors.h"

#include <gtest/gtest.h>

using namespace koeki;
using namespace koeki::masters;
using koeki::store::Db;

namespace {

// GetParam() is the numbering mode: in mode 1 a voucher number carries its unit in the
// ten-thousands, in mode 0 it is the bare sequence number.
struct UnitsTest : ::testing::TestWithParam<int> { // numbering mode
    test::Installation inst;
    store::Store& s = inst.store;
    void SetUp() override {
        // Set before any seeding, so the operations under test see the same mode the vouchers were
        // numbered in.
        inst.session.numberingMode = GetParam();
        for (int u = 1; u <= 4; ++u) {
            s.exec(R"(UPDATE "AAA"."BUMON" SET "Bumonmei"=?, F1=1 WHERE code=?)",
                   {"会計" + std::to_string(u), std::int64_t(u)});
            s.exec(R"(INSERT INTO "AAA"."Mkamoku" (B_ID, code, "予算") VALUES (?, '10110', ?))",
                   {std::int64_t(u), std::int64_t(u * 100)});
            // Unit 3 gets voucher 30001 in mode 1 and 3 in mode 0; FlgT = u is how unitState finds
            // the voucher again after it moves.
            std::int64_t sno = GetParam() == 1 ? u * 10000 + 1 : u;
            s.exec(
                R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lkingaku, FlgT) VALUES (?, 1, 20160401, ?, ?))",
                {sno, std::int64_t(u * 100), std::int64_t(u)});
        }
        // A voucher with FlgT 0 belongs to no unit; the tests check that it is neither moved nor
        // deleted.
        s.exec(
            R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lkingaku, FlgT) VALUES (990001, 1, 20160401, 7, 0))");
    }
    // unit code → (name, budget of its Mkamoku row, amount and number of its voucher)
    std::string unitState(int u) {
        // Dereferenced without a check, so a BUMON row must exist for every code asked about; an
        // emptied unit reads as an empty name.
        auto b = s.queryOne(R"(SELECT "Bumonmei" FROM "AAA"."BUMON" WHERE code=?)", {std::int64_t(u)});
        auto m = s.queryOne(R"(SELECT "予算" FROM "AAA"."Mkamoku" WHERE B_ID=?)", {std::int64_t(u)});
        auto v = s.queryOne(R"(SELECT SNo, Lkingaku FROM "AAA"."denpyou1" WHERE FlgT=?)", {std::int64_t(u)});
        return b->getText("Bumonmei") + "/" + (m ? m->getText("予算") : "-") + "/" +
               (v ? v->getText("Lkingaku") + "#" + v->getText("SNo") : "-");
    }
    // Expected voucher number n for a unit: unit 5 with n 1 gives 50001 in mode 1 and 1 in mode 0.
    std::string sno(int unit, int n) { return std::to_string(GetParam() == 1 ? unit * 10000 + n : n); }
};

TEST_P(UnitsTest, MoveExchangesTwoUnits) {
    // Code 0 and a non-numeric target are both refused with the same message.
    EXPECT_EQ(moveUnit(s, inst.session, "0", "3"), std::optional<std::string>(kMsgBadMove));
    EXPECT_EQ(moveUnit(s, inst.session, "3", "x"), std::optional<std::string>(kMsgBadMove));
    EXPECT_EQ(moveUnit(s, inst.session, "3", "5"), std::nullopt);
    // Unit 3's name, budget and voucher now sit at 5; in mode 1 the voucher is renumbered into
    // unit 5's range (50001), in mode 0 it keeps number 3.
    EXPECT_EQ(unitState(5), "会計3/300/300#" + sno(5, GetParam() == 1 ? 1 : 3));
    // The vacated code keeps its BUMON row, but with an empty name and no budget or voucher.
    EXPECT_EQ(unitState(3), "/-/-");
    EXPECT_EQ(unitState(1), "会計1/100/100#" + sno(1, 1));
    // Common lines never move.
    EXPECT_EQ(s.queryOne(R"(SELECT FlgT FROM "AAA"."denpyou1" WHERE SNo=990001)")->getInt("FlgT"), 0);
}

TEST_P(UnitsTest, DeleteRemovesTheUnitAndClosesTheGap) {
    // Deleting unit 2 shifts 3 to 2 and 4 to 3, renumbering their vouchers in mode 1.
    deleteUnit(s, inst.session, 2);
    EXPECT_EQ(unitState(2), "会計3/300/300#" + sno(2, GetParam() == 1 ? 1 : 3));
    EXPECT_EQ(unitState(3), "会計4/400/400#" + sno(3, GetParam() == 1 ? 1 : 4));
    // Closing the gap leaves the top code, 19, empty.
    EXPECT_EQ(unitState(19), "/-/-");
    EXPECT_EQ(s.queryOne(R"(SELECT count(*) n FROM "AAA"."denpyou1" WHERE Lkingaku=200)")->getInt("n"), 0);
    // Four vouchers remain: those of the old units 1, 3 and 4, plus the common one.
    EXPECT_EQ(s.rowCount(Db::AAA, "denpyou1"), 4);
}

TEST_P(UnitsTest, InsertOpensACodeAndWrapsUnit19) {
    // Naming unit 19 shows where it goes: inserting at 2 brings the last unit to code 2 without
    // its budget or voucher.
    s.exec(R"(UPDATE "AAA"."BUMON" SET "Bumonmei"='最後' WHERE code=19)");
    EXPECT_TRUE(insertUnit(s, inst.session, 2));
    EXPECT_EQ(unitState(2), "最後/-/-");
    EXPECT_EQ(unitState(3), "会計2/200/200#" + sno(3, GetParam() == 1 ? 1 : 2));
    EXPECT_EQ(unitState(5), "会計4/400/400#" + sno(5, GetParam() == 1 ? 1 : 4));
    // Insertion at 19 is refused with false.
    EXPECT_FALSE(insertUnit(s, inst.session, 19));
}

INSTANTIATE_TEST_SUITE_P(BothNumberingModes, UnitsTest, ::testing::Values(0, 1));

TEST(UnitRegistrationTest, TotalNameAndPermission) {
    test::Installation inst;
    auto list = openUnitRegistration(inst.store);
    // Opening registration yields 19 units and gives the total unit, code 0, its fixed name.
    EXPECT_EQ(list.size(), 19u);
    EXPECT_EQ(inst.store.queryOne(R"(SELECT "Bumonmei" FROM "AAA"."BUMON" WHERE code=0)")->getText("Bumonmei"),
              kTotalUnitName);
    // The leading full-width space and the trailing ASCII space are trimmed from the saved name.
    saveUnit(inst.store, {1, "　一般会計 ", 1});
    EXPECT_EQ(units(inst.store)[0].name, "一般会計");
    EXPECT_TRUE(templateChoiceEnabled(inst.store));
    // The directory is the base path, then Data and the number, with a trailing slash.
    EXPECT_EQ(templateDirectory("/opt/k/", 2), "/opt/k/Data2/");

    // Turning the permission on stores it and mirrors it in the session switch as 1.
    setUnitPermission(inst.store, inst.session, true);
    EXPECT_TRUE(unitPermissionOn(inst.store));
    EXPECT_EQ(inst.session.unitPermissionSwitch, 1);
}

TEST(FiscalHeaderTest, ClosingStoresAndRefreshesTheSession) {
    test::Installation inst;
    auto h = loadFiscalHeader(inst.store);
    EXPECT_EQ(h.fiscalStart, util::Date::fromYmd(2016, 4, 1));
    EXPECT_EQ(h.yearDisplay, 1);
    h.fiscalStart = util::Date::fromYmd(2017, 4, 1);
    h.seals = {"理事長", "常務理事", "事務局長", "経理", "担当者名前長い"};
    h.yearDisplay = 0;
    h.taxMethod = 1;
    h.cashEntryHidden = true;
    h.userPassword = "12a4";
    // A user password containing a non-digit fails the check, and saving the same header throws
    // Refusal.
    EXPECT_EQ(checkFiscalHeader(h), std::optional<std::string>(kMsgUserPasswordDigits));
    EXPECT_THROW(saveFiscalHeader(inst.store, inst.session, h), Refusal);
    h.userPassword = "2468";
    h.viewOnlyPassword = "13579";
    saveFiscalHeader(inst.store, inst.session, h);

    auto back = loadFiscalHeader(inst.store);
    EXPECT_EQ(back.fiscalStart, util::Date::fromYmd(2017, 4, 1));
    // The fifth seal is cut to its stored width rather than refused.
    EXPECT_EQ(back.seals[4], "担当者名"); // 8 bytes
    EXPECT_EQ(back.yearDisplay, 0);
    EXPECT_TRUE(back.cashEntryHidden);
    EXPECT_EQ(inst.session.yearDisplayMode, 0);
    // taxMethod 1 changes the session's tax class labels, so saving refreshes the session as well
    // as the store.
    EXPECT_EQ(inst.session.taxClassLabels[1], "第一種90%");
    auto w = inst.store.queryOne(R"(SELECT "自期日", "至期日" FROM "WWW"."head")");
    // The WWW head period follows the new start: 20170401 to 20180331, one year less a day.
    EXPECT_EQ(w->getInt("自期日"), 20170401);
    EXPECT_EQ(w->getInt("至期日"), 20180331);
    // Both new passwords log in; the second one gives a view-only session.
    EXPECT_TRUE(core::login(inst.store, inst.session, "2468").accepted);
    EXPECT_TRUE(core::login(inst.store, inst.session, "13579").viewOnly);
}

} // namespace
