#include "util/date.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace koeki::util;

namespace {

TEST(DateTest, ImpossibleDatesAreEmpty) {
    struct Case {
        int y, m, d;
        bool valid;
    } cases[] = {
        {2016, 2, 29, true},  {2017, 2, 29, false}, {1900, 2, 29, false}, {2000, 2, 29, true},
        {2016, 4, 31, false}, {2016, 13, 1, false}, {2016, 0, 1, false},  {2016, 1, 0, false},
        {0, 1, 1, false},     {10000, 1, 1, false}, {9999, 12, 31, true}, {1, 1, 1, true},
    };
    for (const auto& c : cases) {
        const Date d = Date::fromYmd(c.y, c.m, c.d);
        EXPECT_EQ(d.isValid(), c.valid) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(d.isNull(), !c.valid);
        EXPECT_EQ(Date::fromInt(c.y * 10000 + c.m * 100 + c.d), d);
    }
    EXPECT_TRUE(Date::fromInt(-20160401).isNull());
    EXPECT_TRUE(Date().isNull());
    EXPECT_EQ(Date().toInt(), 0);
}

TEST(DateTest, ExposesItsParts) {
    const Date d = Date::fromInt(20160401);
    EXPECT_EQ(d.toInt(), 20160401);
    EXPECT_EQ(d.year(), 2016);
    EXPECT_EQ(d.month(), 4);
    EXPECT_EQ(d.day(), 1);
    EXPECT_EQ(d.toIsoString(), "2016-04-01");
    EXPECT_EQ(d.toSlashString(), "2016/04/01");
    EXPECT_EQ(Date().toIsoString(), "");
    EXPECT_EQ(Date().toSlashString(), "");
}

TEST(DateTest, Parses) {
    struct Case {
        const char* text;
        int expected; // 0: rejected
    } cases[] = {
        {"2016-04-01", 20160401},
        {"2016/04/01", 20160401},
        {"2016/4/1", 20160401},
        {"20160401", 20160401},
        {"2016-4-1", 20160401},
        {"2016/12/31", 20161231},
        {"2016/02/29", 20160229},
        {"2017/02/29", 0},
        {"20170229", 0},
        {"2016/4-1", 0},
        {"2016/04/01 ", 0},
        {" 2016/04/01", 0},
        {"16/4/1", 0},
        {"2016401", 0},
        {"2016/4/", 0},
        {"2016/004/1", 0},
        {"abcd/1/1", 0},
        {"", 0},
        {"201604011", 0},
    };
    for (const auto& c : cases) {
        const auto d = Date::parse(c.text);
        EXPECT_EQ(d.value_or(Date()).toInt(), c.expected) << c.text;
    }
}

TEST(DateTest, AddsAndCountsDaysAcrossMonthAndLeapYearEnds) {
    struct Case {
        int from;
        int days;
        int to;
    } cases[] = {
        {20160228, 1, 20160229},  {20160229, 1, 20160301},   {20150228, 1, 20150301},   {20161231, 1, 20170101},
        {20160301, -1, 20160229}, {20160401, 365, 20170401}, {20150401, 366, 20160401}, {20160401, 0, 20160401},
    };
    for (const auto& c : cases) {
        const Date from = Date::fromInt(c.from);
        EXPECT_EQ(from.addDays(c.days).toInt(), c.to) << c.from << " + " << c.days;
        EXPECT_EQ(from.daysTo(Date::fromInt(c.to)), c.days) << c.from;
        EXPECT_EQ(Date::fromInt(c.to).daysTo(from), -c.days) << c.from;
    }
    EXPECT_TRUE(Date::fromInt(99991231).addDays(1).isNull());
    EXPECT_TRUE(Date().addDays(1).isNull());
    EXPECT_EQ(Date().daysTo(Date::fromInt(20160401)), 0);
}

struct YearCase {
    int start;
    int sameDayNextYear;
    int fiscalYearEnd;
};

class DateFiscalYearTest : public ::testing::TestWithParam<YearCase> {};

TEST_P(DateFiscalYearTest, EndsTheDayBeforeTheSameDayNextYear) {
    const Date start = Date::fromInt(GetParam().start);
    EXPECT_EQ(start.sameDayNextYear().toInt(), GetParam().sameDayNextYear);
    EXPECT_EQ(start.fiscalYearEnd().toInt(), GetParam().fiscalYearEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Date, DateFiscalYearTest,
    ::testing::Values(YearCase{20160401, 20170401, 20170331}, YearCase{20160101, 20170101, 20161231},
                      // 29 February: no such day next year, so 1 March; ends 28 Feb.
                      YearCase{20160229, 20170301, 20170228}, YearCase{20200229, 20210301, 20210228},
                      // Into a leap year: the year ends on 29 February.
                      YearCase{20150301, 20160301, 20160229}, YearCase{20190228, 20200228, 20200227},
                      YearCase{20160301, 20170301, 20170228}, YearCase{20230301, 20240301, 20240229},
                      YearCase{0, 0, 0}));

TEST(DateTest, OrdersByDayWithTheEmptyDateFirst) {
    const Date a = Date::fromInt(20160331);
    const Date b = Date::fromInt(20160401);
    EXPECT_LT(a, b);
    EXPECT_GT(b, a);
    EXPECT_LE(a, a);
    EXPECT_EQ(a, Date::fromYmd(2016, 3, 31));
    EXPECT_NE(a, b);
    EXPECT_LT(Date(), a);
    EXPECT_LT(Date::fromInt(20151231), Date::fromInt(20160101));
}

TEST(DateTest, TodayIsTheLocalDate) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const Date today = Date::today();
    ASSERT_TRUE(today.isValid());
    // Tolerates the test running across midnight.
    EXPECT_LE(std::abs(today.daysTo(Date::fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday))), 1);
}

// A 2016 data path opened years later offered a period around today, outside its year.
TEST(DateTest, DefaultDayAndRangeLieInTheFiscalYear) {
    const Date start = Date::fromInt(20160401);
    struct Case {
        const char* what;
        int today;
        int day;
        int from60, to60;
    } cases[] = {
        {"inside", 20161115, 20161115, 20160916, 20161115},
        {"early in the year", 20160420, 20160420, 20160401, 20160420},
        {"on the last day", 20170331, 20170331, 20170130, 20170331},
        {"after the year", 20261213, 20170331, 20170130, 20170331},
        {"before the year", 20160315, 20170331, 20170130, 20170331},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Date today = Date::fromInt(c.today);
        EXPECT_EQ(defaultDay(start, today), Date::fromInt(c.day));
        const DateRange year = defaultRange(start, today);
        EXPECT_EQ(year.from, start);
        EXPECT_EQ(year.to, Date::fromInt(c.day));
        const DateRange last60 = defaultRange(start, today, 60);
        EXPECT_EQ(last60.from, Date::fromInt(c.from60));
        EXPECT_EQ(last60.to, Date::fromInt(c.to60));
    }
    // No fiscal start yet: today.
    EXPECT_EQ(defaultDay(Date(), Date::fromInt(20261213)), Date::fromInt(20261213));
    EXPECT_EQ(defaultRange(Date(), Date::fromInt(20261213)).from, Date::fromInt(20261213));
}

} // namespace
