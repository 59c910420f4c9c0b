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

} // namespace koeki::books
