#include "budget/budget_csv.h"
#include "budget/previous_actuals.h"
#include "core/unit_choice.h"
#include "masters/chart_propagation.h"
#include "masters/units.h"
#include "support/installation.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace koeki;
using namespace koeki::budget;
using koeki::util::Date;
using koeki::util::Money;

namespace {

struct BudgetCsvTest : ::testing::Test {
    test::Installation inst;
    store::Store& s = inst.store;
    StepSwitches all;

    void SetUp() override {
        masters::openUnitRegistration(s);
        masters::saveUnit(s, {1, "一般会計", 1});
        masters::saveUnit(s, {2, "特別会計", 1});
        masters::saveUnit(s, {3, "小計", 3});
        masters::executeUnitRegistration(s, inst.home(), 1);
        ASSERT_TRUE(core::initialiseDataPath(s, inst.session, Date::fromYmd(2016, 5, 1)));
        masters::propagateChart(s, inst.session, true);
    }
    std::int64_t figure(const char* table, int unit, const std::string& keyCol, const std::string& key,
                        const char* col) {
        auto r = s.queryOne(std::string("SELECT ") + store::Store::quoteIdent(col) + " FROM \"AAA\"." + table +
                                " WHERE B_ID=? AND " + keyCol + "=?",
                            {std::int64_t(unit), key});
        return store::asInt(r->at(0));
    }
    std::string dump(int unit) {
        std::string out;
        for (auto t : {BudgetTable::NetAssets, BudgetTable::Funds})
            for (const auto& r : loadBudgetRows(s, t, unit)) {
                out += r.key(t) + ":";
                for (const auto& a : r.row.columns)
                    out += std::to_string(compute::valueOf(a).yen()) + ",";
                out += r.note + "\n";
            }
        return out;
    }
};

const char* kFile = "コード,当初予算,補正額１,補正額２,補正額３,補正額４,前年度予算,次年度予算,注記\r\n"
                    "40110,\"1,000,000\",200000,-50000,,,900000,1100000,\"会費,据置\"\r\n"
                    "50110,300000,,,,,,,\r\n"
                    "61910,5000000,,,,,,,\r\n"
                    "S400,800000,,,,,,,収支\r\n";

TEST_F(BudgetCsvTest, ImportTotalsAndExportsTheSameFigures) {
    auto summary = importBudgetCsv(s, inst.session, 1, kFile, all);
    EXPECT_EQ(summary.rows, 4);
    EXPECT_EQ(figure("Mkamoku", 1, "code", "40110", "予算"), 1150000);
    EXPECT_EQ(figure("Mkamoku", 1, "code", "40100", "予算"), 1150000);
    EXPECT_EQ(figure("Mkamoku", 1, "code", "40110", "予算増減額"), 250000);
    EXPECT_EQ(figure("Mkamoku2", 1, "SNo", "400", "当初予算"), 800000);

    // Round trip: the export read into another unit gives that unit the same rows.
    std::string exported = budgetCsv(s, 1);
    EXPECT_NE(exported.find("\"40110\",1000000,200000,-50000,0,0,900000,1100000,\"会費,据置\"\r\n"), std::string::npos)
        << exported;
    importBudgetCsv(s, inst.session, 2, exported, all);
    EXPECT_EQ(dump(2), dump(1));
    EXPECT_EQ(budgetCsv(s, 2), exported);
}

TEST_F(BudgetCsvTest, BadLineRefusedWithItsNumberAndNothingChanged) {
    importBudgetCsv(s, inst.session, 1, kFile, all);
    std::string before = dump(1);
    const std::pair<std::string, std::string> bad[] = {
        {"40110,1,,,,,,,\r\n40111,5,,,,,,,\r\n", "2行目: コード「40111」の科目はありません。"},
        {"40110,1,,,,,,,\r\n40100,5,,,,,,,\r\n", "2行目: コード「40100」は合計・見出しの行なので入力できません。"},
        {"コード\r\n40110,1,,,,,,,\r\n50110,abc,,,,,,,\r\n",
         "3行目: 「当初予算」の値「abc」が正しくありません（金額は整数で書いてください）。"},
        // Amounts keep the voucher limit of 13 digits: a 14-digit or int64-sized one used to pass
        // and fail later in the recalculation with a message about vouchers.
        {"40110,,,,,,,12345678901234,\r\n",
         "1行目: 「次年度予算」の値「12345678901234」が正しくありません（金額は13桁（10兆円未満）までです）。"},
        {"40110,9000000000000000000,,,,,,,\r\n",
         "1行目: 「当初予算」の値「9000000000000000000」が正しくありません（金額は13桁（10兆円未満）までです）。"},
        {"40110,10.5,,,,,,,\r\n", "1行目: 「当初予算」の値「10.5」が正しくありません（金額は整数で書いてください）。"},
        {"40110,1,,,,,,\r\n", "1行目: 項目の数が 8 個です。予算のCSVは1行に 9 個の項目です。"},
        {"40110,1,,,,,,,,\r\n", "1行目: 項目の数が 10 個です。予算のCSVは1行に 9 個の項目です。"},
        // A NUL or other control character is shown, not allowed to cut the message short.
        {std::string("401\0" "10,1,,,,,,,\r\n", 17), "1行目: コード「401\\010」の科目はありません。"},
        {std::string("40110,1,,,,,,,a\0b\x1b\r\n", 20), "1行目: 「注記」の値「a\\0b\\x1B」に制御文字があります。"},
        {"40110,1,,,,,,,\r\n40110,2,,,,,,,\r\n", "2行目: コード「40110」が重複しています。"},
        {"40110,1,,,,,,,あいうえおかきくけこさしすせそたちつてとな\r\n", "1行目: 「注記」が40バイトを超えています。"},
        {"40110,1,,,,,,,\"x\r\n", "1行目: 引用符（\"）が閉じていません。"},
    };
    for (const auto& [text, message] : bad) {
        try {
            importBudgetCsv(s, inst.session, 1, text, all);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const Refusal& r) {
            // The quote's own message ends the sentence itself.
            EXPECT_EQ(std::string(r.what()), message.find("引用符") != std::string::npos
                                                 ? message
                                                 : message + "取り込みを中止しました。");
        }
        EXPECT_EQ(dump(1), before);
    }
    EXPECT_THROW(importBudgetCsv(s, inst.session, 0, kFile, all), Refusal);
    EXPECT_THROW(importBudgetCsv(s, inst.session, 3, kFile, all), Refusal);
}

// Files of either encoding are read; one in neither, or without a line to read, is refused by name
// before anything changes, and nothing is recalculated.
TEST_F(BudgetCsvTest, FilesInShiftJisOrUtf8AndEmptyFilesRefused) {
    std::string sjis = inst.home() + "sjis.csv", utf8 = inst.home() + "utf8.csv";
    writeCp932File(sjis, kFile);
    {
        std::ofstream(utf8, std::ios::binary) << "\xEF\xBB\xBF" << kFile;
    }
    importBudgetCsvFile(s, inst.session, 1, sjis, all);
    // A UTF-8 file was read as CP932: 「コード「繧ｳ繝ｼ繝�」の科目はありません」.
    importBudgetCsvFile(s, inst.session, 2, utf8, all);
    EXPECT_EQ(dump(2), dump(1));
    EXPECT_EQ(budgetCsv(s, 2), budgetCsv(s, 1));

    // A stale total shows whether a refused file recalculated the unit.
    s.exec(R"(UPDATE "AAA"."Mkamoku" SET "予算"=12345 WHERE B_ID=1 AND code='40100')");
    std::string before = dump(1);
    struct Case {
        std::string bytes, message;
    } cases[] = {
        {"", "empty.csv に取り込む行がありません（空のファイルか、見出しの行だけです）。何も変更していません。"},
        {"\x83\x52\x81\x5b\x83\x68,x\r\n",
         "empty.csv に取り込む行がありません（空のファイルか、見出しの行だけです）。何も変更していません。"},
        {"\x83\x52\x81\x5b\x83\x68\r\n40120,\xff\xfe\r\n",
         "empty.csv の 2行目: 2番目の項目の文字がシフトJIS（CP932）としても UTF-8 としても読めません。"
         "ファイルはシフトJIS か UTF-8 のどちらか一方で保存してください。"},
        {"\xE3\x82\xB3\xE3\x83\xBC\xE3\x83\x89\r\n40120,\x83\x41\r\n",
         "empty.csv の 2行目: 2番目の項目の文字がシフトJIS（CP932）としても UTF-8 としても読めません。"
         "ファイルはシフトJIS か UTF-8 のどちらか一方で保存してください。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::string path = inst.home() + "empty.csv";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        try {
            importBudgetCsvFile(s, inst.session, 1, path, all);
            ADD_FAILURE() << "accepted";
        } catch (const Refusal& r) {
            EXPECT_EQ(std::string(r.what()), c.message);
        }
        try {
            importActualsCsvFile(s, inst.session, 1, path);
            ADD_FAILURE() << "accepted as actuals";
        } catch (const Refusal& r) {
            EXPECT_EQ(std::string(r.what()), c.message);
        }
        EXPECT_EQ(dump(1), before);
    }
}

TEST_F(BudgetCsvTest, FilesAreShiftJis) {
    std::string path = inst.home() + "b.csv";
    writeCp932File(path, budgetCsv(s, 1));
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes.substr(0, 6), "\x83\x52\x81\x5b\x83\x68"); // コード
    EXPECT_EQ(readCp932File(path), budgetCsv(s, 1));
}

