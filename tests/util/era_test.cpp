#include "util/era.h"

#include <gtest/gtest.h>

#include <unicode/timezone.h>

#include <memory>

using namespace koeki::util;

namespace {

struct EraCase {
    int date;
    const char* era;
    int year;
    const char* text;
};

class EraBoundaryTest : public ::testing::TestWithParam<EraCase> {};

TEST_P(EraBoundaryTest, SwitchesOnTheRightDay) {
    const Date d = Date::fromInt(GetParam().date);
    const EraYear era = eraOf(d);
    EXPECT_EQ(era.eraName, GetParam().era);
    EXPECT_EQ(era.year, GetParam().year);
    EXPECT_EQ(eraYearText(d), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Era, EraBoundaryTest,
    ::testing::Values(EraCase{19120729, "明治", 45, "明治45"}, EraCase{19120730, "大正", 1, "大正01"},
                      EraCase{19261224, "大正", 15, "大正15"}, EraCase{19261225, "昭和", 1, "昭和01"},
                      EraCase{19890107, "昭和", 64, "昭和64"}, EraCase{19890108, "平成", 1, "平成01"},
                      EraCase{20160401, "平成", 28, "平成28"}, EraCase{20190430, "平成", 31, "平成31"},
                      EraCase{20190501, "令和", 1, "令和01"}, EraCase{20191231, "令和", 1, "令和01"},
                      EraCase{20200101, "令和", 2, "令和02"}));

// The zone ICU would use by default must not move a date to its neighbour: midnight UTC of
// 1 May 2019 is still 30 April in Honolulu.
TEST(EraTest, DoesNotDependOnTheDefaultTimeZone) {
    std::unique_ptr<icu::TimeZone> saved(icu::TimeZone::createDefault());
    for (const char* zone : {"Pacific/Honolulu", "Asia/Tokyo", "Pacific/Kiritimati"}) {
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(zone));
        EXPECT_EQ(eraYearText(Date::fromInt(20190430)), "平成31") << zone;
        EXPECT_EQ(eraYearText(Date::fromInt(20190501)), "令和01") << zone;
    }
    icu::TimeZone::setDefault(*saved);
}

struct PeriodCase {
    int yearMode;
    int kind;
    int date;
    const char* text;
};

class EraPeriodTextTest : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(EraPeriodTextTest, Formats) {
    const auto& c = GetParam();
    EXPECT_EQ(periodDateText(c.yearMode, c.kind, Date::fromInt(c.date)), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Era, EraPeriodTextTest,
    ::testing::Values(
        PeriodCase{0, 0, 20160401, "平成28年4月1日"}, PeriodCase{0, 1, 20160401, "平成28年 4月 1日から"},
        PeriodCase{0, 2, 20170331, "平成29年 3月31日まで"}, PeriodCase{0, 1, 20161210, "平成28年12月10日から"},
        PeriodCase{0, 0, 20190501, "令和01年5月1日"}, PeriodCase{0, 2, 20200229, "令和02年 2月29日まで"},
        PeriodCase{1, 0, 20160401, "2016年4月1日"}, PeriodCase{1, 1, 20160401, "2016年 4月 1日から"},
        PeriodCase{1, 2, 20170331, "2017年 3月31日まで"}, PeriodCase{1, 2, 20161201, "2016年12月 1日まで"},
        PeriodCase{1, 1, 20161111, "2016年11月11日から"}, PeriodCase{0, 1, 0, ""}, PeriodCase{1, 0, 0, ""}));

TEST(EraTest, HeaderTexts) {
    const Date start = Date::fromInt(20160401);
    const Date end = Date::fromInt(20170331);
    struct Case {
        int yearMode, flag;
        HeaderDateTexts expected;
    } cases[] = {
        {1, 0, {"2016 年度", "2016年 4月 1日から", "2017年 3月31日まで"}},
        {1, 1, {"2016 年度", "2016年 4月 1日から", "2017年3月31日"}},
        {0, 0, {"平成28 年度", "平成28年 4月 1日から", "平成29年 3月31日まで"}},
        {0, 1, {"平成28 年度", "平成28年 4月 1日から", "平成29年3月31日"}},
    };
    for (const auto& c : cases) {
        const HeaderDateTexts t = headerDateTexts(c.yearMode, c.flag, start, start, end);
        EXPECT_EQ(t.fiscalStart, c.expected.fiscalStart) << c.yearMode << "/" << c.flag;
        EXPECT_EQ(t.from, c.expected.from) << c.yearMode << "/" << c.flag;
        EXPECT_EQ(t.to, c.expected.to) << c.yearMode << "/" << c.flag;
    }
}

TEST(EraTest, HeaderTextsPadEachDateOnItsOwn) {
    // A two-digit month at the start and single-digit parts at the end, across an era change.
    const HeaderDateTexts t =
        headerDateTexts(0, 0, Date::fromInt(20181201), Date::fromInt(20181210), Date::fromInt(20191105));
    EXPECT_EQ(t.fiscalStart, "平成30 年度");
    EXPECT_EQ(t.from, "平成30年12月10日から");
    EXPECT_EQ(t.to, "令和01年11月 5日まで");
}

TEST(EraTest, EmptyDatesGiveEmptyTexts) {
    const HeaderDateTexts t = headerDateTexts(0, 0, Date(), Date(), Date());
    EXPECT_EQ(t.fiscalStart, "");
    EXPECT_EQ(t.from, "");
    EXPECT_EQ(t.to, "");
    EXPECT_EQ(eraYearText(Date()), "");
    EXPECT_EQ(eraOf(Date()).eraName, "");
}

struct TypedCase {
    const char* text;
    bool era;  // the data path shows era years
    int date;  // 0: refused
};

class TypedDateTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedDateTest, ReadsTheUsualFormsAndRefusesImpossibleDays) {
    const auto d = parseTypedDate(GetParam().text, GetParam().era);
    if (GetParam().date == 0) {
        EXPECT_FALSE(d.has_value()) << d->toIsoString();
    } else {
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->toInt(), GetParam().date);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Typed, TypedDateTest,
    ::testing::Values(
        // Western forms, in either display mode.
        TypedCase{"2016/04/01", false, 20160401}, TypedCase{"2016/4/1", false, 20160401},
        TypedCase{"20160401", false, 20160401}, TypedCase{"2016-04-01", false, 20160401},
        TypedCase{"2016.4.1", true, 20160401}, TypedCase{"2016年4月1日", false, 20160401},
        TypedCase{" 2016/4/1 ", false, 20160401}, TypedCase{"２０１６／０４／０１", false, 20160401},
        TypedCase{"2016/04/01", true, 20160401},
        // Era forms, when the data path shows era years.
        TypedCase{"R7/4/1", true, 20250401}, TypedCase{"r7.4.1", true, 20250401},
        TypedCase{"Ｒ７／４／１", true, 20250401}, TypedCase{"H28/4/1", true, 20160401},
        TypedCase{"令和7年4月1日", true, 20250401}, TypedCase{"令和元年5月1日", true, 20190501},
        TypedCase{"平成28年04月01日", true, 20160401}, TypedCase{"S64/1/7", true, 19890107},
        TypedCase{"H1/1/8", true, 19890108}, TypedCase{"H31/4/30", true, 20190430},
        TypedCase{"R7/4/1", false, 0}, TypedCase{"令和7年4月1日", false, 0},
        // Impossible days and years an era never had.
        TypedCase{"2016/02/30", false, 0}, TypedCase{"20160230", false, 0}, TypedCase{"2016/13/01", false, 0},
        TypedCase{"2017/02/29", true, 0}, TypedCase{"R1/4/1", true, 0}, TypedCase{"H32/1/1", true, 0},
        TypedCase{"S64/1/8", true, 0}, TypedCase{"R0/5/1", true, 0}, TypedCase{"R7/2/30", true, 0},
        // Not a date at all.
        TypedCase{"", false, 0}, TypedCase{"2016", false, 0}, TypedCase{"16/4/1", false, 0},
        TypedCase{"2016/4-1", false, 0}, TypedCase{"2016/4/1x", false, 0}, TypedCase{"X7/4/1", true, 0},
        TypedCase{"2016年4/1", false, 0}));

TEST(EraTest, FieldTextsReadBack) {
    for (int mode : {0, 1})
        for (int d : {20160401, 20190430, 20190501, 20251231}) {
            const std::string text = fieldDateText(mode, Date::fromInt(d));
            const auto back = parseTypedDate(text, mode == 0);
            ASSERT_TRUE(back.has_value()) << text;
            EXPECT_EQ(back->toInt(), d) << text;
        }
    EXPECT_EQ(fieldDateText(1, Date::fromInt(20160401)), "2016/04/01");
    EXPECT_EQ(fieldDateText(0, Date::fromInt(20190501)), "令和01年05月01日");
    EXPECT_EQ(fieldDateText(0, Date()), "");
}

} // namespace
