// A unit's data exported from one installation and imported into another reproduces its books
// there; a folder that does not fit is refused before anything changes.
#include "compute/computation_run.h"
#include "core/startup.h"
#include "core/unit_choice.h"
#include "corporation_year.h"
#include "support/temp_home.h"
#include "util/errors.h"
#include "vouchers/maintenance.h"
#include "vouchers/unit_data.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace koeki;
using koeki::util::Date;

namespace {

// One installation with its own directory, store and session, so two sites can be compared side by
// side.
struct Site {
    test::TempDir dir;
    store::Store s;
    core::Session session;

    // An ASSERT inside a void helper returns only from the helper, not from the test, so a failed
    // start-up still lets the calling test run on.
    void open() {
        ASSERT_TRUE(core::openProgramDirectory(s, session, dir.str()));
        ASSERT_TRUE(core::login(s, session, "4817").accepted);
        core::readProgramHeader(s, session);
        ASSERT_TRUE(core::initialiseDataPath(s, session, Date::fromYmd(2016, 5, 1)));
    }

    // Renders every row of the query as text, with ∅ for NULL, so results can be compared as
    // strings.
    std::string dump(const std::string& sql) {
        std::string out;
        for (const auto& r : s.query(sql)) {
            for (const auto& v : r.values())
                out += (store::isNull(v) ? std::string("∅") : store::asText(v)) + ",";
            out += "\n";
        }
        return out;
    }

    // The unit's computed account balances: what its trial balance prints.
    std::string trialBalance(int unit) {
        // Choosing the unit first makes the computation cover that unit for the full year; its
        // results are then read from WWW kamoku.
        core::commitUnitChoice(s, session, unit);
        auto result = compute::runComputation(s, session, Date::fromYmd(2016, 4, 1), Date::fromYmd(2017, 3, 31));
        EXPECT_TRUE(result.ok) << result.message;
        return dump(R"(SELECT code, "期首繰越", "借方合計", "貸方合計", "残高合計" FROM "WWW"."kamoku" ORDER BY code)");
    }

    // The tables the refusal checks compare before and after an import, each in a fixed order.
    std::string everything() {
        return dump(R"(SELECT * FROM "AAA"."denpyou1" ORDER BY SNo, Sub_No)") +
               dump(R"(SELECT * FROM "AAA"."Mkamoku" ORDER BY B_ID, code)") +
               dump(R"(SELECT * FROM "AAA"."Mhojokamoku" ORDER BY B_ID, kamoku_CD, hojo_CD)") +
               dump(R"(SELECT * FROM "AAA"."BUMON" ORDER BY code)");
    }
};

class UnitDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both sites start from the same year generated with 800 as the size argument, since b is
        // copied from a before either is opened.
        bench::generateCorporationYear(a.dir.str(), 800);
        std::filesystem::copy(a.dir.str(), b.dir.str(), std::filesystem::copy_options::recursive);
        a.open();
        // Both switch to per-unit sequences, which export and import need, as the refusals at the
        // end show.
        vouchers::renumberCounted(a.s, a.session, 1);
        b.open();
        vouchers::renumberCounted(b.s, b.session, 1);
        // The second office's unit 2 went its own way: fewer vouchers, another opening balance.
        b.s.exec(R"(DELETE FROM "AAA"."denpyou1" WHERE FlgT=2 AND SNo % 3 = 0)");
        b.s.exec(R"(UPDATE "AAA"."Mkamoku" SET "期首繰越"=1 WHERE B_ID=2 AND code='10110')");
        std::filesystem::create_directories(folder.path() / "out");
    }

    // The trailing slash lets the missing-folder case append a name directly.
    std::string out() const { return (folder.path() / "out").string() + "/"; }

    Site a, b;
    test::TempDir folder;
};

