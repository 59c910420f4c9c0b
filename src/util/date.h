#pragma once

// A calendar date stored as the integer yyyymmdd, as the tables keep it. 0 is the empty date.

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace koeki::util {

class Date {
public:
    constexpr Date() = default;

    // An impossible date (2017-02-29, month 13, a year outside 1..9999) gives the empty date,
    // so a Date is always either empty or a real day.
    static Date fromYmd(int y, int m, int d);
    static Date fromInt(int yyyymmdd);
    static Date today(); // local date

    // "2016-04-01", "2016/04/01", "2016/4/1" or "20160401"; nullopt for anything else.
    static std::optional<Date> parse(std::string_view text);

    int toInt() const { return value_; }
    bool isNull() const { return value_ == 0; }
    bool isValid() const { return value_ != 0; }
    int year() const { return value_ / 10000; }
    int month() const { return value_ / 100 % 100; }
    int day() const { return value_ % 100; }

    // Arithmetic on the empty date gives the empty date; daysTo gives 0 when either is empty.
    Date addDays(int days) const;
    int daysTo(Date other) const;
    // 29 February becomes 1 March in a year without one.
    Date sameDayNextYear() const;
    // Last day of a fiscal year starting on this date: a 29 February start ends on 28 February.
    Date fiscalYearEnd() const;

    std::string toIsoString() const;   // "2016-04-01", empty text for the empty date
    std::string toSlashString() const; // "2016/04/01"

    friend constexpr auto operator<=>(Date, Date) = default;
    friend constexpr bool operator==(Date, Date) = default;

private:
    explicit constexpr Date(int yyyymmdd) : value_(yyyymmdd) {}
    int value_ = 0;
};

struct DateRange {
    Date from, to;
};

// The day a date field offers on a data path whose fiscal year starts at fiscalStart: today while
// it lies in that year, otherwise the year's last day. Without a fiscal start, today.
Date defaultDay(Date fiscalStart, Date today);

// The period a screen offers: it ends on the default day and starts at the fiscal start, or, given
// `days`, that many days before its end but never before the fiscal start.
DateRange defaultRange(Date fiscalStart, Date today, std::optional<int> days = std::nullopt);

} // namespace koeki::util
