#include "books/ledger_common.h"

#include "util/era.h"

namespace koeki::books {

using store::Db;
using store::Store;

reports::Report ledgerReportFrame(Store& store, const core::Session& session, const std::string& title,
                                  const LedgerPrintOptions& o) {
    reports::Report r;
    r.jobTitle = title;
    r.heading.title = title;
    auto w = store.queryOne("SELECT * FROM " + Store::qualified(Db::WWW, "head") + " LIMIT 1");
    if (w) {
        auto from = util::Date::fromInt(static_cast<int>(w->getInt("自期日")));
        auto to = util::Date::fromInt(static_cast<int>(w->getInt("至期日")));
        r.heading.periodFrom =
            util::periodDateText(session.yearDisplayMode, 1, from) + " " + util::periodDateText(session.yearDisplayMode, 2, to);
        r.heading.corporation = w->getText("法人名");
        r.heading.unitName = w->getText("施設名");
    }
    r.heading.corporationLabel = session.corporationLabel;
    r.heading.unitLabel = session.unitLabel;
    r.pageNumbers = o.pageNumbers;
    r.duplexGroups = o.duplex && !o.noPageBreak;
    r.rowHeight = 13;
    r.nameFont = 7.5;
    r.amountFont = 8;
    return r;
}

void ListingRunner::start(const std::string& title) {
    out_.rows.clear();
    LedgerRow r;
    r.kind = LedgerRowKind::Opening;
    r.description1 = title;
    r.balance = out_.opening;
    out_.rows.push_back(std::move(r));
    running_ = out_.opening;
}

void ListingRunner::settle(util::Date date) {
    if (!pending_)
        return;
    out_.rows[*pending_].showBalance = out_.rows[*pending_].date != date;
    pending_.reset();
}

void ListingRunner::post(LedgerRow r) {
    if (lastDate_.isValid() && lastDate_.year() * 100 + lastDate_.month() != r.date.year() * 100 + r.date.month())
        monthTotal();
    r.sno = static_cast<int>(out_.rows.size());
    r.showDate = r.date != lastDate_;
    running_ += out_.side == 0 ? r.debit - r.credit : r.credit - r.debit;
    r.balance = running_;
    monthDebit_ += r.debit;
    monthCredit_ += r.credit;
    out_.debitTotal += r.debit;
    out_.creditTotal += r.credit;
    ++out_.lineCount;
    lastDate_ = r.date;
    pending_ = out_.rows.size();
    out_.rows.push_back(std::move(r));
}

void ListingRunner::finish() {
    pending_.reset();
    if (out_.lineCount > 0)
        monthTotal();
    LedgerRow t;
    t.kind = LedgerRowKind::Total;
    t.sno = static_cast<int>(out_.rows.size());
    t.description1 = kTotalTitle;
    t.debit = out_.debitTotal;
    t.credit = out_.creditTotal;
    t.balance = running_;
    out_.rows.push_back(std::move(t));
    out_.closing = running_;
}

void ListingRunner::monthTotal() {
    LedgerRow m;
    m.kind = LedgerRowKind::MonthTotal;
    m.sno = static_cast<int>(out_.rows.size());
    m.description1 = monthTotalTitle(lastDate_.month());
    m.debit = monthDebit_;
    m.credit = monthCredit_;
    m.balance = running_;
    out_.rows.push_back(std::move(m));
    monthDebit_ = monthCredit_ = 0;
}

} // namespace koeki::books
