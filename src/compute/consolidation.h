#pragma once
// The total of the accounting units (unit 0): the selection of units and subtotal columns kept in
// BUMON, the merge of the units' account rows into unit 0's working copy, the merge of their voucher
// lines (common lines divided by the apportionment ratios, internal transactions reversed), and the
// elimination of lines marked as internal transactions.
#include "core/session.h"
#include "core/total_lines.h"
#include "store/store.h"

#include <optional>
#include <string>
#include <vector>

namespace koeki::compute {

inline constexpr const char* kEliminationColumnName = "内部取引消去";
inline constexpr int kEliminationUnitCode = 20;

// Voucher numbers in unit 0's voucher working copy (core/total_lines.h).
inline constexpr std::int64_t kEliminationBand = core::kTotalReversalBand;
inline constexpr std::int64_t kCommonStart = core::kTotalCommonStart;
inline constexpr std::int64_t kFlagEliminationBand = core::kTotalMarkedBand;

// One entry of the total column list: the units with BUMON.F1 above 0 in code order, then the
// elimination column.
struct TotalColumn {
    int unit = 0;       // 1 … 19; 20 for the elimination column
    std::string name;   // Bumonmei; "内部取引消去" for the elimination column
    int kind = 1;       // F1: 1 included in the total, 2 or 3 a subtotal column
    bool hidden = false; // F3 = 1: left out of the printed breakdown
};

struct TotalColumns {
    std::vector<TotalColumn> columns; // column n is columns[n - 1]; the last one is the elimination
    int count() const { return static_cast<int>(columns.size()); }
    int eliminationColumn() const { return count(); }
    bool anyIncluded() const; // at least one unit of kind 1
};

// The column list from the data path's BUMON.
TotalColumns loadTotalColumns(store::Store& store);

// --- The total dialog -------------------------------------------------------------------------

inline constexpr const char* kMsgBadChoice = "選択には 0～3 を入れてください。";
inline constexpr const char* kMsgBadHidden = "非表示には 1 を入れるか、空白にしてください。";

struct UnitSelectionRow {
    int code = 0;
    std::string name;            // Bumonmei (editable)
    std::optional<int> choice;   // F1: empty/0 not included, 1 included, 2 and 3 subtotal columns
    std::optional<int> hidden;   // F3: 1 hidden
};

// Opening the dialog: BUMON row 0 takes part (F1 = 1); returns rows 1 … 19.
std::vector<UnitSelectionRow> openTotalDialog(store::Store& store, const core::Session& session);

// A row the dialog cannot keep: the message, and which row. Units chosen for the total (1) must be
// units this login may use.
struct SelectionRefusal {
    std::string message;
    int row = -1;
};
std::optional<SelectionRefusal> unitSelectionRefusal(store::Store& store, const core::Session& session,
                                                     const std::vector<UnitSelectionRow>& rows);

// Closing the dialog (OK or cancel alike): the rows and the total name are stored (BUMON F1, F3,
// Bumonmei; row 0 the total name), the session's unit kinds and unit 0's name follow, and the work
// head's 施設名 becomes the total name. A view-only login stores nothing in the data path.
void closeTotalDialog(store::Store& store, core::Session& session, const std::vector<UnitSelectionRow>& rows,
                      const std::string& totalName);

// --- The merges -------------------------------------------------------------------------------

struct ConsolidationResult {
    TotalColumns columns;
    std::int64_t unitLines = 0, commonLines = 0, eliminationLines = 0;
};

// Unit 0's working copy (work kamoku, kamoku2, hojokamoku) := the sums of the included units' rows;
// the by-unit tables get each column's budget and opening figures.
void mergeUnitMasters(store::Store& store, const TotalColumns& columns);

// Unit 0's voucher working copy := the lines of every listed unit and their shares of the common
// lines, FlgT holding the column number, plus the reversal of every internal-transaction line
// (the lines core::forEachTotalLine gives, written out).
ConsolidationResult mergeVouchers(store::Store& store, const TotalColumns& columns);

// The total processing for the stored selection: the merge of the units' rows; unit 0's
// computation then reads the merged lines (core::forEachTotalLine). Refused with kMsgNeedsUnit when no
// unit is included, and while a line the total takes is on an internal-transaction account with
// unequal sides (naming the first ten and counting the rest); runTotalProcessing throws a Refusal
// then and changes nothing but session.totalDone. Sets session.totalDone; the current unit must be 0.
std::optional<std::string> totalProcessingRefusal(store::Store& store, const core::Session& session);
ConsolidationResult runTotalProcessing(store::Store& store, core::Session& session);
// What the main menu tells when the total processing has finished: the total's name and the units
// it adds up ("「法人全体」の合計処理が終了しました。\n合計した会計：一般会計、特別会計").
std::string totalProcessingSummary(const ConsolidationResult& result, const std::string& totalName);

// Reverses, in unit 0's voucher working copy, every line marked as internal transaction (FlgW 1)
// into the elimination column. Running it again gives the same lines: earlier reversals are removed
// first; lines the voucher merge already reversed and the reversals themselves are not taken.
// Returns the number of reversal lines. With eliminate false the earlier reversals are only
// removed, so "しない" after "する" shows the figures without elimination.
std::int64_t eliminateFlaggedLines(store::Store& store, const TotalColumns& columns, bool eliminate = true);

// --- Journal printing of unit 0 ------------------------------------------------------------------

struct JournalUnitRow {
    int code = 0;
    std::string name;
    std::optional<int> choice; // F1
};
// BUMON rows other than 0 and the subtotal columns.
std::vector<JournalUnitRow> journalUnitRows(store::Store& store);
// Stores the choices (F1 0/1) and the session's include-common-lines flag.
void saveJournalUnitRows(store::Store& store, core::Session& session, const std::vector<JournalUnitRow>& rows,
                         bool includeCommonLines);

} // namespace koeki::compute
