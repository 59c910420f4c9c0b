// report balance-sheet | net-assets | net-assets-budget | funds-statement | property-inventory: the
// statements the 決算書 screen prints, from the same figures and print options.
#include "report_registry.h"

#include "statements/financial_statements.h"
#include "statements/property_inventory.h"
#include "util/errors.h"

namespace koeki::cli {

namespace {

reports::Report statement(Context& ctx, statements::Statement which, statements::FundLayout layout) {
    computeUnit(ctx, /*writes=*/false);
    std::string footnotes;
    if (which == statements::Statement::BalanceSheet)
        footnotes = statements::loadFootnotes(ctx.session, ctx.session.currentUnit);
    return statements::statementReport(ctx.store, ctx.session, which, layout,
                                       statements::loadStatementOptions(ctx.store), footnotes);
}

reports::Report fundsStatement(Context& ctx) {
    std::string text = ctx.args.option("--layout").value_or("1");
    if (text.size() != 1 || text[0] < '1' || text[0] > '5')
        throw Refusal("--layout には 1 から 5 のいずれかを指定してください。");
    return statement(ctx, statements::Statement::Funds, static_cast<statements::FundLayout>(text[0] - '0'));
}

reports::Report propertyInventory(Context& ctx) {
    // Opening the inventory refreshes its balances in the data path (derived figures, so a view-only
    // login may print it as well).
    computeUnit(ctx, /*writes=*/false);
    statements::refreshPropertyInventory(ctx.store);
    statements::PropertyPrintOptions o;
    o.printNotes = !ctx.args.flag("--without-notes");
    o.printZeroWithNote = o.printNotes && !ctx.args.flag("--without-zero-notes");
    return statements::propertyInventoryReport(ctx.store, ctx.session, o);
}

constexpr const char* kPeriodOptions = "--unit N [--from D] [--to D] [--adjust 0|1|2] [--unsettled 0|1]";

const ReportRegistrar
    balanceSheet({"balance-sheet", kPeriodOptions, "貸借対照表（決算書、脚注つき）", {}, [](Context& ctx) {
                      return statement(ctx, statements::Statement::BalanceSheet, statements::FundLayout::A);
                  }});
const ReportRegistrar
    netAssets({"net-assets", kPeriodOptions, "正味財産増減計算書（前年度対比）", {}, [](Context& ctx) {
                   return statement(ctx, statements::Statement::NetAssets, statements::FundLayout::A);
               }});
const ReportRegistrar
    netAssetsBudget({"net-assets-budget", kPeriodOptions, "正味財産増減計算書（予算対比）", {}, [](Context& ctx) {
                         return statement(ctx, statements::Statement::NetAssetsBudget, statements::FundLayout::A);
                     }});
const ReportRegistrar funds({"funds-statement",
                             std::string(kPeriodOptions) + " [--layout 1|2|3|4|5]",
                             "収支計算書（1 予算対比、2 当初予算と科目注記、3 科目注記、4 摘要別集計、5 補正額の列）",
                             {},
                             fundsStatement});
const ReportRegistrar inventory({"property-inventory",
                                 std::string(kPeriodOptions) + " [--without-notes] [--without-zero-notes]",
                                 "財産目録",
                                 {"--without-notes", "--without-zero-notes"},
                                 propertyInventory});

} // namespace

} // namespace koeki::cli
