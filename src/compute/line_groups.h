#pragma once
// The voucher lines of the current unit as a computation run counts them, added up: lines that
// share their accounts, sub-accounts and description, their class in the period, whether they fall
// on or after the period's first day and whether their two amounts differ give the same figures
// line by line or summed, so they come as one group with the sums and the number of lines.
//
// A unit's lines and its share of the common lines are read from the data path's Keisan index in
// one pass, without copying them; common lines are divided line by line (the remainder rule holds
// exactly). Unit 0 after the total processing reads the merged lines of the total the same way.
#include "compute/period.h"
#include "core/session.h"
#include "store/store.h"
#include "util/money.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace koeki::compute {

struct LineGroup {
    LineClass cls = LineClass::Period; // Opening or Period, never Ignored
    bool fromOrLater = true;           // dated on or after the period's first day
    bool unequal = false;              // each line's debit and credit amounts differ
    std::string_view debitCode, creditCode, debitSub, creditSub, description;
    util::Money debit, credit; // summed over the lines (an empty amount counts as 0)
    std::int64_t lines = 0;
};

// Visits the groups of the current unit's counted lines in no particular order; stops when visit
// returns false. Ignored lines (Period's rule) are left out.
void forEachLineGroup(store::Store& store, const core::Session& session, const Period& period,
                      const std::function<bool(const LineGroup&)>& visit);

} // namespace koeki::compute
