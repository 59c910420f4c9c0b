#pragma once
// Heading and total rows of the statements are filled by passes over the chart in a fixed order,
// each pass with accumulators that are reset, written and added to by the row's level. The passes
// of the account figures, the fund figures, the monthly and by-unit tables and the budgets differ
// in small ways, so every caller states its own rules here instead of sharing one.
#include "util/money.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace koeki::compute {

using Amount = std::optional<util::Money>; // empty stays apart from 0 until the clean-up

// One row as the passes see it: its level as decimal text (levels compare as text, so "10" and
// "11" sort between "1" and "3"), its flags and its amount columns.
struct TotalRow {
    std::string level;  // FlgA as text, "" when empty
    std::string nature; // FlgC as text
    int smallMark = 0;  // FlgE
    std::vector<Amount> columns;
    bool negated = false; // contributes negated under SignRule::Marked (the monthly totals' role-119 rows)
};

// How a row's values enter an accumulator and how a total is written back.
enum class SignRule {
    Plain,    // as stored
    ByNature, // debit-natured rows (FlgC "0") contribute negated; a debit-natured total negates again
    Running,  // the two movement columns as stored, the others credit minus debit; written as is
    Marked,   // as stored, negated for rows marked `negated`; written as is
};

struct Accumulator {
    std::function<bool(const TotalRow&)> resetsBefore; // zero before the row is handled
    std::function<bool(const TotalRow&)> writes;       // the row receives the accumulated values
    std::function<bool(const TotalRow&)> resetsAfter;  // zero after writing
    std::function<bool(const TotalRow&)> adds;         // the row's values are added
};

struct PassRules {
    bool descending = false;
    SignRule sign = SignRule::Plain;
    bool emptyWhenZero = true;             // a total of 0 is written as empty
    std::vector<int> movementColumns;      // for SignRule::Running: the debit and credit columns
    std::vector<Accumulator> accumulators; // handled in this order within each phase
};

// Runs one pass over the rows in their given order (or reversed). Per row: every accumulator's
// reset-before, then every write, every reset-after, and last every add.
void totalPass(std::vector<TotalRow*>& rows, const PassRules& rules);

// Helpers for writing rules.
inline bool levelIs(const TotalRow& r, const char* level) {
    return r.level == level;
}
// The level sorts after `text` as decimal text ("10" and "11" after "1").
inline bool levelAfter(const TotalRow& r, const char* text) {
    return r.level > text;
}

util::Money valueOf(const Amount& a);

// Rules the net-asset statement and the fund statement share: small-account totals over the
// marked posting rows that follow them, and semi-major (2) and major (3) totals over every posting
// row before them, both credit-positive.
PassRules smallTotalsByNature();
PassRules majorTotalsByNature();

} // namespace koeki::compute
