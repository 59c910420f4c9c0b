#pragma once
// The financial statements (決算書): the balance sheet, the net-asset change statement against the
// previous year and against the budget, and the receipts-and-payments statement in five printed
// layouts, all read from the figures the last computation run left in the work tables.
#include "core/session.h"
#include "reports/report.h"
#include "store/store.h"

#include <optional>
#include <string>
#include <vector>

namespace koeki::statements {

// In the order of the screen's tabs and of the print dialog's statement choice.
enum class Statement { BalanceSheet = 0, NetAssets = 1, Funds = 2, NetAssetsBudget = 3 };

// The printed layouts of the receipts-and-payments statement ("印　刷　Ａ" … "印　刷　D").
enum class FundLayout { A = 1, B = 2, B2 = 3, C = 4, D = 5 };

// One grid row of a tab: the shown texts in the tab's column order.
struct StatementGridRow {
    std::string code;
    std::vector<std::string> cells;
    int level = 0;
};
std::vector<std::string> statementColumns(Statement statement);
// hideZero: "０円科目の表示" "しない".
std::vector<StatementGridRow> statementRows(store::Store& store, Statement statement, bool hideZero);

// Print options (Regist row 201).
struct StatementPrintOptions {
    bool printZeroAccounts = false;      // "０円の科目" (P1: 0 印刷する, 1 印刷しない)
    int range = 0;                       // "印刷範囲" (P2): 0 小区分以上, 1 中区分以上, 2 大区分以上
    bool pageBreak = false;              // "改ページ" (P4, not shown)
    bool pageNumbers = true;             // "ページ数の印刷" (P5)
    bool shadeMajor = false;             // "大科目への網掛" (P6, not shown)
    bool printZeroMajorAccounts = false; // "大科目の0円" (P7)
    int shading = 0;                     // "網掛け" (P8)
    std::string rowHeight = "16", nameFont = "9", firstPage = "1", amountFont = "9"; // S1, S2, S3, S5 as typed
};
StatementPrintOptions loadStatementOptions(store::Store& store);
void saveStatementOptions(store::Store& store, const StatementPrintOptions& options);

// The printed statement. `layout` matters for Statement::Funds only; `footnotes` is printed under
// the balance sheet as typed. Throws Refusal when a size field is not a whole number.
reports::Report statementReport(store::Store& store, const core::Session& session, Statement statement,
                                FundLayout layout, const StatementPrintOptions& options,
                                const std::string& footnotes = {});

// Footnotes: one file per unit in the data path ("cyuki" + unit + ".txt"), or the template
// "cyuki.txt" of the program directory while the unit has none. Stored as UTF-8.
std::string footnotePath(const core::Session& session, int unit);
std::string loadFootnotes(const core::Session& session, int unit);
void saveFootnotes(const core::Session& session, int unit, const std::string& text);

} // namespace koeki::statements
