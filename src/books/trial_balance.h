#pragma once
// The trial balance (試算表): four views of the figures the last computation run left in the work
// tables, their check totals, the print options, and the six printed layouts.
#include "core/session.h"
#include "reports/report.h"
#include "store/store.h"

#include <optional>
#include <string>
#include <vector>

namespace koeki::books {

enum class TrialBalanceView { BalanceSheet = 0, NetAssetsPrevious = 1, Funds = 2, NetAssetsBudget = 3 };

// One grid row of a view: the shown texts, and what the screen needs to colour and navigate.
struct TrialBalanceRow {
    std::string code;
    std::vector<std::string> cells; // in the view's column order
    int level = 0;
    bool red = false; // an account with sub-accounts
    bool hasSubAccounts = false;
};

std::vector<std::string> trialBalanceColumns(TrialBalanceView view);
// The rows of a view; with hideZero the rows whose closing and comparison figures are both 0 are left out.
std::vector<TrialBalanceRow> trialBalanceRows(store::Store& store, TrialBalanceView view, bool hideZero);

struct CheckFigure {
    std::string label;
    std::int64_t value = 0;
};
// The pair of figures under a view that agree when the books are consistent.
std::pair<CheckFigure, CheckFigure> trialBalanceChecks(store::Store& store, TrialBalanceView view);

// Print options (Regist row 202).
struct TrialBalancePrintOptions {
    bool printZeroAccounts = false;      // "０円の科目": 印刷する (P1 0) / 印刷しない (P1 1)
    bool printSmallAccounts = true;      // "小科目の印刷" (P2)
    bool printZeroMajorAccounts = false; // "大科目の0円" (P4)
    int shading = 0;                     // "網掛け" (P8): 0 none … 3 small-account totals and above
    std::string rowHeight = "16", nameFont = "8", amountFont = "9"; // S1, S2, S5 as typed
};
TrialBalancePrintOptions loadTrialBalanceOptions(store::Store& store);
void saveTrialBalanceOptions(store::Store& store, const TrialBalancePrintOptions& options);

// The report of a statement ("印　刷　Ａ", or "印　刷　Ｂ" with sub-accounts: only for the first two).
// Throws Refusal when a size field is not a whole number.
reports::Report trialBalanceReport(store::Store& store, const core::Session& session, TrialBalanceView statement,
                                   bool withSubAccounts, const TrialBalancePrintOptions& options);

} // namespace koeki::books