TEST_F(UnitDataTest, ExportedUnitReproducesItsBooksInTheOtherInstallation) {
    std::string expected = a.trialBalance(2);
    // Checks that b's unit 2 really differs before the import, so that matching afterwards proves
    // something.
    ASSERT_NE(b.trialBalance(2), expected);
    // Other units' lines and masters in b are captured so the test can show the import leaves them
    // alone.
    std::string otherUnits = b.dump(R"(SELECT * FROM "AAA"."denpyou1" WHERE FlgT<>2 ORDER BY SNo, Sub_No)") +
                             b.dump(R"(SELECT * FROM "AAA"."Mkamoku" WHERE B_ID<>2 ORDER BY B_ID, code)");

    // A unit password set at home never leaves it.
    a.s.exec(R"(UPDATE "AAA"."BUMON" SET PassHash='secret-hash', F2=4817 WHERE code=2)");
    auto e = vouchers::exportUnitData(a.s, a.session, out(), {2});
    EXPECT_GT(e.voucherLines, 0);
    {
        // A separate store opened on the folder checks what the export wrote.
        store::Store f;
        f.attach(store::Db::AAA, out(), true);
        // No line from any other unit is written to the folder.
        EXPECT_EQ(store::asInt(f.queryOne(R"(SELECT count(*) FROM "AAA"."denpyou1" WHERE FlgT<>2)")->at(0)), 0);
        // Every unit row in the folder has a NULL PassHash and an F2 of 1, so the values just set
        // in a are not carried over.
        EXPECT_EQ(store::asInt(f.queryOne(
                                    R"(SELECT count(*) FROM "AAA"."BUMON" WHERE PassHash IS NOT NULL OR F2 NOT IN (1))")
                                   ->at(0)),
                  0);
        // Unit 3's row is present, but its name is not copied.
        EXPECT_TRUE(store::isNull(f.queryOne(R"(SELECT Bumonmei FROM "AAA"."BUMON" WHERE code=3)")->at(0)));
    }

    // After the import, b's unit 2 yields a's trial balance, and the line count matches the
    // export.
    auto i = vouchers::importUnitData(b.s, b.session, out(), 2);
    EXPECT_EQ(i.voucherLines, e.voucherLines);
    EXPECT_EQ(b.trialBalance(2), expected);
    EXPECT_EQ(b.dump(R"(SELECT * FROM "AAA"."denpyou1" WHERE FlgT<>2 ORDER BY SNo, Sub_No)") +
                  b.dump(R"(SELECT * FROM "AAA"."Mkamoku" WHERE B_ID<>2 ORDER BY B_ID, code)"),
              otherUnits);
}

