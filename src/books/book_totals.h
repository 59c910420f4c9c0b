#pragma once
// The computed figures seen from other angles: totals by sub-account (補助科目集計), one account's
// totals by description with the voucher lines behind each description (摘要名集計), and the check of
// the activity-statement accounts against the fund lines (P/LとC/Fの点検). All read what the last
// computation run left in the work tables.
#include "core/session.h"
#include "reports/report.h"
#include "store/store.h"
#include "util/date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace koeki::books {

inline constexpr const char* kAllAccountsEntry = "　　　（　す　べ　て　表　示　）　　　　";

struct SubAccountTotal {
    std::string code, accountName, subCode, subName;
    std::int64_t opening = 0, debit = 0, credit = 0, closing = 0;
};
// The accounts that have sub-accounts, in code order (code, name).
std::vector<std::pair<std::string, std::string>> accountsWithSubAccounts(store::Store& store);
// The sub-accounts of one account, or of all (code empty or "00000"), in code order.
std::vector<SubAccountTotal> subAccountTotals(store::Store& store, const std::string& code);
reports::Report subAccountTotalsReport(store::Store& store, const core::Session& session, const std::string& code);

// An account of the computed unit (work kamoku): its name and level; nullopt when the code is not there.
struct ComputedAccount {
    std::string name;
    std::optional<int> level;
};
std::optional<ComputedAccount> computedAccount(store::Store& store, const std::string& code);

inline constexpr const char* kCarriedBalanceTitle = "（前期繰越）";

struct DescriptionTotal {
    std::string description;
    int count = 0;
    std::int64_t opening = 0, debit = 0, credit = 0, closing = 0;
    bool carried = false; // the balance brought forward, not a description of any voucher line
};
// WTBL7 rows of one account, by description. The account's opening balance that no voucher line
// explains (the carried-forward balance) leads as its own row, so that the sums of 前残高 and
// 残高合計 are the account's balances and not only the lines' movements.
std::vector<DescriptionTotal> descriptionTotals(store::Store& store, const std::string& code);
reports::Report descriptionTotalsReport(store::Store& store, const core::Session& session, const std::string& code);

// One row of the description details (WTBL): a line of the account from the fiscal start to 至期日.
struct DescriptionDetail {
    int sno = 0, voucher = 0, lineNo = 0;
    std::string group, description, counterAccount;
    util::Date date;
    std::int64_t broughtForward = 0, debit = 0, credit = 0;
};
// Recreates WTBL for the account and returns its rows.
std::vector<DescriptionDetail> buildDescriptionDetails(store::Store& store, const std::string& code);
// "仕訳明細印刷": the WTBL rows of one description group.
reports::Report descriptionDetailReport(store::Store& store, const core::Session& session,
                                        const std::string& group);

struct PlCfCheckRow {
    int code = 0;
    std::string name;
    int level = 0;
    std::int64_t plDebit = 0, cfDebit = 0, debitDifference = 0, plCredit = 0, cfCredit = 0, creditDifference = 0;
};
// Recreates WK05 and returns its rows in code order.
std::vector<PlCfCheckRow> buildPlCfCheck(store::Store& store);
reports::Report plCfCheckReport(store::Store& store, const core::Session& session);

} // namespace koeki::books
