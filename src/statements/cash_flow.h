#pragma once
// The cash-flow statement (キャッシュ・フロー計算書) by the indirect method, from the figures of the
// last computation run: it starts from the change of the net assets, adds back what moved no cash,
// and explains the change of cash and deposits by the change of every other balance-sheet account,
// grouped by the account's class (masters/cash_flow_classes.h): 事業活動, 投資活動, 財務活動.
#include "core/session.h"
#include "reports/report.h"
#include "store/store.h"

#include <cstdint>
#include <string>
#include <vector>

namespace koeki::statements {

struct CashFlowLine {
    std::string code; // the account the line stands for
    std::string name; // as printed
    std::int64_t amount = 0; // cash in positive
};

struct CashFlow {
    std::string netChangeCaption; // 当期純資産増減額 / 当期正味財産増減額
    std::int64_t netChange = 0;   // the change of the accounts outside the statement (the net assets)
    std::vector<CashFlowLine> adjustments; // 事業活動: what moved no cash, then the operating accounts
    std::vector<CashFlowLine> investing, financing;
    std::int64_t operatingTotal = 0, investingTotal = 0, financingTotal = 0;
    std::int64_t cashOpening = 0, cashClosing = 0;
    // Cash at the end as the statement carries it (opening + the three sections); closes() when it
    // is the balance sheet's cash.
    std::int64_t carriedClosing() const { return cashOpening + operatingTotal + investingTotal + financingTotal; }
    bool closes() const { return carriedClosing() == cashClosing; }
};

// The current unit's statement for the period of the last computation run (the work head's).
// Lines on which an investing or financing account meets an activity account or the net assets
// (depreciation written off an asset, a gift of property, a valuation) moved no cash: they are
// added back in 事業活動 under the activity account's name and left out of the other sections.
CashFlow cashFlow(store::Store& store, const core::Session& session);

reports::Report cashFlowReport(store::Store& store, const core::Session& session, const CashFlow& flow);

} // namespace koeki::statements
