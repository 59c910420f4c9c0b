// report monthly-totals …: the monthly totals of a unit, as the monthly totals window prints them.
#include "report_registry.h"

#include "compute/monthly_totals.h"
#include "util/errors.h"

namespace koeki::cli {

namespace {

reports::Report monthlyTotals(Context& ctx) {
    auto modeText = ctx.args.option("--mode").value_or("movement");
    if (modeText != "movement" && modeText != "cumulative")
        throw Refusal("--mode には movement か cumulative を指定してください。");
    const std::pair<const char*, compute::MonthlyTable> views[] = {{"bs", compute::MonthlyTable::BalanceSheet},
                                                                   {"pl", compute::MonthlyTable::NetAssets},
                                                                   {"funds", compute::MonthlyTable::Funds}};
    auto viewName = ctx.args.option("--view").value_or("bs");
    std::optional<compute::MonthlyTable> view;
    for (const auto& [name, v] : views)
        if (viewName == name)
            view = v;
    if (!view)
        throw Refusal("--view には bs、pl、funds のいずれかを指定してください。");
    if (ctx.args.option("--from"))
        throw Refusal("月別集計の開始日は会計期首です（--from は指定できません）。");

    computeUnit(ctx, /*writes=*/false);
    auto mode = modeText == "cumulative" ? compute::MonthlyMode::Cumulative : compute::MonthlyMode::Movement;
    auto result = compute::computeMonthlyTotals(ctx.store, ctx.session, mode);
    if (!result.ok)
        throw Refusal(result.message);
    return compute::monthlyTotalsReport(ctx.store, ctx.session, *view, mode, !ctx.args.flag("--hide-zero"));
}

const ReportRegistrar registrar({"monthly-totals",
                                 "--unit N [--to D] [--adjust 0|1] [--unsettled 0|1] [--eliminate] "
                                 "--mode movement|cumulative [--view bs|pl|funds] [--hide-zero]",
                                 "月別集計",
                                 {"--hide-zero", "--eliminate"},
                                 monthlyTotals});

} // namespace

} // namespace koeki::cli
