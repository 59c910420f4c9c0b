#pragma once
// The fund receipts-and-payments figures: every voucher line counted on the fund lines its accounts
// link to, the opening fund balance, and the totals of the statement.
#include "compute/calc_accounts.h"

#include <array>
#include <map>
#include <unordered_map>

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

// Which fund lines a voucher line is counted on. One rule serves the fund computation and the fund
// ledger, so a fund line's ledger always adds up to its figures in the statement.
struct FundPosting {
    std::size_t line = 0;         // index into the fund lines the links were made from
    bool debitColumn = true;      // the line's debit amount into 借方, else its credit amount into 貸方
    bool addToOpening = true;     // before the period: added to 前残高 (else subtracted)
    bool descriptionsApart = false; // both sides linked: the two descriptions are listed apart
};
struct FundAccountFlags {
    std::optional<int> a, b, c, g, h;
    util::Money broughtForward;
};
class FundLinks {
public:
    FundLinks(store::Store& store, const std::vector<WorkFundLine>& lines);
    // The postings of one voucher line (none, one or two), written into `out`; returns their count.
    int attribute(const std::string& debitCode, const std::string& creditCode, util::Money debit, util::Money credit,
                  std::array<FundPosting, 2>& out) const;
    // The same for lines added up, whose amounts differed line by line or not.
    int attribute(const std::string& debitCode, const std::string& creditCode, bool unequal,
                  std::array<FundPosting, 2>& out) const;
    std::optional<std::size_t> find(int side, const std::string& code) const;
    const std::unordered_map<std::string, FundAccountFlags>& accounts() const { return accounts_; }

private:
    std::map<std::pair<int, std::string>, std::size_t> bySide_;
    std::map<int, std::size_t> byLink_;
    std::unordered_map<std::string, FundAccountFlags> accounts_;
};

// The fund computation over the lines of the current unit, on the working copies the account
// computation prepared.
void calcFunds(store::Store& store, const core::Session& session, const Period& period);

// The same in parts, for one pass over the lines shared with the account computation.
class FundComputation {
public:
    FundComputation(store::Store& store, const Period& period);
    ~FundComputation();
    void addLine(const core::UnitLine& line);
    void addGroup(const LineGroup& lines);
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
