// Batch maintenance on a generated corporation-year: the figures move exactly where they should,
// every voucher keeps its rules, and a refusal or a failure half-way leaves the data as it was.
#include "core/startup.h"
#include "corporation_year.h"
#include "support/temp_home.h"
#include "util/errors.h"
#include "vouchers/maintenance.h"
#include "vouchers/voucher_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace koeki;
using koeki::util::Date;

namespace {

// A separate exception type lets EXPECT_THROW tell an injected failure apart from a Refusal raised
// by the code under test.
struct Injected : std::exception {};

// Builds the (unit, account code) key that figures() uses.
std::pair<int, std::string> K(int unit, const std::string& code) {
    return {unit, code};
}

class MaintenanceTest : public ::testing::Test {
protected:
    // The year is generated once for the whole suite, with 1200 as the size argument; each test
    // then works on a private copy made in SetUp.
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        bench::generateCorporationYear(dir_->str(), 1200);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override {
        // Every test works on its own copy of the generated year.
        copy_ = std::make_unique<test::TempDir>();
        // A recursive copy of the whole generated directory, so changes made in one test cannot
        // reach another.
        std::filesystem::copy(dir_->str(), copy_->str(), std::filesystem::copy_options::recursive);
        // Opens the copy, logs in, reads the header and sets the data path for 2016-05-01; if any
        // step fails, the test stops.
        ASSERT_TRUE(core::openProgramDirectory(s, session, copy_->str()));
        ASSERT_TRUE(core::login(s, session, "4817").accepted);
        core::readProgramHeader(s, session);
        ASSERT_TRUE(core::initialiseDataPath(s, session, Date::fromYmd(2016, 5, 1)));
    }
    // Clears any probe a test installed, so a test that fails part-way cannot leave the injected
    // throw active for the next test.
    void TearDown() override { vouchers::setMaintenanceProbe({}); }

    // Turns every voucher line (in a fixed order) and the head table into one string, with ∅ for
    // NULL, so two dumps are equal only when nothing in those tables changed.
    std::string dump() {
        std::string out;
        for (const char* sql : {R"(SELECT * FROM "AAA"."denpyou1" ORDER BY SNo, Sub_No)", R"(SELECT * FROM "AAA"."head")"})
            for (const auto& r : s.query(sql)) {
                for (const auto& v : r.values())
                    out += (store::isNull(v) ? std::string("∅") : store::asText(v)) + ",";
                out += "\n";
            }
        return out;
    }

    // Debit minus credit of each (unit, account) over every stored line.
    std::map<std::pair<int, std::string>, std::int64_t> figures() {
        std::map<std::pair<int, std::string>, std::int64_t> out;
        // A side with a NULL code adds nothing. For example, a unit 2 line with debit 50150 of
        // 2790 and credit 40920 of 212300 adds 2790 to (2, 50150) and subtracts 212300 from (2,
        // 40920).
        for (const auto& r : s.query(R"(SELECT FlgT, Lcode, Lkingaku, Rcode, Rkingaku FROM "AAA"."denpyou1")")) {
            int unit = static_cast<int>(store::asInt(r.at(0)));
            if (!store::isNull(r.at(1)))
                out[K(unit, store::asText(r.at(1)))] += store::asInt(r.at(2));
            if (!store::isNull(r.at(3)))
                out[K(unit, store::asText(r.at(3)))] -= store::asInt(r.at(4));
        }
        return out;
    }

    // Adds up figures() across units for each account, giving the corporation-wide totals that
    // moving vouchers between units must leave unchanged.
    std::map<std::string, std::int64_t> combined() {
        std::map<std::string, std::int64_t> out;
        for (const auto& [key, v] : figures())
            out[key.second] += v;
        return out;
    }

    // Reads each distinct voucher number and checks it with voucherRuleViolation; an engaged
    // optional holds the message, which is printed with the voucher number.
    void expectEveryVoucherKeepsItsRules() {
        for (const auto& r : s.query(R"(SELECT DISTINCT SNo FROM "AAA"."denpyou1")")) {
            int n = static_cast<int>(store::asInt(r.at(0)));
            auto violation = vouchers::voucherRuleViolation(s, vouchers::readVoucher(s, n));
            EXPECT_FALSE(violation) << n << ": " << *violation;
        }
    }

    // Counts lines, not vouchers, of one unit whose voucher numbers lie in first..last inclusive.
    int linesOf(int unit, int first, int last) {
        return static_cast<int>(store::asInt(
            s.queryOne(R"(SELECT count(*) FROM "AAA"."denpyou1" WHERE FlgT=? AND SNo>=? AND SNo<=?)",
                       {std::int64_t(unit), std::int64_t(first), std::int64_t(last)})
                ->at(0)));
    }

