#pragma once
// What the general ledger and the fund ledger share: the work voucher line as they read it, the
// period and voucher choices that decide which lines are listed, the row titles, and the frame of
// the printed ledger.
#include "books/general_ledger.h"

namespace koeki::books {

inline constexpr const char* kOpeningTitle = "繰り越し";
inline constexpr const char* kTotalTitle = "　　　　合　　　計";

struct WorkLine {
    int voucher = 0, lineNo = 0;
    util::Date date;
    std::string debitCode, creditCode, debitSub, creditSub, description1, description2, tax;
    std::int64_t debit = 0, credit = 0;
    bool adjusting = false, unsettled = false;
};

struct LedgerPeriod {
    util::Date fiscalStart, from, to;
    int adjustmentChoice = 0, unsettledChoice = 0;
};
LedgerPeriod ledgerPeriod(store::Store& store, const core::Session& session);
// A line of the period that the voucher choices of the period dialog do not exclude.
bool isListed(const LedgerPeriod& period, const WorkLine& line);
// Columns: SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, tekiyou1, tekiyou2,
// LflgS, RflgS, FlgU, FlgV.
WorkLine readWorkLine(const store::Statement& st);
std::string monthTotalTitle(int month);

// The running part of one listing, the same for accounts and fund lines: the carry-forward row, the
// running balance shown once per date, the month totals and the period total.
class ListingRunner {
public:
    explicit ListingRunner(LedgerListing& out) : out_(out) {}

    // Starts the listing afresh with its carry-forward row.
    void start(const std::string& title);
    // Every line of the query passes here, listed or not: the balance of a date is shown on the
    // query's last line of that date.
    void settle(util::Date date);
    // A listed line: its amounts are set; its number, date display and balance are filled in here.
    void post(LedgerRow row);
    void finish();

    LedgerListing& listing() { return out_; }

private:
    void monthTotal();

    LedgerListing& out_;
    std::int64_t running_ = 0, monthDebit_ = 0, monthCredit_ = 0;
    util::Date lastDate_;
    std::optional<std::size_t> pending_;
};

// Heading (period, corporation, unit), page numbers and page-break choices of a printed ledger.
reports::Report ledgerReportFrame(store::Store& store, const core::Session& session, const std::string& title,
                                  const LedgerPrintOptions& options);

} // namespace koeki::books
