#pragma once
// The voucher lines of the total (unit 0) as the total processing merges them from the data path:
// the lines of every unit listed in BUMON (F1 above 0), each unit's share of the common lines, the
// reversal of every line on an internal-transaction account (FlgG 30) and, when asked, of every
// line marked as internal transaction (FlgW 1). FlgT holds the column number of the line's unit;
// reversals carry the elimination column (the number of listed units + 1).
//
// The computation of unit 0 reads these lines straight from the data path, as a unit's computation
// does; the voucher working copy of unit 0 holds the same lines for the screens that list them.
#include "core/working_copy.h"
#include "store/store.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>

namespace koeki::core {

// Voucher numbers of the merged lines. Unit lines keep theirs (only those below kTotalReversalBand
// are taken); the reversal of an internal-transaction line is its number + kTotalReversalBand;
// common shares are numbered from kTotalCommonStart and, past 999999, from kTotalCommonOverflow on;
// the reversal of a marked line is its number + kTotalMarkedBand, a band of its own.
inline constexpr std::int64_t kTotalReversalBand = 1000000;
inline constexpr std::int64_t kTotalCommonStart = 990001;
inline constexpr std::int64_t kTotalCommonOverflow = 2000000;
inline constexpr std::int64_t kTotalMarkedBand = 1000000000;

struct TotalLine {
    enum Kind { Unit, Common, Reversal } kind = Unit;
    UnitLine line;
    std::int64_t sno = 0, subNo = 0;
    int column = 0; // FlgT
    std::string description2;
    store::Value lflgS, rflgS, flgU, flgV, flgW;
};

// What the merge needs besides the lines: the listed units with their column numbers, the ratios of
// the apportioned accounts, the internal-transaction accounts (with their order in code order) and
// the offset account.
struct TotalSetup {
    std::vector<int> units;             // listed units in code order; unit units[i] is column i + 1
    std::unordered_map<int, int> columnOf;
    int elimination = 0;                // the column of the reversals
    RatioTable ratios;
    std::unordered_map<std::string, int> internal;
    std::string offset;
};
TotalSetup loadTotalSetup(store::Store& store);

// The reversal of a unit's line on an internal-transaction account decides the offset account's side:
// the last internal account the line names, credit first. Returns the codes the reversal carries, or
// nullopt when the line names no internal-transaction account.
std::optional<std::pair<std::string, std::string>> reversalCodes(const TotalSetup& setup, const std::string& debitCode,
                                                                  const std::string& creditCode);

// Visits the merged lines; stops when visit returns false. With inOrder the data path is read in
// (SNo, Sub_No) order (the numbering of common shares follows it).
void forEachTotalLine(store::Store& store, bool eliminateMarked, const std::function<bool(const TotalLine&)>& visit,
                      bool inOrder = true);

// Unit 0's voucher working copy := the merged lines (the work denpyou1, for the screens and reports
// that list lines). Returns how many lines of each kind it holds.
struct TotalCopyCounts {
    std::int64_t unitLines = 0, commonLines = 0, reversalLines = 0;
};
TotalCopyCounts buildTotalVoucherCopy(store::Store& store, bool eliminateMarked);

} // namespace koeki::core
