#pragma once
// Which balance-sheet accounts hold 控除対象財産 (property deducted from the net assets before the
// 使途不特定財産額 is compared with its limit), and of which kind; a liability carrying the same mark
// corresponds to that kind's property and is deducted from it. Stored per account in
// kamoku.控除対象区分: empty is the default (a 基本財産 or 特定資産 account, role 11, counts as property
// of no stated kind; any other account is not deducted), 0 marks an account as not deducted, 1 … 7
// the kinds below.
#include "store/store.h"

#include <optional>
#include <string>
#include <vector>

namespace koeki::masters {

inline constexpr int kDeductionNone = 0;
inline constexpr int kDeductionReserve = 7; // 公益目的事業継続予備財産
inline constexpr int kDeductionKindCount = 7;

inline constexpr const char* kMsgDeductionNotHere =
    "控除対象区分は、貸借対照表の仕訳科目（FlgB が 1、FlgA が 0 の資産・負債の科目）にだけ設定できます。";
inline constexpr const char* kMsgBadDeductionKind = "控除対象区分は 0（対象外）か 1〜7 で指定してください。";

// The kind's name (1 … 7), "対象外" for 0.
std::string deductionKindName(int kind);
// Short form for the chart's column: "1号" … "6号", "予備財産", "対象外".
std::string deductionKindLabel(int kind);

// "", "0" … "7" or a label/name above into the stored value (nullopt: the default); throws Refusal.
std::optional<int> parseDeductionKind(const std::string& text);

// One account's stored mark (nullopt: the default, or a data path without the field).
std::optional<int> deductionKind(store::Store& store, const std::string& code);

// Sets (or clears, nullopt) one account's mark in one transaction; refuses an account that is not a
// balance-sheet posting account of the assets or liabilities, or a kind out of range.
void setDeductionKind(store::Store& store, const std::string& code, std::optional<int> kind);

// Why the account cannot carry the mark (nullopt: it can); the second form by the account's flags
// FlgA, FlgB, FlgC and FlgG (empty as −1).
std::optional<std::string> deductionKindRefusal(store::Store& store, const std::string& code, std::optional<int> kind);
std::optional<std::string> deductionKindRefusal(int level, int sheet, int nature, int role, std::optional<int> kind);

} // namespace koeki::masters
