#pragma once
// The note on restricted assets (使途拘束資産の内訳と増減): the accounts of the balance-sheet groups
// that hold the mirrored accounts (role 11: 基本財産, 特定資産), each with its opening, increase,
// decrease and closing, and the closing parts funded by the designated and the general net assets
// (sub-accounts 921/922 and 923/924). The same figures make the 附属明細書's 基本財産及び特定資産の明細.
#include "core/session.h"
#include "reports/report.h"
#include "store/store.h"

#include <cstdint>
#include <string>
#include <vector>

namespace koeki::statements {

struct RestrictedLine {
    std::string code, name;
    std::int64_t opening = 0, increase = 0, decrease = 0, closing = 0, designated = 0, general = 0;
    void add(const RestrictedLine& o);
};

// One group of the balance sheet (基本財産, 特定資産) with the accounts in use; its total is what
// the balance sheet's group total (the level-2 row closing the group) prints.
struct RestrictedGroup {
    std::string heading;
    std::string totalCode; // the balance sheet's total row of the group
    std::vector<RestrictedLine> lines;
    RestrictedLine sum;
    std::int64_t balanceSheetTotal = 0; // that row's closing balance
};

// From the work tables of the last computation run.
std::vector<RestrictedGroup> restrictedAssets(store::Store& store);

reports::Report restrictedAssetsReport(store::Store& store, const core::Session& session);

} // namespace koeki::statements
