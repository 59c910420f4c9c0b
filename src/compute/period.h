#pragma once
// The period of a computation run and the rule that says how a voucher line counts in it.
#include "util/date.h"

namespace koeki::compute {

struct Period {
    util::Date fiscalStart, from, to;
    int adjustmentChoice = 0; // 0 all vouchers, 1 without adjusting vouchers, 2 adjusting vouchers only
    int unsettledChoice = 0;  // 0 all vouchers, 1 without unsettled vouchers
};

enum class LineClass { Ignored, Opening, Period };

// adjusting/unsettled: the line's FlgU and FlgV are 1.
LineClass classifyLine(const Period& p, util::Date date, bool adjusting, bool unsettled);

} // namespace koeki::compute
