// The 令和6年 flags of the chart (FlgI 財源区分, FlgK 活動計算書区分) on the template chart Data3: the
// defaults of unset flags by role, nature and section; what a posted row may carry; and the third
// file of the chart's CSV exchange, whose bad lines are refused by number with nothing changed.
#include "masters/activity_lines.h"
#include "masters/chart.h"
#include "masters/chart_tools.h"
#include "masters/deduction_kinds.h"
#include "masters/units.h"
#include "support/installation.h"
#include "util/cp932.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace koeki;
using namespace koeki::masters;

namespace {

struct ChartFlagsTest : ::testing::Test {
    test::Installation inst;
    store::Store& s = inst.store;
    std::string dir;
    void SetUp() override {
        openUnitRegistration(s);
        executeUnitRegistration(s, inst.home(), 3);
        dir = inst.home() + "csv/";
        std::filesystem::create_directories(dir);
    }
    void setFlags(const std::string& code, std::optional<int> source, std::optional<int> line) {
        auto a = account(s, code);
        ASSERT_TRUE(a);
        a->fundSource = source;
        a->activityLine = line;
        ASSERT_EQ(saveAccount(s, *a, code), std::nullopt);
    }
    std::pair<std::optional<int>, std::optional<int>> flagsOf(const std::string& code) {
        auto a = account(s, code);
        return a ? std::pair{a->fundSource, a->activityLine} : std::pair<std::optional<int>, std::optional<int>>{};
    }
    void writeFlagsFile(const std::string& utf8) {
        auto enc = util::encodeCp932(utf8);
        ASSERT_TRUE(enc.ok);
        std::ofstream(dir + kChartFlagsFile, std::ios::binary) << enc.bytes;
    }
};

TEST_F(ChartFlagsTest, UnsetFlagsFallBackByRoleNatureAndSection) {
    s.exec(R"(UPDATE "AAA"."kamoku" SET FlgI=NULL, FlgK=NULL)");
    auto defaults = activityDefaults(accounts(s));
    struct Case {
        const char* code;
        int source, line;
    } cases[] = {
        {"40110", kSourceGeneral, kLineOtherOrdinaryRevenue}, // revenue in the ordinary section
        {"50110", kSourceGeneral, kLineOrdinaryExpense},
        {"60100", kSourceGeneral, kLineOtherRevenue}, // after 当期経常増減額
        {"60210", kSourceGeneral, kLineOtherExpense},
        {"61000", kSourceGeneral, kLineTransfer},         // role 30
        {"70110", kSourceDesignated, kLineOtherOrdinaryRevenue}, // role 901, the 指定 part
        {"70500", kSourceDesignated, kLineSourceTransfer},       // role 920
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(defaults.count(c.code));
        EXPECT_EQ(defaults[c.code].source, c.source);
        EXPECT_EQ(defaults[c.code].line, c.line);
    }
    EXPECT_FALSE(defaults.count("10110")); // a balance-sheet account has none
    EXPECT_FALSE(defaults.count("40000")); // nor a heading
}

TEST_F(ChartFlagsTest, PostedFlagsAreCheckedAgainstTheRow) {
    struct Case {
        const char* code;
        std::optional<int> source, line;
        const char* refusal; // nullptr: stored
    } cases[] = {
        {"50110", 2, kLineOtherExpense, nullptr},
        {"50110", {}, {}, nullptr},
        {"50110", 3, {}, kMsgBadFundSource},
        {"50110", {}, 55, kMsgBadActivityLine},
        {"10110", 1, {}, kMsgActivityFlagsNotHere},
        {"40000", {}, 10, kMsgActivityFlagsNotHere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto before = flagsOf(c.code);
        auto a = *account(s, c.code);
        a.fundSource = c.source;
        a.activityLine = c.line;
        auto refusal = saveAccount(s, a, c.code);
        if (c.refusal) {
            EXPECT_EQ(refusal, std::optional<std::string>(c.refusal));
            EXPECT_EQ(flagsOf(c.code), before);
        } else {
            EXPECT_EQ(refusal, std::nullopt);
            EXPECT_EQ(flagsOf(c.code), std::pair(c.source, c.line));
        }
    }
    // Flags left as stored do not stop a row that no longer takes them (a changed level) from saving.
    auto a = *account(s, "40110");
    a.flags.a = 1;
    EXPECT_EQ(saveAccount(s, a, "40110"), std::nullopt);
}

TEST_F(ChartFlagsTest, ExportAndImportKeepTheFlags) {
    setFlags("50110", 2, kLineOtherExpense);
    setFlags("40110", {}, {});
    exportChartCsv(s, dir);
    std::ifstream in(dir + kChartFlagsFile, std::ios::binary);
    std::string text = util::decodeCp932(std::string{std::istreambuf_iterator<char>(in), {}});
    EXPECT_EQ(text.substr(0, text.find("\r\n")), R"("コード","科目名","財源区分","活動計算書区分","控除対象区分")");
    EXPECT_NE(text.find("\"50110\",\"　　　給料手当\",2,34,\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"40110\",\"　　　　基本財産受取利息\",,,\r\n"), std::string::npos);
    // The balance-sheet accounts come with their 控除対象区分 only; the net assets are not listed.
    EXPECT_NE(text.find("\"10110\",\"　　　現金\",,,\r\n"), std::string::npos);
    EXPECT_EQ(text.find("\"30200\""), std::string::npos);

    s.exec(R"(UPDATE "AAA"."kamoku" SET FlgI=1, FlgK=10)");
    auto done = importChartCsv(s, dir);
    EXPECT_TRUE(done.flagsFile);
    EXPECT_GT(done.flagLines, 50);
    EXPECT_EQ(flagsOf("50110"), std::pair(std::optional<int>(2), std::optional<int>(34)));
    EXPECT_EQ(flagsOf("40110"), (std::pair<std::optional<int>, std::optional<int>>{}));
    EXPECT_EQ(flagsOf("70500"), std::pair(std::optional<int>(2), std::optional<int>(99)));
}

// The fixed layout of kamoku.CSV has no room for the flags: an import without the third file used
// to leave every account with empty flags, so a 令和6年 chart lost its sources and lines.
TEST_F(ChartFlagsTest, ImportWithoutTheFlagsFileKeepsTheFlagsOfKeptAccounts) {
    exportChartCsv(s, dir);
    std::filesystem::remove(dir + kChartFlagsFile);
    setFlags("50110", 2, kLineOtherExpense);
    auto done = importChartCsv(s, dir);
    EXPECT_FALSE(done.flagsFile);
    EXPECT_EQ(flagsOf("50110"), std::pair(std::optional<int>(2), std::optional<int>(34)));
    EXPECT_EQ(flagsOf("70110"), std::pair(std::optional<int>(2), std::optional<int>(6)));
}

TEST_F(ChartFlagsTest, BadLinesOfTheFlagsFileAreRefusedByNumber) {
    exportChartCsv(s, dir);
    // What the import would undo: an account added since the export, and a flag changed.
    auto extra = *account(s, "50110");
    extra.code = "50115";
    ASSERT_EQ(saveAccount(s, extra, ""), std::nullopt);
    setFlags("50120", 2, {});
    const std::string header = "\"コード\",\"科目名\",\"財源区分\",\"活動計算書区分\"\r\n";
    struct Case {
        const char* body;
        std::vector<const char*> expected;
    } cases[] = {
        {"\"99998\",\"無い科目\",1,10\r\n", {"2行目", "99998", "勘定科目にありません"}},
        {"\"50110\",\"\",1,\r\n\"10110\",\"現金\",1,\r\n", {"3行目", "仕訳科目ではありません"}},
        {"\"50110\",\"\",1,,\r\n\"30200\",\"\",,,1\r\n", {"3行目", kMsgDeductionNotHere}},
        {"\"11310\",\"\",,,9\r\n", {"2行目", kMsgBadDeductionKind}},
        {"\"40000\",\"見出し\",,\r\n", {"2行目", "仕訳科目ではありません"}},
        {"\"50110\",\"\",3,\r\n", {"2行目", kMsgBadFundSource}},
        {"\"50110\",\"\",,55\r\n", {"2行目", kMsgBadActivityLine}},
        {"\"50110\",\"\",一般,\r\n", {"2行目", "財源区分「一般」が正しくありません"}},
        {"\"50110\",1\r\n", {"2行目", "項目が 2 個"}},
        {"\"50110\",\"\",1,10\r\n\"50110\",\"\",2,10\r\n", {"3行目", "重複"}},
        {"\"50110\",\"給料,1,10\r\n", {"2行目", "引用符"}},
        {"\"99998\",\"\",1,10\r\n\"50110\",\"\",,\r\n\"40000\",\"\",,\r\n", {"2行目", "4行目"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        writeFlagsFile(header + c.body);
        try {
            importChartCsv(s, dir);
            ADD_FAILURE() << "not refused";
        } catch (const Refusal& e) {
            for (const char* part : c.expected)
                EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
        }
        EXPECT_TRUE(account(s, "50115").has_value());
        EXPECT_EQ(flagsOf("50120").first, std::optional<int>(2));
    }
    writeFlagsFile("\"50110\",\"給料手当\",1,10\r\n");
    EXPECT_THROW(importChartCsv(s, dir), Refusal); // no header line: its first line would be lost
}

} // namespace
