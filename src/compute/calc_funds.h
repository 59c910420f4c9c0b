#pragma once
// The fund receipts-and-payments figures: every voucher line counted on the fund lines its accounts
// link to, the opening fund balance, and the totals of the statement.
#include "compute/calc_accounts.h"

namespace koeki::compute {

// The sixteen amount columns of a fund line, in order (the account columns without the two
// previous-year ones).
enum FundColumn {
    fInitialBudget,
    fSupplement1,
    fSupplement2,
    fSupplement3,
    fSupplement4,
    fSupplement5,
    fBudget,
    fPreviousBudget,
    fBudgetChange,
    fBroughtForward,
    fOpening,
    fDebit,
    fCredit,
    fMovement,
    fClosing,
    fDifference,
    kFundColumns
};

struct WorkFundLine {
    int sno = 0;
    std::string code, name;
    std::optional<int> a, b, c, e, h;
    TotalRow row;
    std::optional<double> ratio;
};

std::vector<WorkFundLine> loadWorkFundLines(store::Store& store);

// The fund computation over the lines of the current unit, on the working copies the account
// computation prepared.
void calcFunds(store::Store& store, const core::Session& session, const Period& period);

// The same in parts, for one pass over the lines shared with the account computation.
class FundComputation {
public:
    FundComputation(store::Store& store, const Period& period);
    ~FundComputation();
    void addLine(const core::UnitLine& line);
    void finish();
    void save();
    const std::vector<WorkFundLine>& lines() const; // the figures after finish()

private:
    struct State;
    std::unique_ptr<State> s_;
};
void cleanUpFunds(store::Store& store);

// The totalling passes of the fund statement, exposed for their own tests.
void totalFundLines(std::vector<WorkFundLine>& lines);

} // namespace koeki::compute
