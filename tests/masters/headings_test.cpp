#include "masters/headings.h"

#include <gtest/gtest.h>

using namespace koeki::masters;

namespace {

// A slice of a chart: a small-account group (total first, members after), a plain account, then
// the middle and major totals that follow what they add up.
const std::vector<ChartRow> chart = {
    {"10100", 0, 0, "　現金"},         {"10200", 1, 0, "　預金"},         {"10210", 0, 1, "　　普通預金"},
    {"10220", 0, 1, "　　定期預金"},   {"10900", 2, 0, "　流動資産合計"}, {"11000", 0, 0, "　土地"},
    {"11900", 2, 0, "　固定資産合計"}, {"19000", 3, 0, "資産合計"},
};

TEST(HeadingsTest, SmallAccountAndPostingAccount) {
    struct Case {
        const char* code;
        HeadingNames expected;
    } cases[] = {
        {"10220", {"資産合計", "流動資産合計", "預金", "定期預金"}},
        {"10100", {"資産合計", "流動資産合計", "現金", ""}},
        {"11000", {"資産合計", "固定資産合計", "土地", ""}},
        {"99999", {"", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto h = headingsIn(chart, c.code);
        EXPECT_EQ(h.major, c.expected.major);
        EXPECT_EQ(h.middle, c.expected.middle);
        EXPECT_EQ(h.group, c.expected.group);
        EXPECT_EQ(h.smallAccount, c.expected.smallAccount);
    }
}

TEST(HeadingsTest, StopsAtTheStartOfTheChart) {
    std::vector<ChartRow> rows = {{"1", 0, 1, "小科目"}, {"2", 3, 0, "大科目"}};
    auto h = headingsIn(rows, "1");
    EXPECT_EQ(h.smallAccount, "小科目");
    EXPECT_EQ(h.group, "");
    EXPECT_EQ(h.major, "大科目");
}

} // namespace
