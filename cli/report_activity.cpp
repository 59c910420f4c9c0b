// report activity-statement | net-asset-sources | activity-breakdown | expenses-by-nature |
// restricted-assets | asset-liability-note | financial-discipline: the
// 令和6年 standard's activity statement and its notes, for one unit or for unit 0 (with the unit
// breakdown for the per-unit columns).
#include "report_registry.h"

#include "compute/breakdown.h"
#include "statements/activity_statement.h"
#include "statements/asset_liability_note.h"
#include "statements/financial_discipline.h"
#include "statements/restricted_assets.h"
#include "util/errors.h"

namespace koeki::cli {

statements::ActivityFigures activityFiguresFor(Context& ctx, const ComputedPeriod& period) {
    if (ctx.session.currentUnit == 0) {
        auto result = compute::computeBreakdown(ctx.store, ctx.session, period.from, period.to,
                                                ctx.args.flag("--eliminate"));
        if (!result.ok)
            throw Refusal(result.message);
    }
    return statements::loadActivityFigures(ctx.store, ctx.session);
}

namespace {

statements::ActivityFigures figures(Context& ctx) {
    return activityFiguresFor(ctx, computeUnit(ctx, /*writes=*/false));
}

constexpr const char* kOptions = "--unit N [--from D] [--to D] [--adjust 0|1|2] [--unsettled 0|1] [--eliminate]";

const ReportRegistrar activity({"activity-statement", kOptions, "活動計算書（令和6年基準、前年度対比）",
                                {"--eliminate"}, [](Context& ctx) {
                                    auto f = figures(ctx);
                                    return statements::activityStatementReport(ctx.store, ctx.session, f);
                                }});
const ReportRegistrar sources({"net-asset-sources", kOptions, "注記：財源区分別内訳（一般純資産・指定純資産）",
                               {"--eliminate"}, [](Context& ctx) {
                                   auto f = figures(ctx);
                                   return statements::netAssetSourcesReport(ctx.store, ctx.session, f);
                               }});
const ReportRegistrar breakdown({"activity-breakdown", kOptions, "注記：会計区分及び事業区分別内訳",
                                 {"--eliminate"}, [](Context& ctx) {
                                     auto f = figures(ctx);
                                     return statements::activityBreakdownReport(ctx.store, ctx.session, f);
                                 }});
const ReportRegistrar nature({"expenses-by-nature", kOptions, "注記：事業費・管理費の形態別区分", {"--eliminate"},
                              [](Context& ctx) {
                                  auto f = figures(ctx);
                                  return statements::expensesByNatureReport(ctx.store, ctx.session, f);
                              }});

const ReportRegistrar restricted({"restricted-assets", kOptions, "注記：使途拘束資産の内訳と増減（基本財産・特定資産）",
                                  {"--eliminate"}, [](Context& ctx) {
                                      computeUnit(ctx, /*writes=*/false);
                                      return statements::restrictedAssetsReport(ctx.store, ctx.session);
                                  }});

// The balance sheet's figures need no unit breakdown.
const ReportRegistrar assetsLiabilities({"asset-liability-note",
                                         "--unit N [--from D] [--to D] [--adjust 0|1|2] [--unsettled 0|1]",
                                         "注記：資産及び負債の状況（財産目録の科目、場所・物量等、使用目的等、金額）",
                                         {}, [](Context& ctx) {
                                             computeUnit(ctx, /*writes=*/false);
                                             auto note = statements::assetLiabilityNote(ctx.store, ctx.session);
                                             return statements::assetLiabilityNoteReport(ctx.store, ctx.session, note);
                                         }});

} // namespace

reports::Report financialDisciplineFor(Context& ctx) {
    return financialDisciplineFor(ctx, computeUnit(ctx, /*writes=*/false));
}

reports::Report financialDisciplineFor(Context& ctx, const ComputedPeriod& period) {
    statements::EarlierYears earlier;
    if (auto b = ctx.args.option("--earlier-balance"))
        earlier.publicBalance = statements::parseEarlierAmounts(*b, "--earlier-balance");
    if (auto e = ctx.args.option("--earlier-expenses"))
        earlier.publicExpenses = statements::parseEarlierAmounts(*e, "--earlier-expenses");
    statements::RatioAdjustments adjust;
    if (auto v = ctx.args.option("--provisions-adjustment"))
        adjust.provisions = statements::parseAdjustmentAmount(*v, "--provisions-adjustment");
    if (auto v = ctx.args.option("--enrichment-fund"))
        adjust.enrichmentFund = statements::parseAdjustmentAmount(*v, "--enrichment-fund");
    if (auto v = ctx.args.option("--deemed-costs"))
        adjust.deemedCosts = statements::parseAdjustmentAmount(*v, "--deemed-costs");
    auto f = activityFiguresFor(ctx, period);
    earlier = statements::earlierYearsFromRegistry(ctx.store, ctx.session, earlier);
    auto d = statements::financialDiscipline(ctx.store, f, earlier, adjust);
    return statements::financialDisciplineReport(ctx.store, ctx.session, d);
}

namespace {

const ReportRegistrar disciplineReport(
    {"financial-discipline",
     std::string(kOptions) + " [--earlier-balance A2,A3,A4] [--earlier-expenses E2,E3,E4]"
                               " [--provisions-adjustment N] [--enrichment-fund N] [--deemed-costs N]",
     "財務規律の数値（公益目的事業比率、中期的収支均衡、使途不特定財産額）。2～4 年前の公益目的事業の収支差額と"
     "公益目的事業費は登録済みの過年度データパスの前年実績から、または入力。公益目的事業比率の調整額（引当金、"
     "公益充実資金、みなし費用）は入力",
     {"--eliminate"},
     [](Context& ctx) { return financialDisciplineFor(ctx); }});

} // namespace

} // namespace koeki::cli
