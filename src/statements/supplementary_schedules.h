#pragma once
// The 附属明細書 handed with the statements: (1) 基本財産及び特定資産の明細 — each asset of the
// 基本財産 and 特定資産 groups with its opening, increase, decrease and closing and the parts funded by
// the designated and the general net assets; (2) 引当金の明細 — each provision with its opening,
// increase, decrease (目的使用 / その他) and closing. Both close on the balance sheet. Under the
// 令和6年 standard the package adds (3) 財務規律適合性に関する明細, the financial-discipline report.
#include "core/session.h"
#include "reports/report.h"
#include "statements/restricted_assets.h"
#include "store/store.h"

#include <cstdint>
#include <string>
#include <vector>

namespace koeki::statements {

struct ProvisionLine {
    std::string code, name;
    std::int64_t opening = 0, increase = 0, used = 0, other = 0, closing = 0;
    std::int64_t decrease() const { return used + other; }
};

struct SupplementarySchedules {
    std::vector<RestrictedGroup> restricted;
    std::vector<ProvisionLine> provisions;
    // What does not close on the balance sheet, one sentence each; empty when everything does.
    std::vector<std::string> mismatches;
};

// The provisions are the liabilities named 引当金. Their decrease is 目的使用 when paid out and その他
// when reversed into the activity statement (the line's other side is an activity account). For the
// current unit, from the last computation run.
SupplementarySchedules supplementarySchedules(store::Store& store, const core::Session& session);

// The two schedules, one report each (A4 landscape); the caller adds (3) under the 令和6年 standard.
std::vector<reports::Report> supplementarySchedulesReports(store::Store& store, const core::Session& session,
                                                           const SupplementarySchedules& s);

} // namespace koeki::statements
