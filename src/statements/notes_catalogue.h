#pragma once
// The notes to the financial statements (財務諸表に対する注記) in the order each standard prescribes,
// and the texts the user keeps for the notes that are written rather than computed. The texts are
// kept per data path in the table 注記 (基準, キー, 状態, 本文), so the new fiscal year, which copies
// the data path, carries them forward; a note without a row there is missing until it is written or
// marked 該当なし.
#include "masters/accounting_standard.h"
#include "store/store.h"

#include <optional>
#include <string>
#include <vector>

namespace koeki::statements {

inline constexpr const char* kNotesTable = "注記";

// What makes a note: computed from the books, or a text the user writes (starting from the standard
// wording). A heading groups the numbered sub-notes below it.
enum class NoteKind { Heading, Figure, Text };

// The figure notes the program computes.
enum class NoteFigure {
    None,
    RestrictedChanges,   // 基本財産及び特定資産（使途拘束資産）の増減額及びその残高
    RestrictedSources,   // 基本財産及び特定資産の財源等の内訳
    UnitBalanceSheet,    // 会計区分別内訳 (貸借対照表内訳表)
    AssetsLiabilities,   // 資産及び負債の状況
    SourceBreakdown,     // 財源区分別内訳
    ActivityBreakdown,   // 会計区分及び事業区分別内訳
    ExpensesByNature,    // 事業費・管理費の形態別区分
    DesignatedTransfers, // 指定（正味・純）財産から一般への振替額の内訳
};

struct NoteDef {
    std::string key;    // stable name of the note in the table and on the command line
    std::string number; // "1", "4.(3)"
    std::string title;
    NoteKind kind = NoteKind::Text;
    NoteFigure figure = NoteFigure::None;
    std::string wording; // the standard wording a text note starts from
};

// The notes of a standard in printed order.
const std::vector<NoteDef>& noteCatalogue(masters::Standard standard);
const NoteDef* findNote(masters::Standard standard, const std::string& key); // by key or by number

enum class NoteState { Computed, Written, NotApplicable, Missing };
const char* noteStateName(NoteState state); // "計算", "記入済", "該当なし", "未記入"

struct StoredNote {
    NoteState state = NoteState::Missing; // Written or NotApplicable when stored
    std::string text;
};

// The stored text of a text note (Missing when there is none; a figure note is always Computed).
StoredNote storedNote(store::Store& store, masters::Standard standard, const NoteDef& note);

// Writes a text note (trailing blanks and blank lines cut; an empty text refuses: mark it 該当なし
// instead), marks it 該当なし, or forgets it (missing again). One transaction each; refuses a figure
// note or a heading.
void writeNote(store::Store& store, masters::Standard standard, const std::string& key, const std::string& text);
void markNoteNotApplicable(store::Store& store, masters::Standard standard, const std::string& key);
void clearNote(store::Store& store, masters::Standard standard, const std::string& key);

} // namespace koeki::statements
