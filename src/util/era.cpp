/*
 * Turns dates into Japanese era (和暦) or western texts for headings and date fields, and reads
 * typed dates back into dates. Era facts come only from ICU's Japanese calendar through a
 * per-thread EraCalendar. The text builders and the parser both use it, so the parser's check that
 * an era really had a given day follows the same rule the texts are made with. Typed text is
 * turned to plain ASCII forms and trimmed. It is then read either as a four-digit western year or,
 * when era is allowed, as an era name or letter plus a year, each followed by a month-and-day
 * tail.
 */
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

// The yearMode value for western years; every other value, not only 0, selects era years.
constexpr int kWestern = 1;

// ICU's Japanese calendar and an era-name formatter, both in UTC: the instant passed in is
// midnight UTC of the date, so any other zone could move it to the neighbouring day.
class EraCalendar {
public:
    // One error code serves both ICU creations, so the single check after them catches a failure
    // of either and throws rather than keeping a half-built object.
    EraCalendar() {
        UErrorCode err = U_ZERO_ERROR;
        const icu::Locale locale("ja_JP@calendar=japanese");
        calendar_.reset(icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), locale, err));
        eraFormat_ = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(u"G"), locale, err);
        if (U_FAILURE(err) || !calendar_ || !eraFormat_)
            throw std::runtime_error("ICU Japanese calendar is not available");
        // Without this the era name would follow the process's default zone while the year follows
        // calendar_'s GMT.
        eraFormat_->setTimeZone(*icu::TimeZone::getGMT());
    }

    EraYear eraOf(Date d) {
        const UDate instant = utcMillis(d);
        UErrorCode err = U_ZERO_ERROR;
        calendar_->setTime(instant, err);
        // In the Japanese calendar UCAL_YEAR is the year within the era, 1 for 元年. An ICU error
        // gives year 0, but the era name is still formatted.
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
        // sys_days counts days from 1970-01-01, so 1970-01-02 gives 1 day and 86,400,000 ms.
        // Earlier dates give negative counts, which a UDate can hold.
        const chr::sys_days days{chr::year{d.year()} / chr::month{static_cast<unsigned>(d.month())} /
                                 chr::day{static_cast<unsigned>(d.day())}};
        return static_cast<UDate>(days.time_since_epoch().count()) * U_MILLIS_PER_DAY;
    }

    std::unique_ptr<icu::Calendar> calendar_;
    std::unique_ptr<icu::SimpleDateFormat> eraFormat_;
};

EraCalendar& eraCalendar() {
    // setTime changes the calendar, so each thread builds its own instance on first use and keeps
    // it, instead of sharing one.
    thread_local EraCalendar calendar;
    return calendar;
}

// The year part of a date text: "平成28" or "2016" (at least four places, blank-padded).
std::string yearText(int yearMode, Date x) {
    // Era text pads the era year to two digits (平成01). Western text pads to four places with
    // blanks: 2016 stays "2016", year 800 becomes " 800".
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
    // A year of 1 gives 令和01; the year 0 of an ICU error gives the era name followed by 00.
    std::snprintf(buf, sizeof buf, "%02d", era.year);
    return era.eraName + buf;
}

std::string periodDateText(int yearMode, int kind, Date x) {
    if (x.isNull())
        return {};
    switch (kind) {
    case 1:
        // With yearMode 0 and 2016-04-01 this is 平成28 + 年 4月 1日 + から.
        return yearText(yearMode, x) + monthDayText(x, true) + "から";
    case 2:
        return yearText(yearMode, x) + monthDayText(x, true) + "まで";
    default:
        return yearText(yearMode, x) + monthDayText(x, false);
    }
}

HeaderDateTexts headerDateTexts(int yearMode, int flag, Date fiscalStart, Date from, Date to) {
    HeaderDateTexts texts;
    // An empty fiscal start leaves fiscalStart empty; periodDateText itself empties from and to.
    if (!fiscalStart.isNull())
        texts.fiscalStart = yearText(yearMode, fiscalStart) + " 年度";
    texts.from = periodDateText(yearMode, 1, from);
    // Flag 1 drops both the padding and まで from the end date; the from text always keeps から.
    texts.to = periodDateText(yearMode, flag == 1 ? 0 : 2, to);
    return texts;
}

} // namespace koeki::util

