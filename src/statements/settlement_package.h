#pragma once
// 決算書一式: what a corporation hands its board each year, bound as one document — a cover, the
// table of contents, the balance sheet, the activity statement (令和6年) or the 正味財産増減計算書
// with, for unit 0, its 内訳表 (平成20年), the cash-flow statement, the notes, the 附属明細書 and the
// 財産目録 — with the check made before it is printed.
#include "core/session.h"
#include "reports/document.h"
#include "statements/financial_discipline.h"
#include "store/store.h"
#include "util/date.h"

#include <string>
#include <vector>

namespace koeki::statements {

struct PackageOptions {
    util::Date boardDate;          // 理事会の日, printed on the cover; empty: not printed
    bool propertyInventory = true; // under 令和6年 it may be left out, note 4.(2) standing for it
    EarlierYears earlier;          // the discipline figures' earlier years typed in (令和6年)
    RatioAdjustments adjustments;  // and the 公益目的事業比率's adjustments typed in
};

struct SettlementPackage {
    reports::Document document;
    // What is missing or does not close, one sentence each: the pre-print check.
    std::vector<std::string> problems;
};

// The package of the current unit for its last computation run; for unit 0 the unit breakdown must
// have been computed for the same period (compute::computeBreakdown), the per-unit figures read it.
SettlementPackage settlementPackage(store::Store& store, const core::Session& session, const PackageOptions& options);

} // namespace koeki::statements