    // Shared by the whole suite; created with new in SetUpTestSuite and freed in
    // TearDownTestSuite.
    static test::TempDir* dir_;
    // This test's private copy of the year; s and session are opened on it in SetUp.
    std::unique_ptr<test::TempDir> copy_;
    store::Store s;
    core::Session session;
};

test::TempDir* MaintenanceTest::dir_ = nullptr;

TEST_F(MaintenanceTest, ReplaceCodeMovesExactlyThatAccountsFigures) {
    auto before = figures();
    // Every line that has 50110 on either side must be counted exactly once in r.lines.
    std::int64_t lines = store::asInt(
        s.queryOne(R"(SELECT count(*) FROM "AAA"."denpyou1" WHERE Lcode='50110' OR Rcode='50110')")->at(0));
    ASSERT_GT(lines, 0);
    auto r = vouchers::replaceCodes(s, {{"50110", "", "50120", ""}});
    EXPECT_EQ(r.lines, lines);
    auto after = figures();
    // For each unit 0 to 3, 50110 ends at zero and 50120 holds both earlier balances. For example,
    // 500 and -200 become 0 and 300.
    for (int unit = 0; unit <= 3; ++unit) {
        EXPECT_EQ(after[K(unit, "50110")], 0);
        EXPECT_EQ(after[K(unit, "50120")], before[K(unit, "50110")] + before[K(unit, "50120")]);
    }
    // Every other key must stay the same, which catches a replacement that touches the wrong
    // lines.
    for (auto& [key, v] : before)
        if (key.second != "50110" && key.second != "50120")
            EXPECT_EQ(after[key], v) << key.first << " " << key.second;
    expectEveryVoucherKeepsItsRules();

    // Limited to one unit and a date range, only those lines move.
    auto mid = figures();
    // The second argument limits the replacement to unit 2 between 2016-04-01 and 2016-09-30, so
    // units 0 and 1 keep their 50120 figures.
    vouchers::replaceCodes(s, {{"50120", "", "50110", ""}},
                           {2, Date::fromYmd(2016, 4, 1), Date::fromYmd(2016, 9, 30)});
    auto part = figures();
    EXPECT_EQ(part[K(1, "50120")], mid[K(1, "50120")]);
    EXPECT_EQ(part[K(0, "50120")], mid[K(0, "50120")]);
    // Some of unit 2's lines moved back to 50110, and the unit's two accounts still add up to what
    // 50120 held before.
    EXPECT_NE(part[K(2, "50110")], 0);
    EXPECT_EQ(part[K(2, "50110")] + part[K(2, "50120")], mid[K(2, "50120")]);
}

TEST_F(MaintenanceTest, RefusalsChangeNothing) {
    // Every case is compared with this one snapshot, so each refusal must leave the data exactly
    // as it found it.
    std::string original = dump();
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    std::vector<Case> cases = {
        {"unknown new code", [&] { vouchers::replaceCodes(s, {{"50110", "", "59999", ""}}); }},
        {"common voucher loses its apportioned account", [&] { vouchers::replaceCodes(s, {{"50110", "", "40410", ""}}); }},
        {"missing sub-account", [&] { vouchers::replaceCodes(s, {{"11100", "923", "11100", "999"}}); }},
        {"same source twice", [&] {
             // Two rules with the same source are refused as a whole; neither rule is applied.
             vouchers::replaceCodes(s, {{"50110", "", "50120", ""}, {"50110", "", "50130", ""}});
         }},
        {"unit move without the old unit in one sequence", [&] { vouchers::moveVouchersToUnit(s, session, 1, 50, 2); }},
        {"unit move to an unknown unit", [&] { vouchers::moveVouchersToUnit(s, session, 1, 50, 9, 1); }},
        {"unit move of an empty range", [&] { vouchers::moveVouchersToUnit(s, session, 900000, 900010, 2, 1); }},
        {"tax class of an unknown account", [&] { vouchers::setAccountTaxClass(s, session, "59999", 1, 0); }},
        {"tax class not in use", [&] { vouchers::setAccountTaxClass(s, session, "50110", 9, 0); }},
        {"reduced-rate class on lines before 2019-10-01",
         [&] { vouchers::setAccountTaxClass(s, session, "50110", 21, 0); }},
        {"renumber with an unknown mode", [&] { vouchers::renumberCounted(s, session, 2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.run(), Refusal);
        EXPECT_EQ(dump(), original);
    }
}

// A code replacement that puts the internal-transaction account on a compound line (a receipt net
// of a fee) is refused, naming the voucher and line; the same replacement on simple lines is fine.
TEST_F(MaintenanceTest, ReplacementOntoAnUnequalInternalLineIsRefused) {
    // Voucher 90038 balances (2790 + 209510 = 212300), but its first line is compound: a debit of
    // 2790 against a credit of 212300.
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT, FlgW) VALUES
              (90038, 1, 20160722, '50150', '40920', 2790, 212300, 2, 0),
              (90038, 2, 20160722, '10110', NULL, 209510, NULL, 2, 0))");
    std::string original = dump();
    try {
        // Replacing 40920 with 61000 would put the internal-transaction account on that unequal
        // line.
        vouchers::replaceCodes(s, {{"40920", "", "61000", ""}});
        ADD_FAILURE() << "replaced";
    } catch (const Refusal& r) {
        EXPECT_EQ(std::string(r.what()), vouchers::internalLineMessage(90038, 1) +
                                             "。処理を中断します。何も変更していません。");
    }
    EXPECT_EQ(dump(), original);
    // Once the compound voucher is gone, the same replacement goes through on the generated simple
    // lines.
    s.exec(R"(DELETE FROM "AAA"."denpyou1" WHERE SNo=90038)");
    EXPECT_GT(vouchers::replaceCodes(s, {{"40920", "", "61000", ""}}).lines, 0);
}

TEST_F(MaintenanceTest, MovingVouchersMovesTheFiguresAndKeepsTheCombinedTotal) {
    auto before = figures();
    auto total = combined();
    // Unit 1's lines among vouchers 1-300 should all move to unit 2, while unit 3's lines in that
    // range stay.
    int moving = linesOf(1, 1, 300);
    ASSERT_GT(moving, 0);
    int staying = linesOf(3, 1, 300);
    // Under one sequence for the whole corporation, the source unit (1) must be given; the
    // matching refusal case shows that leaving it out is refused.
    auto r = vouchers::moveVouchersToUnit(s, session, 1, 300, 2, 1);
    EXPECT_EQ(r.lines, moving);
    EXPECT_EQ(linesOf(1, 1, 300), 0);
    EXPECT_EQ(linesOf(3, 1, 300), staying);
    auto after = figures();
    // For each account, units 1 and 2 together keep their sum: whatever left unit 1 arrived in
    // unit 2.
    for (const auto& [key, v] : before)
        if (key.first == 1 || key.first == 2)
            EXPECT_EQ(after[K(1, key.second)] + after[K(2, key.second)],
                      before[K(1, key.second)] + before[K(2, key.second)]);
    EXPECT_EQ(combined(), total);
    expectEveryVoucherKeepsItsRules();

    // One sequence per unit: moved vouchers take the next free numbers of their new unit.
    vouchers::renumberCounted(s, session, 1);
    // renumberCounted also records the new mode in the session; after it, unit 3's vouchers are
    // numbered from 30001, which the next move relies on.
    ASSERT_EQ(session.numberingMode, 1);
    int highest2 = static_cast<int>(
        store::asInt(s.queryOne(R"(SELECT max(SNo) FROM "AAA"."denpyou1" WHERE FlgT=2)")->at(0)));
    int lines3 = linesOf(3, 30001, 30005);
    // With per-unit sequences no source unit is needed. The five vouchers take unit 2's next
    // numbers; for example, if the highest is 20400 they become 20401-20405.
    auto moved = vouchers::moveVouchersToUnit(s, session, 30001, 30005, 2);
    EXPECT_EQ(moved.vouchers, 5);
    EXPECT_EQ(moved.lines, lines3);
    EXPECT_EQ(linesOf(2, highest2 + 1, highest2 + 5), lines3);
    EXPECT_EQ(linesOf(3, 30001, 30005), 0);
    EXPECT_EQ(combined(), total);
    expectEveryVoucherKeepsItsRules();
}

TEST_F(MaintenanceTest, TaxClassesInBulk) {
    auto r = vouchers::setAccountTaxClass(s, session, "50110", 1, 1);
    EXPECT_GT(r.lines, 0);
    // r.lines matches the number of 50110 debit lines that now carry class 1.
    EXPECT_EQ(store::asInt(s.queryOne(R"(SELECT count(*) FROM "AAA"."denpyou1" WHERE Lcode='50110' AND LflgS=1)")->at(0)),
              r.lines);
    // Doing it again changes nothing.
    EXPECT_EQ(vouchers::setAccountTaxClass(s, session, "50110", 1, 1).lines, 0);
    // The 2016 lines cannot take a reduced-rate class; the refusal changes none of them.
    EXPECT_THROW(vouchers::changeTaxClass(s, 1, 21), Refusal);
    EXPECT_EQ(store::asInt(s.queryOne(R"(SELECT count(*) FROM "AAA"."denpyou1" WHERE Lcode='50110' AND LflgS=1)")->at(0)),
              r.lines);
    // Every line with class 1 on either side moves to class 2; only the 50110 lines had it, so the
    // counts match and no class 1 remains.
    auto changed = vouchers::changeTaxClass(s, 1, 2);
    EXPECT_EQ(changed.lines, r.lines);
    EXPECT_EQ(store::asInt(s.queryOne(R"(SELECT count(*) FROM "AAA"."denpyou1" WHERE LflgS=1 OR RflgS=1)")->at(0)), 0);

    // Default classes: a simple line carries a class only on the side facing cash or deposits.
    s.exec(R"(UPDATE "AAA"."kamoku" SET FlgF=1 WHERE code='50150')");
    s.exec(R"(UPDATE "AAA"."kamoku" SET FlgF=1 WHERE code IN ('10110','10120','10130'))");
    vouchers::bulkSetTaxClasses(s, Date::fromYmd(2016, 4, 1), Date::fromYmd(2017, 3, 31),
                                vouchers::TaxBulkAction::Set, 1, 1);
    // On an equal-amount line, the debit 50150 takes class 1 and the credit 10120 side stays NULL.
    auto line = s.queryOne(
        R"(SELECT LflgS, RflgS FROM "AAA"."denpyou1" WHERE Lcode='50150' AND Rcode='10120' AND Lkingaku=Rkingaku)");
    ASSERT_TRUE(line);
    EXPECT_EQ(store::asInt(line->at(0)), 1);
    EXPECT_TRUE(store::isNull(line->at(1)));
    // ClearAll returns both sides to NULL across the whole year, whatever class they held.
    vouchers::bulkSetTaxClasses(s, Date::fromYmd(2016, 4, 1), Date::fromYmd(2017, 3, 31),
                                vouchers::TaxBulkAction::ClearAll, 0, 0);
    EXPECT_EQ(store::asInt(s.queryOne(R"(SELECT count(*) FROM "AAA"."denpyou1" WHERE LflgS IS NOT NULL OR RflgS IS NOT NULL)")->at(0)),
              0);
}

TEST_F(MaintenanceTest, AFailureHalfWayLeavesTheDataAsItWas) {
    std::string original = dump();
    int mode = session.numberingMode;
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    std::vector<Case> cases = {
        {"replace code", [&] { vouchers::replaceCodes(s, {{"50110", "", "50120", ""}}); }},
        {"move unit", [&] { vouchers::moveVouchersToUnit(s, session, 1, 300, 2, 1); }},
        {"tax class", [&] { vouchers::setAccountTaxClass(s, session, "50110", 1, 0); }},
        {"delete range", [&] { vouchers::deleteVoucherRangeCounted(s, 1, 100); }},
        {"renumber", [&] { vouchers::renumberCounted(s, session, 1); }},
    };
    // Each case installs a fresh probe, so every operation is interrupted at the same point.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The probe is given a progress number and throws once that number reaches 3, after some
        // of the work has already been done.
        vouchers::setMaintenanceProbe([](int done) {
            if (done >= 3)
                throw Injected();
        });
        EXPECT_THROW(c.run(), Injected);
        vouchers::setMaintenanceProbe({});
        EXPECT_EQ(dump(), original);
        // The session's numbering mode must survive too, because a successful renumber changes it.
        EXPECT_EQ(session.numberingMode, mode);
    }
}

TEST_F(MaintenanceTest, DeleteAndRenumberReportWhatChanged) {
    int lines = static_cast<int>(
        store::asInt(s.queryOne(R"(SELECT count(*) FROM "AAA"."denpyou1" WHERE SNo BETWEEN 10 AND 19)")->at(0)));
    // Vouchers 10 to 19 inclusive make ten numbers, all present in the generated year.
    auto d = vouchers::deleteVoucherRangeCounted(s, 10, 19);
    EXPECT_EQ(d.lines, lines);
    EXPECT_EQ(d.vouchers, 10);
    auto r = vouchers::renumberCounted(s, session, 0);
    EXPECT_GT(r.lines, 0); // the numbers after the gap close up
    // A second renumber in the same mode finds nothing to close up.
    EXPECT_EQ(vouchers::renumberCounted(s, session, 0).lines, 0);
    expectEveryVoucherKeepsItsRules();
}

} // namespace
