#pragma once
// Printed lists of the chart: the accounts, the fund lines, the sub-accounts, and the check table of
// the links between accounts and fund lines.
#include "core/session.h"
#include "reports/report.h"
#include "store/store.h"

namespace koeki::masters {

reports::Report accountListReport(store::Store& store, const core::Session& session);
reports::Report fundLineListReport(store::Store& store, const core::Session& session);
reports::Report subAccountListReport(store::Store& store, const core::Session& session);
// "勘定科目と資金収支科目との連携チェック表" (builds the work table WTBL as well).
reports::Report checkTableReport(store::Store& store, const core::Session& session);

} // namespace koeki::masters
