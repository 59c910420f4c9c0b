#pragma once
// "部門及び按分の設定": the apportionment percentages of the activity-statement accounts.
#include "store/store.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace koeki::masters {

inline constexpr const char* kMsgNot100 = "合計が１００％になりません。";

struct RatioRow {
    std::string code;
    std::string name;
    std::optional<int> level;                 // FlgA
    std::optional<int> total;                 // A00
    std::array<std::optional<int>, 21> units; // [1] … [20] = A01 … A20; [0] unused

    // Posting accounts and level-10 rows may be typed into; the others are drawn blue.
    bool editable() const { return level == 0 || level == 10; }
    // A20 has no unit to go to: it is shown but never typed into.
    static bool unitEditable(int unit) { return unit >= 1 && unit <= 19; }
    int sum() const;
};

// The accounts with FlgB 2 in code order.
std::vector<RatioRow> ratioRows(store::Store& store);

// Column titles: [0] the total's name (BUMON 0), [1] … [19] the unit names (a blank for an unnamed
// unit), [20] "A20".
std::array<std::string, 21> ratioColumnTitles(store::Store& store);

// Stores one row's percentages and its total (Enter in the grid).
void saveRatioRow(store::Store& store, const RatioRow& row);

// "計　算" (and closing): every posting account's total is recomputed and stored in code order; the
// first whose total is neither 0 nor 100 stops it. Returns that row's index, or nullopt when all pass.
std::optional<std::size_t> calculateRatios(store::Store& store, std::vector<RatioRow>& rows);

} // namespace koeki::masters
