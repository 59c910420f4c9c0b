#pragma once
// The heading block of the budget lists: the corporation and unit of the report-header copy (the
// work head) and a period.
#include "core/session.h"
#include "reports/report.h"
#include "store/store.h"
#include "util/date.h"

#include <string>

namespace koeki::budget {

// The unit's name from the unit list; the period of the work head unless from/to are given.
reports::Heading budgetReportHeading(store::Store& store, const core::Session& session, int unit,
                                     const std::string& title, util::Date from = {}, util::Date to = {});

} // namespace koeki::budget
