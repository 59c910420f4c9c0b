#pragma once
// Choosing the accounting unit on the main page, and which menu buttons that leaves visible.
#include "core/session.h"
#include "store/store.h"

#include <optional>
#include <string>

namespace koeki::core {

inline constexpr const char* kMsgSubtotalUnit = "ここは[小計]であるので、選択できません。";
inline constexpr const char* kMsgNoPermission = "権限がないので、選択できません。";
inline constexpr const char* kMsgNeedsUnit = "会計が「選択」されていないか、会計の登録がされていません。";

struct UnitChoiceCheck {
    bool selectable = false; // false: the selection is cleared
    std::string message;     // shown when not empty
};

// Click on entry k of the unit choice.
UnitChoiceCheck validateUnitChoice(store::Store& store, const Session& session, int k);

// Focus leaves the unit choice with entry `selected` (-1: none) selected: the unit becomes current
// and the work head takes the data path head's values.
void commitUnitChoice(store::Store& store, Session& session, int selected);

// May this login use unit u (subtotal kind and unit permission)? Every place that makes a unit
// current or reads or writes its data asks this.
std::optional<std::string> unitAccessRefusal(store::Store& store, const Session& session, int u);

// May a report or computation run for the current unit? No unit chosen, or unit 0 before the total
// processing of this session, is refused with kMsgNeedsUnit (never another unit's figures).
std::optional<std::string> unitReportRefusal(const Session& session);

// Visibility of the main page's unit-dependent buttons.
struct MenuVisibility {
    bool totalProcessing = false; // "合計処理"
    bool breakdown = false;       // "内　訳　表"
    bool voucherEntry = true;     // "振替仕訳入力"
    bool cashEntry = true;        // "現金・預金入力"
    bool books = true;            // the book buttons
    bool voucherEntryTall = false;
    bool unitDataPanel = true; // "部門データの入力・出力" (per-unit numbering only)
};
// selectedEntry: the entry selected in the list (-1: none); totalDone: the total processing ran.
MenuVisibility menuVisibility(store::Store& store, const Session& session, int selectedEntry, bool totalDone);

// Regist row 400, P1: the cash-entry button switch; nullopt when the row is missing.
std::optional<int> cashEntrySwitch(store::Store& store);

} // namespace koeki::core
