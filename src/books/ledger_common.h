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

// Heading (period, corporation, unit), page numbers and page-break choices of a printed ledger.
reports::Report ledgerReportFrame(store::Store& store, const core::Session& session, const std::string& title,
                                  const LedgerPrintOptions& options);

} // namespace koeki::books
