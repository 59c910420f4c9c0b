#include "budget/budget_report_heading.h"

#include "util/era.h"

namespace koeki::budget {

using store::Db;
using store::Store;

reports::Heading budgetReportHeading(Store& store, const core::Session& session, int unit, const std::string& title,
                                     util::Date from, util::Date to) {
    reports::Heading h;
    h.title = title;
    h.corporationLabel = session.corporationLabel;
    h.unitLabel = session.unitLabel;
    if (unit >= 0 && unit < core::kUnitCount)
        h.unitName = session.unitNames[unit];
    auto w = store.queryOne("SELECT * FROM " + Store::qualified(Db::WWW, "head") + " LIMIT 1");
    if (!w)
        w = store.queryOne("SELECT * FROM " + Store::qualified(Db::AAA, "head") + " LIMIT 1");
    if (!w)
        return h;
    h.corporation = w->getText("法人名");
    auto date = [&](const char* f) { return util::Date::fromInt(static_cast<int>(w->getInt(f))); };
    if (from.isNull())
        from = date("自期日");
    if (to.isNull())
        to = date("至期日");
    auto dates = util::headerDateTexts(session.yearDisplayMode, 0, date("会計期首"), from, to);
    h.periodFrom = dates.from;
    h.periodTo = dates.to;
    return h;
}

} // namespace koeki::budget
