// report trial-balance …: the same figures and rows the trial balance window prints.
#include "report_registry.h"

#include "books/trial_balance.h"
#include "util/errors.h"

namespace koeki::cli {

namespace {

reports::Report trialBalance(Context& ctx) {
    const std::pair<const char*, books::TrialBalanceView> views[] = {
        {"bs", books::TrialBalanceView::BalanceSheet},
        {"pl-previous", books::TrialBalanceView::NetAssetsPrevious},
        {"funds", books::TrialBalanceView::Funds},
        {"pl-budget", books::TrialBalanceView::NetAssetsBudget}};
    auto viewName = ctx.args.option("--view").value_or("bs");
    std::optional<books::TrialBalanceView> view;
    for (const auto& [name, v] : views)
        if (viewName == name)
            view = v;
    if (!view)
        throw Refusal("--view には bs、pl-previous、funds、pl-budget のいずれかを指定してください。");

    computeUnit(ctx, /*writes=*/false);
    return books::trialBalanceReport(ctx.store, ctx.session, *view, ctx.args.flag("--sub-accounts"),
                                     books::loadTrialBalanceOptions(ctx.store));
}

const ReportRegistrar registrar({"trial-balance",
                                 "--unit N [--from D] [--to D] [--adjust 0|1|2] [--unsettled 0|1] "
                                 "[--view bs|pl-previous|funds|pl-budget] [--sub-accounts]",
                                 "試算表",
                                 {"--sub-accounts"},
                                 trialBalance});

} // namespace

} // namespace koeki::cli
