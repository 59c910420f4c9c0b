#pragma once

// Japanese era (和暦) texts for reports and period headings.

#include "util/date.h"

#include <optional>
#include <string>
#include <string_view>

namespace koeki::util {

struct EraYear {
    std::string eraName; // "令和"
    int year = 0;        // 1 for the first (元) year
};

// The era in force on d, switching on the right day (1989-01-08 is 平成1). Empty for the empty date.
EraYear eraOf(Date d);

// Era name and two-digit era year: "令和01", "平成28".
std::string eraYearText(Date d);

// yearMode: 0 era, 1 western. kind: 0 plain "平成28年4月1日" / "2016年4月1日",
// 1 "平成28年 4月 1日から" / "2016年 4月 1日から" (month and day padded to two places), 2 the same with まで.
std::string periodDateText(int yearMode, int kind, Date x);

// The three period texts in report headings.
struct HeaderDateTexts {
    std::string fiscalStart; // "2016 年度", "平成28 年度"
    std::string from;        // "2016年 4月 1日から"
    std::string to;          // "2017年 3月31日まで", or "2017年3月31日" with flag 1
};

// An empty date gives an empty text.
HeaderDateTexts headerDateTexts(int yearMode, int flag, Date fiscalStart, Date from, Date to);

// A date as a date field shows it: "2016/04/01" (western), "平成28年04月01日" (era). Empty for the empty date.
std::string fieldDateText(int yearMode, Date d);

// A date typed into a date field, nullopt when it is not a real day. Blanks around it and full-width
// digits and signs are allowed. Western forms: "2016/04/01", "2016/4/1", "2016-04-01", "2016.4.1",
// "20160401", "2016年4月1日". With `era`, also the era forms: "R7/4/1", "H28.4.1", "令和7年4月1日",
// "令和元年5月1日", "平成28年04月01日"; an era year the era never had (平成32, R1/4/1) is refused.
std::optional<Date> parseTypedDate(std::string_view text, bool era);

} // namespace koeki::util
