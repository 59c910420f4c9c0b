// Carry-forward balances: the totals of the opening balance sheet, the check figures, unit 0 as the
// sum of the units, the CSV exchange and the printed sheet.
#include "core/startup.h"
#include "util/cp932.h"
#include "year_fixture.h"
#include "yearend/carry_forward.h"
#include "yearend/opening_balance_sheet.h"

#include <gtest/gtest.h>

using namespace koeki;
using namespace koeki::yearend;
using koeki::util::Money;

namespace {

// Builds one row of the carry-forward sheet. Nature goes into c (0 for debit-side rows, 1 for
// credit-side rows in these cases), e and g are set only when non-zero, and a missing balance
// leaves the row empty.
CarryForwardRow row(const char* code, const char* level, int nature, std::optional<std::int64_t> v, int e = 0,
                    int g = 0) {
    CarryForwardRow r;
    r.code = code;
    r.level = level;
    r.c = nature;
    if (e)
        r.e = e;
    if (g)
        r.g = g;
    if (v)
        r.balance = Money(*v);
    return r;
}

// Keeps an empty amount as nullopt, so the checks can tell an empty total from a zero one.
std::optional<std::int64_t> yen(const compute::Amount& a) {
    return a ? std::optional<std::int64_t>(a->yen()) : std::nullopt;
}

TEST(CarryForwardTotals, EachLevelTotalsByItsOwnRule) {
    std::vector<CarryForwardRow> rows = {
        row("10000", "9", 0, 5),               // heading: emptied
        row("10100", "1", 0, 99),              // small-account total of the cash accounts after it
        row("10110", "0", 0, 100, 1),          //
        row("10120", "0", 0, 200, 1),          //
        row("10200", "0", 0, 50),              // not a small account
        row("10900", "3", 0, std::nullopt),    // major total: 350
        row("11100", "0", 0, 1000, 0, 11),     // basic property (sub-accounts below)
        row("11190", "2", 0, std::nullopt),    // middle total: 1000
        row("11900", "3", 0, std::nullopt),    // 1000
        row("19000", "4", 0, std::nullopt),    // block: 1350
        row("19900", "5", 0, 7),               // a debit-side section total stays empty
        row("20100", "0", 1, 300),             //
        row("29000", "4", 1, std::nullopt),    // 300
        row("30130", "0", 1, 1000, 0, 904),    //
        row("30191", "10", 1, 3, 0, 921),      // link sum of sub-account 921: 600
        row("30200", "0", 1, 50),              //
        row("30900", "4", 1, std::nullopt),    // 1050
        row("30990", "5", 1, std::nullopt),    // every credit-side posting row: 1350
    };
    // Sub-account balances by account code. Only 921 of 11100 is named by a row here (30191's g);
    // 923 and 001 feed no row.
    SubBalances subs = {{"11100", {{"921", Money(600)}, {"923", Money(400)}, {"001", Money(1)}}}};
    // Traced by the expected values: 10100 takes its two small accounts (100 + 200 = 300, dropping
    // the typed 99). 10900 counts 100 + 200 + 50 = 350 without adding the small total again, 19000
    // is 350 + 1000, and 30191 takes the 600 of sub-account 921.
    recomputeRows(rows, subs);
    std::map<std::string, std::optional<std::int64_t>> got;
    for (const auto& r : rows)
        got[r.code] = yen(r.balance);
    EXPECT_EQ(got["10000"], std::nullopt);
    EXPECT_EQ(got["10100"], 300);
    EXPECT_EQ(got["10900"], 350);
    EXPECT_EQ(got["11190"], 1000);
    EXPECT_EQ(got["11900"], 1000);
    EXPECT_EQ(got["19000"], 1350);
    EXPECT_EQ(got["19900"], std::nullopt);
    EXPECT_EQ(got["29000"], 300);
    EXPECT_EQ(got["30191"], 600);
    EXPECT_EQ(got["30900"], 1050);
    EXPECT_EQ(got["30990"], 1350);
    // checkTotals sets debit 1350 (block 19000) against credit 1350, and agree() holds with the
    // two equal.
    auto t = checkTotals(rows);
    EXPECT_EQ(t.debit, Money(1350));
    EXPECT_EQ(t.credit, Money(1350));
    EXPECT_TRUE(t.agree());

    // All empty: both totals 0 and every total row empty.
    for (auto& r : rows)
        r.balance.reset();
    // With every balance empty and no sub-accounts, no total row gets a value and the debit total
    // is the zero Money().
    recomputeRows(rows, {});
    for (const auto& r : rows)
        EXPECT_FALSE(r.balance) << r.code;
    EXPECT_EQ(checkTotals(rows).debit, Money());
}

class CarryForwardTest : public ::testing::Test {
protected:
    // Generates a closed year on chart 1 in a temporary directory, then opens it, logs in, reads
    // the header and initialises the data path as of 2016-05-01; any failing ASSERT ends the test.
    void SetUp() override {
        test::generateClosedYear(dir_.str(), 1);
        ASSERT_TRUE(core::openProgramDirectory(s_, session_, dir_.str()));
        ASSERT_TRUE(core::login(s_, session_, "4817").accepted);
        core::readProgramHeader(s_, session_);
        ASSERT_TRUE(core::initialiseDataPath(s_, session_, util::Date::fromYmd(2016, 5, 1)));
    }
    // Reads 期首繰越 from Mkamoku; a missing row and a NULL value both come back as nullopt.
    std::optional<std::int64_t> balance(int unit, const char* code) {
        auto r = s_.queryOne(R"(SELECT "期首繰越" FROM "AAA"."Mkamoku" WHERE B_ID=? AND code=?)",
                             {std::int64_t(unit), std::string(code)});
        return r && !r->isNull("期首繰越") ? std::optional<std::int64_t>(r->getInt("期首繰越")) : std::nullopt;
    }
    test::TempDir dir_;
    store::Store s_;
    core::Session session_;
};

TEST_F(CarryForwardTest, TypedBalancesAndSubAccountsUpdateTheTotals) {
    // After recomputeUnit the unit's sheet agrees and the stored totals hold the generated year's
    // balances.
    auto rows = recomputeUnit(s_, 1);
    EXPECT_TRUE(checkTotals(rows).agree());
    EXPECT_EQ(balance(1, "10100"), 3200000);
    EXPECT_EQ(balance(1, "30191"), 5000000);

    // setOpeningBalance returns a message instead of writing for a total row (10900) and for an
    // account with sub-accounts (11100). It returns nullopt once the value is stored.
    EXPECT_EQ(setOpeningBalance(s_, 1, "10900", Money(5)), std::optional<std::string>(kMsgNotEditable));
    EXPECT_EQ(setOpeningBalance(s_, 1, "11100", Money(5)), std::optional<std::string>(kMsgNotEditable));
    EXPECT_EQ(setOpeningBalance(s_, 1, "10210", Money(70000)), std::nullopt);
    // Only the debit side changed, so the major total reads 3,270,000 and the debit total exceeds
    // the credit by exactly the 70000 typed.
    EXPECT_EQ(balance(1, "10900"), 3270000);
    rows = carryForwardRows(s_, 1);
    auto t = checkTotals(rows);
    EXPECT_EQ(t.debit - t.credit, Money(70000));

    auto subs = subAccountBalances(s_, 1, "11100");
    ASSERT_GE(subs.size(), 2u);
    // 921 becomes 4,000,000 and 923 becomes 1,500,000, and every other sub-account is emptied.
    // 11100 then holds their sum, 5,500,000, and the rows 30191 and 30201 take 921's and 923's
    // amounts.
    for (auto& sb : subs)
        sb.balance = sb.code == "921" ? Money(4000000) : sb.code == "923" ? Money(1500000) : compute::Amount();
    setSubAccountBalances(s_, 1, "11100", subs);
    EXPECT_EQ(balance(1, "11100"), 5500000);
    EXPECT_EQ(balance(1, "30191"), 4000000);
    EXPECT_EQ(balance(1, "30201"), 1500000);
}

TEST_F(CarryForwardTest, UnitZeroIsTheSumOfTheUnitsTakingPartInTheTotal) {
    // buildTotalUnit fills unit 0 with sums over the units: 10110 is 200000 + 400000 + 600000, and
    // sub-account 921 of 11100 totals 15,000,000.
    buildTotalUnit(s_);
    EXPECT_EQ(balance(0, "10110"), 200000 + 400000 + 600000);
    EXPECT_EQ(balance(0, "19000"), *balance(1, "19000") + *balance(2, "19000") + *balance(3, "19000"));
    EXPECT_TRUE(checkTotals(carryForwardRows(s_, 0)).agree());
    auto sub = s_.queryOne(
        R"(SELECT "期首繰越" FROM "AAA"."Mhojokamoku" WHERE B_ID=0 AND kamoku_CD='11100' AND hojo_CD='921')");
    EXPECT_EQ(sub->getInt("期首繰越"), 15000000);

    // With BUMON.F1 set to 2 for unit 3, that unit is left out of the next build, and 10110 drops
    // by its 600000.
    s_.exec(R"(UPDATE "AAA"."BUMON" SET F1=2 WHERE code=3)");
    buildTotalUnit(s_);
    EXPECT_EQ(balance(0, "10110"), 200000 + 400000);
}

TEST_F(CarryForwardTest, CsvRoundTripAndABadLineChangesNothing) {
    // The export is CP932 bytes, so it is decoded before the header and lines are searched.
    std::string csv = exportCarryForwardCsv(s_, 1);
    std::string text = util::decodeCp932(csv);
    // The same file saved as UTF-8 by a spreadsheet reads the same.
    auto utf8 = importCarryForwardCsv(s_, 2, "\xEF\xBB\xBF" + text);
    ASSERT_TRUE(utf8.ok) << utf8.message;
    EXPECT_EQ(balance(2, "10110"), 200000);
    EXPECT_EQ(text.rfind("\"コード\",\"補助コード\",\"期首繰越\"\r\n", 0), 0u);
    EXPECT_NE(text.find("\"10110\",\"\",200000\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"11100\",\"921\",5000000\r\n"), std::string::npos);

    // Importing the unchanged export into unit 2 copies unit 1's balances, so once unit 1 is
    // recomputed both units show the same block 19000.
    auto imported = importCarryForwardCsv(s_, 2, csv);
    ASSERT_TRUE(imported.ok) << imported.message;
    EXPECT_EQ(balance(2, "10110"), 200000);
    recomputeUnit(s_, 1);
    EXPECT_EQ(balance(2, "19000"), balance(1, "19000"));

    struct Case {
        std::string text;
        std::string line;
    } cases[] = {
        {"コード,補助コード,期首繰越\r\n10110,,1\r\n10120,,12x\r\n", "3行目"},
        {"10110,,1\r\n10900,,5\r\n", "2行目"},       // a total row
        {"10110,,1\r\n11100,,5\r\n", "2行目"},       // an account with sub-accounts
        {"11100,999,5\r\n", "1行目"},                // no such sub-account
        {"10110,,1\r\n10110,,2\r\n", "2行目"},       // twice
        {"40110,,1\r\n", "1行目"},                   // not a balance-sheet account
        {"10110,1\r\n", "1行目"},                    // too few values
        {"10110,,1,\r\n", "1行目: 項目の数が 4 個です"}, // too many: a fourth value was ignored
        {"10110,,12345678901234\r\n", "1行目: 「期首繰越」の値「12345678901234」が正しくありません（金額は13桁"},
        {"10110,,-9000000000000000000\r\n", "1行目: 「期首繰越」の値「-9000000000000000000」が正しくありません"},
        {"コード,補助コード,期首繰越\r\n", "ファイルに取り込む行がありません"},
        {"", "ファイルに取り込む行がありません"},
        {"\xEF\xBB\xBF" "10110,,1\r\n10120,,\x83\x41\r\n", "2行目: 3番目の項目の文字がシフトJIS（CP932）としても UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A text starting with the UTF-8 mark is passed on as bytes unchanged; every other case is
        // encoded to CP932 first, as the export would be.
        auto r = importCarryForwardCsv(s_, 3, c.text.starts_with("\xEF") ? c.text : util::encodeCp932(c.text).bytes);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message.rfind(c.line, 0), 0u) << r.message;
        EXPECT_EQ(balance(3, "10110"), 600000);
    }
}

TEST_F(CarryForwardTest, TheOpeningSheetPutsDebitLeftAndCreditRight) {
    // yearDisplayMode 1 is the mode under which the title reads 2016 年度.
    session_.yearDisplayMode = 1;
    auto report = openingBalanceSheetReport(s_, session_, 1, {});
    EXPECT_EQ(report.heading.title, "2016 年度 開始貸借対照表");
    EXPECT_EQ(report.heading.unitName, "法人会計");
    ASSERT_FALSE(report.rows.empty());
    // The first row is the small total 10100, its name indented with two full-width spaces and its
    // balance in cells[1].
    EXPECT_EQ(report.rows[0].cells[0].text, "　　現金預金");
    EXPECT_EQ(report.rows[0].cells[1].value, 3200000);
    EXPECT_EQ(report.rows[0].code, "10100");
    auto count = [&](int col, const std::string& name) {
        return std::count_if(report.rows.begin(), report.rows.end(),
                             [&](const auto& r) { return r.cells[col].text.find(name) != std::string::npos; });
    };
    auto exact = [&](int col, const std::string& name) {
        return std::count_if(report.rows.begin(), report.rows.end(),
                             [&](const auto& r) { return r.cells[col].text == name; });
    };
    // The asset total sits in column 0 and the liabilities-and-net-assets total in column 2; no
    // column-0 text mentions 負債.
    EXPECT_EQ(exact(0, "資産合計"), 1);
    EXPECT_EQ(exact(2, "負債及び正味財産合計"), 1);
    EXPECT_EQ(count(0, "負債"), 0);

    // Without zero accounts the sides are packed apart: the first credit-side row is the first
    // credit account with a balance.
    OpeningSheetOptions o;
    o.printZeroAccounts = false;
    o.printSmallAccounts = false;
    auto packed = openingBalanceSheetReport(s_, session_, 1, o);
    EXPECT_LT(packed.rows.size(), report.rows.size());
    // count reads report, the full sheet, not packed.
    EXPECT_EQ(count(0, "現金"), 2); // 現金預金 and 現金 in the full sheet
    for (const auto& r : packed.rows) {
        EXPECT_NE(r.cells[0].text, "　　現金") << "small accounts left out";
        // Every packed row that shows an amount shows a non-zero one.
        if (!r.cells[1].text.empty()) {
            EXPECT_NE(r.cells[1].value.value_or(0), 0);
        }
    }
    EXPECT_EQ(s_.rowCount(store::Db::WWW, "WTBL9"), static_cast<std::int64_t>(packed.rows.size()));
}

} // namespace