TEST_F(UnitDataTest, AFolderThatDoesNotFitIsRefusedWithNothingChanged) {
    vouchers::exportUnitData(a.s, a.session, out(), {2});
    std::string original = b.everything();
    struct Case {
        const char* name;
        std::function<void()> prepare;
        int unit;
        const char* phrase = ""; // a part of the message, when it matters
    };
    store::Store f;
    // Opened once on the folder; each case's prepare step edits the folder through f after a fresh
    // export.
    f.attach(store::Db::AAA, out(), true);
    // The first line of unit 2 with a debit side, changed in the folder.
    auto firstDebit = [&](const std::string& set) {
        f.exec(R"(UPDATE "AAA"."denpyou1" SET )" + set + R"( WHERE rowid=(SELECT rowid FROM "AAA"."denpyou1"
                  WHERE FlgT=2 AND Lkingaku IS NOT NULL ORDER BY SNo, Sub_No LIMIT 1))");
    };
    std::vector<Case> cases = {
        {"another account in the chart", [&] { b.s.exec(R"(UPDATE "AAA"."kamoku" SET code='50121' WHERE code='50120')"); }, 2},
        {"a unit that was not exported", [] {}, 3},
        {"a voucher outside the unit's range",
         [&] { f.exec(R"(UPDATE "AAA"."denpyou1" SET SNo=SNo+10000 WHERE SNo=(SELECT max(SNo) FROM "AAA"."denpyou1"))"); },
         2},
        {"another fiscal year", [&] { f.exec(R"(UPDATE "AAA"."Head" SET "会計期首"=20150401)"); }, 2},
        {"an internal-transaction line with unequal sides",
         [&] {
             f.exec(R"(UPDATE "AAA"."denpyou1" SET Rcode='61000', RHcode=NULL, Rkingaku=Lkingaku + 1
                       WHERE FlgT=2 AND Sub_No=1 AND SNo=(SELECT min(SNo) FROM "AAA"."denpyou1" WHERE FlgT=2))");
         },
         2, "内部取引の科目の行は借方と貸方を同じ金額にしてください（伝票番号【20001】の番号【1】）"},
        // Each of these used to be stored as it was, with exit 0.
        {"an unbalanced voucher", [&] { firstDebit("Lkingaku=Lkingaku+1"); }, 2, "伝票が不備ですから登録できません"},
        {"an amount that is not a number", [&] { firstDebit("Lkingaku='abc'"); }, 2,
         "の「Lkingaku」の値「abc」が正しくありません（金額は整数で書いてください）"},
        {"an amount with a fraction", [&] { firstDebit("Lkingaku=10.5"); }, 2, "「Lkingaku」の値「10.5」が正しくありません"},
        {"an amount of 14 digits", [&] { firstDebit("Lkingaku=12345678901234"); }, 2,
         "「Lkingaku」の値「12345678901234」が正しくありません（金額は13桁（10兆円未満）までです）"},
        {"an amount of int64 size", [&] { firstDebit("Lkingaku=9000000000000000000"); }, 2, "金額は13桁"},
        {"a description cut at a NUL", [&] { firstDebit("tekiyou1='ab' || char(0) || 'cd'"); }, 2,
         "の「tekiyou1」に NUL 文字（\\0）があります"},
        {"a description that is not UTF-8", [&] { firstDebit("tekiyou1=CAST(x'ff41' AS TEXT)"); }, 2,
         "の「tekiyou1」に UTF-8 として読めない文字があります"},
        {"a date that is not a date", [&] { firstDebit("hizuke='abc'"); }, 2, "の「hizuke」の値「abc」が正しくありません"},
        {"a date before the fiscal year", [&] { f.exec(R"(UPDATE "AAA"."denpyou1" SET hizuke=20160331 WHERE FlgT=2)"); },
         2, "会計期首よりも古い年月日"},
        {"a sub-account the account does not have", [&] { firstDebit("Lcode='11100', LHcode='777'"); }, 2,
         "補助科目コード「777」は科目「11100」の補助科目にありません"},
        {"an opening balance that is not an amount",
         [&] { f.exec(R"(UPDATE "AAA"."Mkamoku" SET "期首繰越"='abc' WHERE B_ID=2 AND code='10110')"); }, 2,
         "データフォルダの Mkamoku のコード 10110 の「期首繰越」の値「abc」が正しくありません"},
        // Last: the export does not clear unit 3's line from the folder.
        {"a line of unit 3 inside unit 2's range",
         [&] {
             // Copies unit 2's highest voucher as Sub_No 21 but sets its unit column to 3, which
             // puts another unit's line inside unit 2's range.
             f.exec(R"(INSERT INTO "AAA"."denpyou1" SELECT SNo, 21, hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku,
                       Rkingaku, tekiyou1, tekiyou2, LflgS, RflgS, 3, FlgU, FlgV, FlgW FROM "AAA"."denpyou1"
                       WHERE FlgT=2 ORDER BY SNo DESC LIMIT 1)");
         },
         2, "は会計「3」の行ですが、部門【"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh export before each case undoes the previous case's edits to unit 2's lines; an
        // inserted unit 3 line would survive it, which is why that case runs last.
        vouchers::exportUnitData(a.s, a.session, out(), {2});
        c.prepare();
        // Taken per case, because the first case changes b's own chart.
        std::string before = b.everything();
        try {
            vouchers::importUnitData(b.s, b.session, out(), c.unit);
            ADD_FAILURE() << "imported";
        } catch (const Refusal& r) {
            // An empty phrase is found in any message, so cases without a phrase only need to
            // raise a Refusal.
            EXPECT_NE(std::string(r.what()).find(c.phrase), std::string::npos) << r.what();
        }
        EXPECT_EQ(b.everything(), before);
        // Undoes the first case's chart change; for the other cases it changes nothing.
        b.s.exec(R"(UPDATE "AAA"."kamoku" SET code='50120' WHERE code='50121')");
    }
    // With the chart restored, b is back to its state before any case ran.
    EXPECT_EQ(b.everything(), original);

    // One voucher sequence for the whole corporation: refused both ways.
    vouchers::renumberCounted(b.s, b.session, 0);
    EXPECT_THROW(vouchers::importUnitData(b.s, b.session, out(), 2), Refusal);
    EXPECT_THROW(vouchers::exportUnitData(b.s, b.session, out(), {2}), Refusal);
    // Site a still uses per-unit sequences, so this refusal comes only from the missing folder.
    EXPECT_THROW(vouchers::exportUnitData(a.s, a.session, out() + "missing/", {2}), Refusal);
}

} // namespace
