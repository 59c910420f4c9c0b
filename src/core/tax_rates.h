#pragma once
// Consumption-tax rates by date and the captions of the tax classes.
#include "core/session.h"
#include "store/store.h"
#include "util/date.h"

namespace koeki::core {

struct TaxRate {
    util::Date from;     // in force from this date
    double factor;       // 1.05, 1.08, 1.10
    double rate;         // 0.05, 0.08, 0.10
    double nationalRate; // 0.04, 0.063, 0.078
    double localRatio;   // 1/4, 17/63, 22/78
};

const TaxRate& taxRateFor(util::Date d);

// Sets the session's tax factors for a date.
void rateForDate(Session& session, util::Date d);

// Prepares the tax class captions from the data path head's tax method.
void prepareTaxClassLabels(store::Store& store, Session& session);

} // namespace koeki::core