namespace koeki::util {

namespace {

struct EraName {
    std::string_view kanji;
    char letter;
    int firstYear; // western year of the era's first (元) year
};

// eraDate searches these in this order. firstYear + eraYear - 1 gives the western year: 平成28 is
// 1989 + 28 - 1 = 2016.
constexpr EraName kEras[] = {
    {"明治", 'M', 1868}, {"大正", 'T', 1912}, {"昭和", 'S', 1926}, {"平成", 'H', 1989}, {"令和", 'R', 2019},
};

// Full-width ASCII (０-９, ／, ．, Ｒ …) and the ideographic blank as their plain forms; everything else
// is kept as it is.
std::string plainForms(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // E3 80 80 is the UTF-8 form of the ideographic blank U+3000; i + 2 < size keeps all three
        // bytes inside text.
        if (c == 0xE3 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            static_cast<unsigned char>(text[i + 2]) == 0x80) {
            out += ' ';
            i += 3;
            continue;
        }
        if (c == 0xEF && i + 2 < text.size()) {
            // U+FF01..U+FF5E: EF BC 81..BF and EF BD 80..9E
            const auto b1 = static_cast<unsigned char>(text[i + 1]);
            const auto b2 = static_cast<unsigned char>(text[i + 2]);
            // Rebuilds the code point of a three-byte sequence led by EF. For ０ (EF BC 90): 0xF000
            // | 0xF00 | 0x10 = 0xFF10, and minus 0xFEE0 gives '0'.
            const unsigned cp = 0xF000u | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
            if (cp >= 0xFF01 && cp <= 0xFF5E) {
                out += static_cast<char>(cp - 0xFEE0);
                i += 3;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool consume(std::string_view& s, std::string_view prefix) {
    if (s.substr(0, prefix.size()) != prefix)
        return false;
    s.remove_prefix(prefix.size());
    return true;
}

// 1..maxDigits ASCII digits.
std::optional<int> number(std::string_view& s, std::size_t maxDigits) {
    std::size_t n = 0;
    int value = 0;
    // Stops after maxDigits even when more digits follow; those stay in s for the caller's next
    // match to refuse. With at most four digits the int cannot overflow.
    while (n < s.size() && n < maxDigits && s[n] >= '0' && s[n] <= '9')
        value = value * 10 + (s[n++] - '0');
    if (n == 0)
        return std::nullopt;
    s.remove_prefix(n);
    return value;
}

// "/4/1", "-4-1", ".4.1" or "年4月1日" (the last 日 optional) after the year.
std::optional<std::pair<int, int>> monthAndDay(std::string_view s) {
    std::string_view second;
    bool kanji = false;
    // The first separator fixes the second one: 年 expects 月 and '/' expects '/', so "2016/4-1" is
    // refused.
    if (consume(s, "年")) {
        kanji = true;
        second = "月";
    } else if (!s.empty() && (s.front() == '/' || s.front() == '-' || s.front() == '.')) {
        second = s.substr(0, 1);
        s.remove_prefix(1);
    } else {
        return std::nullopt;
    }
    // Blanks are allowed after each separator, so the padded heading form 年 4月 1日 reads back. A
    // blank before a separator is not allowed.
    s = trimmed(s);
    const auto month = number(s, 2);
    if (!month || !consume(s, second))
        return std::nullopt;
    s = trimmed(s);
    const auto day = number(s, 2);
    if (!day)
        return std::nullopt;
    if (kanji)
        consume(s, "日");
    // Anything left after the day, such as a time, refuses the whole text.
    if (!s.empty())
        return std::nullopt;
    return std::pair{*month, *day};
}

std::optional<Date> eraDate(std::string_view s) {
    const EraName* era = nullptr;
    for (const auto& e : kEras) {
        if (consume(s, e.kanji)) {
            era = &e;
            break;
        }
        // Each era's kanji is tried before its letter, and the letter matches in either case: 'h'
        // or 'H' for 平成.
        if (!s.empty() && (s.front() == e.letter || s.front() == e.letter - 'A' + 'a')) {
            s.remove_prefix(1);
            era = &e;
            break;
        }
    }
    if (!era)
        return std::nullopt;
    s = trimmed(s);
    // 元 stands for year 1. Otherwise one or two digits are read, and the check below refuses 令和0.
    std::optional<int> year = consume(s, "元") ? std::optional<int>(1) : number(s, 2);
    if (!year || *year < 1)
        return std::nullopt;
    const auto md = monthAndDay(s);
    if (!md)
        return std::nullopt;
    // R7/4/1 gives year 2019 + 7 - 1 = 2025, month 4, day 1. A null result from fromYmd is
    // refused.
    const Date d = Date::fromYmd(era->firstYear + *year - 1, md->first, md->second);
    if (d.isNull())
        return std::nullopt;
    // The era must really have had that day: R1/4/1 was still 平成, 平成32 never came.
    const EraYear check = eraOf(d);
    // R1/4/1 maps to 2019-04-01, which ICU names 平成31, so the names differ. 平成32 maps to 2020,
    // which ICU calls 令和2.
    if (check.eraName != era->kanji || check.year != *year)
        return std::nullopt;
    return d;
}

} // namespace

std::string fieldDateText(int yearMode, Date d) {
    if (d.isNull())
        return {};
    if (yearMode == kWestern)
        return d.toSlashString();
    char buf[32];
    // The era form pads month and day with zeros (平成28年04月01日), unlike the blanks in
    // periodDateText.
    std::snprintf(buf, sizeof buf, "年%02d月%02d日", d.month(), d.day());
    return eraYearText(d) + buf;
}

std::optional<Date> parseTypedDate(std::string_view text, bool era) {
    const std::string plain = plainForms(text);
    std::string_view s = trimmed(plain);
    if (s.empty())
        return std::nullopt;
    // A leading non-digit can only start an era form; without era it is refused outright.
    if (s.front() < '0' || s.front() > '9')
        return era ? eraDate(s) : std::nullopt;
    // The four-digit year with separators below is read only when Date::parse fails.
    if (auto d = Date::parse(s))
        return d;
    std::string_view rest = s;
    const auto year = number(rest, 4);
    // The year must be exactly four digits: "16/4/1" stops after two digits and is refused.
    if (!year || s.size() - rest.size() != 4)
        return std::nullopt;
    const auto md = monthAndDay(rest);
    if (!md)
        return std::nullopt;
    const Date d = Date::fromYmd(*year, md->first, md->second);
    if (d.isNull())
        return std::nullopt;
    return d;
}

} // namespace koeki::util
