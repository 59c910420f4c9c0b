#pragma once
// The fund ledger (資金収支元帳): for a fund line of the receipts-and-payments statement, every voucher
// line of the period that the fund computation counts on it, with month totals, the period total and
// a running balance. The rows are those of the general ledger (LedgerListing), with the fund line's
// SNo as code.
#include "books/general_ledger.h"

namespace koeki::books {

// Fund lines whose SNo lies between the bounds (nullopt: no bound), in SNo order; heading lines
// (FlgA other than 0) only with withHeadings.
std::vector<LedgerListing> fundLedgers(store::Store& store, const core::Session& session, std::optional<int> from,
                                       std::optional<int> to, bool withHeadings = false);
std::optional<LedgerListing> fundLedger(store::Store& store, const core::Session& session, int sno);

// Leaves out heading lines and, by the choice "期間範囲内に取引のない科目", lines without listed rows.
void dropUnprintedFundListings(std::vector<LedgerListing>& listings, const LedgerPrintOptions& options);

reports::Report fundLedgerReport(store::Store& store, const core::Session& session,
                                 const std::vector<LedgerListing>& listings, const LedgerPrintOptions& options);

} // namespace koeki::books
