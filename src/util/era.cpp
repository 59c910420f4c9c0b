#include "util/era.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace koeki::util {

namespace {

constexpr int kWestern = 1;

// ICU's Japanese calendar and an era-name formatter, both in UTC: the instant passed in is
// midnight UTC of the date, so any other zone could move it to the neighbouring day.
class EraCalendar {
public:
    EraCalendar() {
        UErrorCode err = U_ZERO_ERROR;
        const icu::Locale locale("ja_JP@calendar=japanese");
        calendar_.reset(icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), locale, err));
        eraFormat_ = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(u"G"), locale, err);
        if (U_FAILURE(err) || !calendar_ || !eraFormat_)
            throw std::runtime_error("ICU Japanese calendar is not available");
        eraFormat_->setTimeZone(*icu::TimeZone::getGMT());
    }

    EraYear eraOf(Date d) {
        const UDate instant = utcMillis(d);
        UErrorCode err = U_ZERO_ERROR;
        calendar_->setTime(instant, err);
        const int year = calendar_->get(UCAL_YEAR, err);
        icu::UnicodeString name;
        eraFormat_->format(instant, name);
        EraYear result{{}, U_SUCCESS(err) ? year : 0};
        name.toUTF8String(result.eraName);
        return result;
    }

private:
    static UDate utcMillis(Date d) {
        namespace chr = std::chrono;
        const chr::sys_days days{chr::year{d.year()} / chr::month{static_cast<unsigned>(d.month())} /
                                 chr::day{static_cast<unsigned>(d.day())}};
        return static_cast<UDate>(days.time_since_epoch().count()) * U_MILLIS_PER_DAY;
    }

    std::unique_ptr<icu::Calendar> calendar_;
    std::unique_ptr<icu::SimpleDateFormat> eraFormat_;
};

EraCalendar& eraCalendar() {
    thread_local EraCalendar calendar;
    return calendar;
}

// The year part of a date text: "平成28" or "2016" (at least four places, blank-padded).
std::string yearText(int yearMode, Date x) {
    if (yearMode != kWestern)
        return eraYearText(x);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%4d", x.year());
    return buf;
}

// "年4月1日" when unpadded, "年 4月 1日" when month and day take two places.
std::string monthDayText(Date x, bool padded) {
    char buf[48];
    std::snprintf(buf, sizeof buf, padded ? "年%2d月%2d日" : "年%d月%d日", x.month(), x.day());
    return buf;
}

} // namespace

EraYear eraOf(Date d) {
    if (d.isNull())
        return {};
    return eraCalendar().eraOf(d);
}

std::string eraYearText(Date d) {
    if (d.isNull())
        return {};
    const EraYear era = eraOf(d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", era.year);
    return era.eraName + buf;
}

std::string periodDateText(int yearMode, int kind, Date x) {
    if (x.isNull())
        return {};
    switch (kind) {
    case 1:
        return yearText(yearMode, x) + monthDayText(x, true) + "から";
    case 2:
        return yearText(yearMode, x) + monthDayText(x, true) + "まで";
    default:
        return yearText(yearMode, x) + monthDayText(x, false);
    }
}

HeaderDateTexts headerDateTexts(int yearMode, int flag, Date fiscalStart, Date from, Date to) {
    HeaderDateTexts texts;
    if (!fiscalStart.isNull())
        texts.fiscalStart = yearText(yearMode, fiscalStart) + " 年度";
    texts.from = periodDateText(yearMode, 1, from);
    texts.to = periodDateText(yearMode, flag == 1 ? 0 : 2, to);
    return texts;
}

} // namespace koeki::util
