// report cash-flow | supplementary-schedules: the statements the settlement package adds to the
// balance sheet and the activity (net-asset) statement.
#include "report_registry.h"

#include "compute/breakdown.h"
#include "masters/accounting_standard.h"
#include "statements/cash_flow.h"
#include "statements/notes.h"
#include "statements/settlement_package.h"
#include "statements/supplementary_schedules.h"
#include "util/era.h"
#include "util/errors.h"

#include <iostream>

namespace koeki::cli {

namespace {

constexpr const char* kPeriodOptions = "--unit N [--from D] [--to D] [--adjust 0|1|2] [--unsettled 0|1] [--eliminate]";

const ReportRegistrar cashFlow({"cash-flow", kPeriodOptions,
                                "キャッシュ・フロー計算書（間接法：事業活動・投資活動・財務活動）", {"--eliminate"},
                                [](Context& ctx) {
                                    computeUnit(ctx, /*writes=*/false);
                                    auto flow = statements::cashFlow(ctx.store, ctx.session);
                                    return statements::cashFlowReport(ctx.store, ctx.session, flow);
                                }});

reports::Document supplementarySchedules(Context& ctx) {
    auto period = computeUnit(ctx, /*writes=*/false);
    // Under the 令和6年 standard the discipline figures (for unit 0 with the unit breakdown) are part (3).
    std::optional<reports::Report> discipline;
    if (masters::accountingStandard(ctx.store) == masters::Standard::R6)
        discipline = financialDisciplineFor(ctx, period);
    auto s = statements::supplementarySchedules(ctx.store, ctx.session);
    reports::Document doc;
    doc.jobTitle = "附属明細書";
    doc.parts = statements::supplementarySchedulesReports(ctx.store, ctx.session, s);
    if (discipline) {
        discipline->jobTitle = "附属明細書（財務規律適合性に関する明細）";
        discipline->heading.title = "３．財務規律適合性に関する明細";
        doc.parts.push_back(std::move(*discipline));
    }
    return doc;
}

const ReportRegistrar schedules({"supplementary-schedules",
                                 std::string(kPeriodOptions) + " " + kDisciplineOptions,
                                 "附属明細書（基本財産及び特定資産の明細、引当金の明細、令和6年基準では財務規律適合性に関する明細）",
                                 {"--eliminate"},
                                 {},
                                 supplementarySchedules});

// The figures both standards' notes read: for unit 0 the breakdown (the 内訳表 and the per-unit notes),
// under 令和6年 the activity statement's.
std::optional<statements::ActivityFigures> prepare(Context& ctx, const ComputedPeriod& period) {
    if (masters::accountingStandard(ctx.store) == masters::Standard::R6)
        return activityFiguresFor(ctx, period);
    if (ctx.session.currentUnit == 0) {
        auto result = compute::computeBreakdown(ctx.store, ctx.session, period.from, period.to,
                                                ctx.args.flag("--eliminate"));
        if (!result.ok)
            throw Refusal(result.message);
    }
    return std::nullopt;
}

reports::Document notes(Context& ctx) {
    auto period = computeUnit(ctx, /*writes=*/false);
    auto activity = prepare(ctx, period);
    auto built = statements::buildNotes(ctx.store, ctx.session, activity ? &*activity : nullptr);
    for (const auto& p : built.problems)
        std::cerr << "注意: " << p << "\n";
    return std::move(built.document);
}

const ReportRegistrar notesReport({"notes", kPeriodOptions,
                                   "財務諸表に対する注記（基準の定める順に、計算する注記と記入した注記）", {"--eliminate"},
                                   {}, notes});

statements::EarlierYears earlierYears(Context& ctx) {
    statements::EarlierYears earlier;
    if (auto b = ctx.args.option("--earlier-balance"))
        earlier.publicBalance = statements::parseEarlierAmounts(*b, "--earlier-balance");
    if (auto e = ctx.args.option("--earlier-expenses"))
        earlier.publicExpenses = statements::parseEarlierAmounts(*e, "--earlier-expenses");
    return earlier;
}

reports::Document settlementPackage(Context& ctx) {
    statements::PackageOptions options;
    if (auto d = ctx.args.option("--board-date")) {
        auto date = util::parseTypedDate(*d, true);
        if (!date)
            throw Refusal("--board-date の日付が正しくありません: " + *d);
        options.boardDate = *date;
    }
    options.propertyInventory = !ctx.args.flag("--without-inventory");
    options.earlier = earlierYears(ctx);
    if (auto v = ctx.args.option("--provisions-adjustment"))
        options.adjustments.provisions = statements::parseAdjustmentAmount(*v, "--provisions-adjustment");
    if (auto v = ctx.args.option("--enrichment-fund"))
        options.adjustments.enrichmentFund = statements::parseAdjustmentAmount(*v, "--enrichment-fund");
    if (auto v = ctx.args.option("--deemed-costs"))
        options.adjustments.deemedCosts = statements::parseAdjustmentAmount(*v, "--deemed-costs");
    auto period = computeUnit(ctx, /*writes=*/false);
    if (!options.propertyInventory && masters::accountingStandard(ctx.store) != masters::Standard::R6)
        throw Refusal("財産目録を省略できるのは令和6年基準（注記4.(2) 資産及び負債の状況を記載する場合）だけです。");
    prepare(ctx, period);
    auto pkg = statements::settlementPackage(ctx.store, ctx.session, options);
    // The check before printing: what is missing or does not close is listed; --check stops there.
    if (!pkg.problems.empty()) {
        std::cerr << "決算書一式の点検で " << pkg.problems.size() << " 件の注意があります:\n";
        for (const auto& p : pkg.problems)
            std::cerr << "  " << p << "\n";
    }
    if (ctx.args.flag("--check")) {
        if (!pkg.problems.empty())
            throw Refusal("決算書一式の点検で注意があります。");
        std::cout << "決算書一式の点検: 問題はありません。\n";
        return {}; // nothing to write
    }
    return std::move(pkg.document);
}

const ReportRegistrar package({"settlement-package",
                               std::string(kPeriodOptions) + " [--board-date D] [--without-inventory] [--check] " +
                                   kDisciplineOptions,
                               "決算書一式（表紙、目次、財務諸表、キャッシュ・フロー計算書、注記、附属明細書、財産目録）。"
                               "--check は印刷前の点検だけを行います",
                               {"--eliminate", "--without-inventory", "--check"},
                               {},
                               settlementPackage});

} // namespace

} // namespace koeki::cli
