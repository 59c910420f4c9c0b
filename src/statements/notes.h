#pragma once
// The notes to the financial statements as printed: every note of the standard in order, the
// figure notes computed from the books and each checked against the statement line it explains, the
// text notes as the user wrote them (statements/notes_catalogue.h).
#include "core/session.h"
#include "reports/document.h"
#include "statements/activity_statement.h"
#include "statements/notes_catalogue.h"
#include "store/store.h"

#include <string>
#include <vector>

namespace koeki::statements {

struct NoteStatus {
    const NoteDef* note = nullptr;
    NoteState state = NoteState::Missing;
    std::string text; // the stored text (Written)
};

// Every note of the data path's standard with its state, in printed order (headings left out).
std::vector<NoteStatus> noteStatuses(store::Store& store);

struct Notes {
    reports::Document document;
    // Notes missing and figure notes that do not equal their statement line, one sentence each.
    std::vector<std::string> problems;
};

// The notes of the current unit for the last computation run. Under the 令和6年 standard `activity`
// holds the activity statement's figures (for unit 0 with the unit breakdown computed, which the
// 会計区分別内訳 reads as well); under the 平成20年 standard it is not read.
Notes buildNotes(store::Store& store, const core::Session& session, const ActivityFigures* activity);

} // namespace koeki::statements
