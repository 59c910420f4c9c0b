/*
 * Sorts a voucher line into Ignored, Opening or Period by the voucher choices and the line's date.
 */
#include "compute/period.h"

namespace koeki::compute {

LineClass classifyLine(const Period& p, util::Date date, bool adjusting, bool unsettled) {
    if (p.unsettledChoice == 1 && unsettled)
        return LineClass::Ignored;
    if (p.adjustmentChoice == 1 && adjusting)
        return LineClass::Ignored;
    if (date < p.fiscalStart || date > p.to)
        return LineClass::Ignored;
    // With adjustment choice 2, non-adjusting lines count as Opening whatever their date.
    if (p.adjustmentChoice == 2 && !adjusting)
        return LineClass::Opening;
    return date < p.from ? LineClass::Opening : LineClass::Period;
}

} // namespace koeki::compute
