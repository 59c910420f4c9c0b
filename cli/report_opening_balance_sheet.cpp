// report opening-balance-sheet …: the carried-forward balances as the carry-forward window prints them.
#include "report_registry.h"

#include "util/errors.h"
#include "yearend/opening_balance_sheet.h"

namespace koeki::cli {

namespace {

int sizeOption(const Context& ctx, const std::string& name, int fallback) {
    return numberOption(ctx, name, 0, 999, fallback);
}

reports::Report openingBalanceSheet(Context& ctx) {
    int unit = carryForwardUnit(ctx);
    yearend::OpeningSheetOptions o;
    o.rowHeight = sizeOption(ctx, "--row-height", o.rowHeight);
    o.fontSize = sizeOption(ctx, "--font-size", o.fontSize);
    o.printZeroAccounts = !ctx.args.flag("--no-zero");
    o.printSmallAccounts = !ctx.args.flag("--no-small");
    return yearend::openingBalanceSheetReport(ctx.store, ctx.session, unit, o);
}

const ReportRegistrar registrar({"opening-balance-sheet",
                                 "--unit N [--row-height 16] [--font-size 9] [--no-zero] [--no-small]",
                                 "開始貸借対照表（繰越金設定）",
                                 {"--no-zero", "--no-small"},
                                 openingBalanceSheet});

} // namespace

} // namespace koeki::cli
