#pragma once
// The less common chart operations: the link check table, CSV exchange of the chart, renumbering,
// naming fund lines after their accounts, and copying a template chart into a data path.
#include "store/store.h"

#include <optional>
#include <string>
#include <vector>

namespace koeki::masters {

// One row of "勘定科目と資金収支科目との連携チェック表": an account, its debit-side (payment) fund line
// and its credit-side (receipt) fund line, and what is wrong with the links.
struct CheckRow {
    std::string code, name;
    std::vector<std::optional<int>> flags; // FlgA, FlgB, FlgC, FlgE, FlgD, FlgG, FlgH
    std::string codeL, nameL, codeR, nameR;
    std::string note; // e.g. a link number without a fund line, or used by several
};
// Builds the work table WTBL (in the work database) and returns its rows in code order.
std::vector<CheckRow> buildCheckTable(store::Store& store);

// "ＣＳＶ出力" / "ＣＳＶ入力": kamoku.CSV and kamoku2.CSV in the folder (CP932); the import empties
// both tables first, in one transaction. Beside them, kamoku-r6.CSV carries the 令和6年 flags of the
// P/L posting accounts (コード, 科目名, 財源区分, 活動計算書区分; empty: the default), since the
// layout of the other two is fixed. The import reads it when it is there, in the same transaction,
// and refuses every bad line by its number; without it, an account that keeps its code keeps its
// flags.
inline constexpr const char* kChartFlagsFile = "kamoku-r6.CSV";

struct ChartImport {
    int accounts = 0, fundLines = 0;
    bool flagsFile = false; // kamoku-r6.CSV was read
    int flagLines = 0;      // its accounts
    int cashFlowLines = -1; // the accounts of kamoku-cf.CSV (masters/cash_flow_classes.h); -1: no such file
};
void exportChartCsv(store::Store& store, const std::string& folder);
ChartImport importChartCsv(store::Store& store, const std::string& folder);

// "連番のﾘﾅﾝﾊﾞﾘﾝｸﾞ": fund line sequence numbers become 100, 200, 300 … in their order, and the
// units' fund rows follow.
void renumberFundSequence(store::Store& store);

// "科目ｺｰﾄﾞﾘﾅﾝﾊﾞﾘﾝｸﾞ": the accounts whose codes lie from `from` to `to` get the codes newStart,
// newStart + 10, … in their order. Fund lines, sub-accounts, the units' rows and the voucher lines
// follow in the same transaction, so nothing is left on an old code. Throws Refusal when a new code
// is not five digits or is taken by an account outside the range.
void renumberAccountCodes(store::Store& store, int from, int to, int newStart);

// "勘定科目の複写": fund lines (below "90000") named after the net-asset account with the same code.
void copyFundNamesFromAccounts(store::Store& store);

// A template chart (kamoku, kamoku2, hojokamoku of `templateDir`) into the empty chart of the data
// path attached as AAA.
void copyTemplateChart(store::Store& store, const std::string& templateDir);

} // namespace koeki::masters
