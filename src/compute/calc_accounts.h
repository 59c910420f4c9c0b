#pragma once
// The figures of every account of the current unit for a period (opening balance, period debit
// and credit, closing balance, budget and previous-year differences, ratios, heading totals, the
// net-asset links between the activity statement and the balance sheet, sub-account balances and
// the breakdown by description), and the year roll-over of those figures.
#include "compute/line_groups.h"
#include "compute/period.h"
#include "compute/totals.h"
#include "core/session.h"
#include "core/working_copy.h"

#include <memory>
#include "store/store.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace koeki::compute {

inline constexpr const char* kMsgBadSubAccountCode =
    "補助科目コードに不正がありましたので、この処理を終了して伝票入力画面に入って\"伝票点検\"で確認してください。";

// The eighteen amount columns of an account row, in order.
enum AccountColumn {
    kInitialBudget,
    kSupplement1,
    kSupplement2,
    kSupplement3,
    kSupplement4,
    kSupplement5,
    kBudget,
    kPreviousBudget,
    kBudgetChange,
    kBroughtForward,
    kOpening,
    kDebit,
    kCredit,
    kMovement,
    kClosing,
    kDifference,
    kPreviousActual,
    kPreviousDifference,
    kAccountColumns
};
extern const std::array<const char*, kAccountColumns> kAccountColumnNames;

struct WorkAccount {
    std::string code, name;
    std::optional<int> a, b, c, e, g, h;        // FlgA, FlgB, FlgC, FlgE, FlgG, FlgH
    TotalRow row;                               // level/nature texts and the eighteen columns
    std::optional<double> ratio, previousRatio; // 比, 実績比
    int role() const { return g.value_or(0); }
    std::string natureText() const { return c ? std::to_string(*c) : ""; }
};

// The work account table in code order, and written back.
std::vector<WorkAccount> loadWorkAccounts(store::Store& store);
void saveWorkAccounts(store::Store& store, const std::vector<WorkAccount>& accounts);

struct RunResult {
    bool ok = true;
    std::string message; // shown when not empty
};

// The account computation over the lines of the current unit (for a unit other than 0 its
// working copy of the accounts is loaded first).
RunResult calcAccounts(store::Store& store, const core::Session& session, const Period& period);

// The same in parts, so one pass over the lines can feed the fund computation as well.
class AccountComputation {
public:
    AccountComputation(store::Store& store, const Period& period); // reads the work tables, opening pass
    ~AccountComputation();
    bool addLine(const core::UnitLine& line); // false once a line stops the run
    bool addGroup(const LineGroup& lines);    // the same for lines added up (line_groups.h)
    void finish();                            // balances, totals, links, ratios
    void save();                              // writes the work tables and WTBL7
    const RunResult& result() const;
    const std::vector<WorkAccount>& accounts() const; // the figures after finish()

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The description group of WTBL7: "交通費／東京" and "交通費" are one group; an empty text is "その他".
std::string descriptionGroup(const std::string& tekiyou);

// Loads the unit's working copy of the accounts (not for unit 0) and recreates WTBL7.
void prepareAccountComputation(store::Store& store, const core::Session& session);
// After the fund and property computations: empty amounts become 0; headings stay empty.
void cleanUpAccounts(store::Store& store);

// The closed year's figures become the next year's starting point in the work tables.
void rollOverAccounts(store::Store& store);
// Vouchers up to the last day of the closed year go; the rest are numbered again.
void purgeAndRenumber(store::Store& store, core::Session& session, util::Date lastDay);

// The totalling passes of the account figures, exposed for their own tests.
void totalActivityRows(std::vector<WorkAccount>& accounts);
void totalBalanceSheetRows(std::vector<WorkAccount>& accounts);
void setNetAssetRows(std::vector<WorkAccount>& accounts);
void transferIntoBalanceSheet(std::vector<WorkAccount>& accounts);
void setRatios(std::vector<WorkAccount>& accounts);

} // namespace koeki::compute