struct ActualsTest : BudgetCsvTest {
    void put(int unit, const char* code, std::int64_t v) { saveActual(s, unit, code, Amount(Money(v))); }
    std::optional<std::int64_t> actual(int unit, const char* code) {
        for (const auto& r : loadActualRows(s, unit))
            if (r.code == code)
                return r.value() ? std::optional<std::int64_t>(r.value()->yen()) : std::nullopt;
        return std::nullopt;
    }
};

TEST_F(ActualsTest, TotalsWithTheirOwnRules) {
    put(1, "40110", 300000);
    put(1, "40120", 200000);
    put(1, "50110", 100000);
    put(1, "61000", 4000);
    put(1, "61910", 2000000); // role 112
    put(1, "70910", 500000);  // role 132
    put(1, "70110", 1000);
    s.exec(R"(UPDATE "AAA"."Mkamoku" SET "前年実績"=99 WHERE B_ID=1 AND code='40000')");
    recalculateActuals(s, 1);
    EXPECT_EQ(actual(1, "40100"), 500000);
    EXPECT_EQ(actual(1, "40990"), 500000);
    EXPECT_EQ(actual(1, "51000"), 400000);
    EXPECT_EQ(actual(1, "51900"), 400000);
    EXPECT_EQ(actual(1, "61100"), 404000);
    EXPECT_EQ(actual(1, "61900"), 404000);  // the third sum is never reset
    EXPECT_EQ(actual(1, "61920"), 2404000); // 112 + 114
    EXPECT_EQ(actual(1, "70900"), 1000);
    EXPECT_EQ(actual(1, "70920"), 501000);
    EXPECT_EQ(actual(1, "89000"), 2905000);
    EXPECT_EQ(actual(1, "40000"), std::nullopt) << "a heading keeps no figure";

    auto rows = loadActualRows(s, 1);
    auto row = [&](const char* code) {
        return *std::find_if(rows.begin(), rows.end(), [&](const ActualRow& r) { return r.code == code; });
    };
    EXPECT_TRUE(isActualEnterable(row("61910")));
    EXPECT_FALSE(isActualEnterable(row("61920")));
    EXPECT_FALSE(isActualEnterable(row("40100")));
    EXPECT_TRUE(isActualEnterable(row("40110")));
}

