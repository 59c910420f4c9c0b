#pragma once
// Pushing the shared chart into every unit's own rows (Mkamoku, Mkamoku2, Mhojokamoku), and the
// units' own sub-account names.
#include "core/session.h"
#include "store/store.h"

#include <functional>
#include <string>
#include <vector>

namespace koeki::masters {

// Units 0 … 20 that have a name: these own per-unit rows.
std::vector<int> namedUnits(store::Store& store);

// Called with (units done, units in all) while the chart is pushed to the units.
using Progress = std::function<void(int, int)>;

// When the chart window closes on a data path: every named unit gets a row per account, fund line
// and sub-account with the chart's names and flags (its figures untouched); rows that left the
// chart go; sub-accounts of accounts without sub-accounts go. With perUnitNames a unit's own
// sub-account name below "900" is kept, except under the mirrored accounts (role 11). One
// transaction; afterwards the working copy is reloaded.
void propagateChart(store::Store& store, const core::Session& session, bool perUnitNames,
                    const Progress& progress = {});

// Before the per-unit names window opens: every named unit gets a row for every sub-account, and
// empty names are filled from the common ones.
void prepareUnitSubAccountNames(store::Store& store);

struct UnitSubAccountName {
    std::string code;
    std::string name;
};
std::vector<UnitSubAccountName> unitSubAccountNames(store::Store& store, int unit, const std::string& accountCode);
void setUnitSubAccountName(store::Store& store, int unit, const std::string& accountCode, const std::string& code,
                           const std::string& name);

} // namespace koeki::masters
