/*
 * Handles calendar dates kept as yyyymmdd integers: builds and validates them, parses text into
 * them and formats them back as text. Day and year arithmetic goes through
 * std::chrono::year_month_day and sys_days. Every result passes back through fromYmd, so an
 * impossible or out-of-range day always comes back as the empty date. The free functions choose
 * the default day and period a screen offers from a fiscal-year start.
 */
#include "util/date.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace koeki::util {

namespace chr = std::chrono;

namespace {

Date fromYearMonthDay(chr::year_month_day ymd) {
    return Date::fromYmd(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                         static_cast<int>(static_cast<unsigned>(ymd.day())));
}

chr::year_month_day toYearMonthDay(Date d) {
    return chr::year{d.year()} / chr::month{static_cast<unsigned>(d.month())} /
           chr::day{static_cast<unsigned>(d.day())};
}

std::string format(Date d, char separator) {
    if (d.isNull())
        return {};
    char buf[16];
    // fromYmd keeps years within 1..9999, so the text is always ten characters and fits the
    // buffer.
    std::snprintf(buf, sizeof buf, "%04d%c%02d%c%02d", d.year(), separator, d.month(), separator, d.day());
    return buf;
}

// Reads 1..maxDigits ASCII digits from text at pos.
std::optional<int> readNumber(std::string_view text, std::size_t& pos, std::size_t minDigits, std::size_t maxDigits) {
    // At most four digits are ever read, so value cannot overflow.
    int value = 0;
    std::size_t n = 0;
    while (pos < text.size() && n < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++n;
    }
    if (n < minDigits)
        return std::nullopt;
    return value;
}

} // namespace

Date Date::fromYmd(int y, int m, int d) {
    // The range test comes first so that values chrono cannot hold never reach it.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31)
        return Date();
    const chr::year_month_day ymd{chr::year{y}, chr::month{static_cast<unsigned>(m)},
                                  chr::day{static_cast<unsigned>(d)}};
    // ok() rejects days the month lacks, such as 31 April or 29 February in a common year.
    if (!ymd.ok())
        return Date();
    // Example: 2016, 4, 1 gives 20160401.
    return Date(y * 10000 + m * 100 + d);
}

Date Date::fromInt(int yyyymmdd) {
    if (yyyymmdd <= 0)
        return Date();
    // Example: 20161301 splits into month 13, which fromYmd turns into the empty date.
    return fromYmd(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
}

Date Date::today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::optional<Date> Date::parse(std::string_view text) {
    std::size_t pos = 0;
    Date d;
    // All eight characters are digits here, so every readNumber call succeeds and the dereferences
    // are safe.
    if (text.size() == 8 && text.find_first_not_of("0123456789") == std::string_view::npos) {
        const auto y = readNumber(text, pos, 4, 4);
        const auto m = readNumber(text, pos, 2, 2);
        const auto day = readNumber(text, pos, 2, 2);
        d = fromYmd(*y, *m, *day);
    } else {
        const auto y = readNumber(text, pos, 4, 4);
        // The separator is chosen by the first one found and must appear again: "2016/4/1" is
        // accepted, "2016-04/01" is not.
        if (!y || pos >= text.size() || (text[pos] != '-' && text[pos] != '/'))
            return std::nullopt;
        const char separator = text[pos++];
        const auto m = readNumber(text, pos, 1, 2);
        if (!m || pos >= text.size() || text[pos] != separator)
            return std::nullopt;
        ++pos;
        const auto day = readNumber(text, pos, 1, 2);
        // Trailing text after the day is refused.
        if (!day || pos != text.size())
            return std::nullopt;
        d = fromYmd(*y, *m, *day);
    }
    if (d.isNull())
        return std::nullopt;
    return d;
}

Date Date::addDays(int days) const {
    if (isNull())
        return Date();
    // A result past year 9999 or before year 1 falls out in fromYmd as the empty date.
    return fromYearMonthDay(chr::year_month_day{chr::sys_days{toYearMonthDay(*this)} + chr::days{days}});
}

int Date::daysTo(Date other) const {
    if (isNull() || other.isNull())
        return 0;
    // Positive when other is the later date.
    return static_cast<int>((chr::sys_days{toYearMonthDay(other)} - chr::sys_days{toYearMonthDay(*this)}).count());
}

Date Date::sameDayNextYear() const {
    if (isNull())
        return Date();
    const auto next = toYearMonthDay(*this) + chr::years{1};
    // Example: 2016-02-29 plus one year has no day, so it becomes 2017-03-01.
    if (!next.ok()) // 29 February into a common year
        return fromYmd(year() + 1, 3, 1);
    return fromYearMonthDay(next);
}

Date Date::fiscalYearEnd() const {
    // Example: 2016-04-01 ends 2017-03-31; 2016-02-29 goes to 2017-03-01 and so ends 2017-02-28.
    return sameDayNextYear().addDays(-1);
}

std::string Date::toIsoString() const {
    return format(*this, '-');
}

std::string Date::toSlashString() const {
    return format(*this, '/');
}

Date defaultDay(Date fiscalStart, Date today) {
    if (fiscalStart.isNull())
        return today;
    const Date end = fiscalStart.fiscalYearEnd();
    // yyyymmdd integers order the same way as days, so comparing them compares dates.
    return today >= fiscalStart && today <= end ? today : end;
}

DateRange defaultRange(Date fiscalStart, Date today, std::optional<int> days) {
    const Date to = defaultDay(fiscalStart, today);
    // Example: fiscal start 2016-04-01, today 2016-05-10, days 90: to is 2016-05-10, from
    // 2016-02-10, which is clamped below to 2016-04-01.
    Date from = days ? to.addDays(-*days) : fiscalStart.isValid() ? fiscalStart : to;
    if (fiscalStart.isValid() && from < fiscalStart)
        from = fiscalStart;
    return {from, to};
}

} // namespace koeki::util