TEST_F(ActualsTest, UnitZeroTakesEveryUnitAndTheListLeavesOutEmptyPostingRows) {
    put(1, "40110", 300000);
    put(2, "40110", 200000);
    put(3, "40110", 7); // not consolidated, still counted here
    recalculateActuals(s, 0);
    EXPECT_EQ(actual(0, "40110"), 500007);
    EXPECT_EQ(actual(0, "40100"), 500007);

    core::commitUnitChoice(s, inst.session, 1);
    auto report = previousActualsReport(s, inst.session, 0, Side::Credit);
    EXPECT_EQ(report.heading.title, "前年度事業実績");
    bool hasHeading = false, hasEmptyPosting = false;
    for (const auto& r : report.rows) {
        if (r.cells[0].text == "40000")
            hasHeading = true;
        if (r.cells[0].text == "40120")
            hasEmptyPosting = true;
        EXPECT_NE(r.cells[0].text, "50110") << "debit rows are not in the credit selection";
    }
    EXPECT_TRUE(hasHeading);
    EXPECT_FALSE(hasEmptyPosting);
}

TEST_F(ActualsTest, CsvRoundTrip) {
    put(1, "40110", 300000);
    put(1, "61910", -5000);
    recalculateActuals(s, 1);
    std::string text = actualsCsv(s, 1);
    importActualsCsv(s, inst.session, 2, text);
    EXPECT_EQ(actualsCsv(s, 2), text);
    EXPECT_EQ(actual(2, "40100"), 300000);
    try {
        importActualsCsv(s, inst.session, 2, "40110,x,1\r\n40100,x,1\r\n");
        ADD_FAILURE();
    } catch (const Refusal& r) {
        EXPECT_EQ(std::string(r.what()),
                  "2行目: コード「40100」は合計・見出しの行なので入力できません。取り込みを中止しました。");
    }
    const std::pair<std::string, std::string> bad[] = {
        {"40110,x,12345678901234\r\n",
         "1行目: 「前年実績」の値「12345678901234」が正しくありません（金額は13桁（10兆円未満）までです）。"},
        {"40110,x\r\n", "1行目: 項目の数が 2 個です。前年度実績のCSVは1行に 3 個の項目です。"},
        {"40110,x,1,2\r\n", "1行目: 項目の数が 4 個です。前年度実績のCSVは1行に 3 個の項目です。"},
    };
    for (const auto& [text, message] : bad) {
        try {
            importActualsCsv(s, inst.session, 2, text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const Refusal& r) {
            EXPECT_EQ(std::string(r.what()), message + "取り込みを中止しました。");
        }
    }
    EXPECT_EQ(actual(2, "40110"), 300000);
}

} // namespace
