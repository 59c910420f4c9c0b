#pragma once
// The opening balance sheet (開始貸借対照表): the unit's carried-forward balances, debit-side accounts
// on the left and credit-side accounts on the right, laid out through the print table WTBL9 of the
// work directory.
#include "core/session.h"
#include "reports/report.h"
#include "store/store.h"

namespace koeki::yearend {

struct OpeningSheetOptions {
    int rowHeight = 16;            // "行間隔"
    int fontSize = 9;              // "フォントサイズ"; printed one point smaller
    bool printZeroAccounts = true; // "０円の科目"
    bool printSmallAccounts = true; // "小科目の印刷"
};

// Recomputes the unit (for unit 0 builds it from the units first), rebuilds WTBL9 and returns the
// report. Refuses a size that is not a positive whole number.
reports::Report openingBalanceSheetReport(store::Store& store, const core::Session& session, int unit,
                                          const OpeningSheetOptions& options);

} // namespace koeki::yearend
