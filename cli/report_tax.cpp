// report consumption-tax / consumption-tax-simplified: the consumption-tax computations of a unit.
#include "report_registry.h"

#include "tax/general_method.h"
#include "tax/simplified_method.h"
#include "util/errors.h"

namespace koeki::cli {

namespace {

template <class T>
T pick(const Context& ctx, const std::string& option, const std::vector<std::pair<std::string, T>>& names,
       const std::string& message) {
    std::string given = ctx.args.option(option).value_or(names.front().first);
    for (const auto& [name, value] : names)
        if (given == name)
            return value;
    throw Refusal(message);
}

reports::Report consumptionTax(Context& ctx) {
    auto method = pick<tax::DeductionMethod>(ctx, "--method",
                                             {{"A", tax::DeductionMethod::Proportional},
                                              {"B", tax::DeductionMethod::ItemBased}},
                                             "--method には A（一括比例配分方式）か B（個別対応方式）を指定してください。");
    enum class Page { Figures, Income, Expense, Lines, TaxList };
    auto page = pick<Page>(ctx, "--page",
                           {{"computation", Page::Figures},
                            {"income", Page::Income},
                            {"expense", Page::Expense},
                            {"lines", Page::Lines},
                            {"tax-list", Page::TaxList}},
                           "--page には computation、income、expense、lines、tax-list のいずれかを指定してください。");
    auto [from, to] = computeUnit(ctx, /*writes=*/false);
    auto a = tax::runGeneral(ctx.store, ctx.session, from, to);
    auto heading = [&](const char* title) { return tax::taxReportHeading(ctx.store, ctx.session, title, from, to); };
    switch (page) {
    case Page::Figures:
        return tax::generalFiguresReport(a, tax::computeGeneral(a, method), heading("消費税本則計算"));
    case Page::Income:
        return tax::generalPageReport(a, tax::GeneralPage::Income, heading("消費税計算"));
    case Page::Expense:
        return tax::generalPageReport(a, tax::GeneralPage::Expense, heading("消費税計算"));
    case Page::Lines:
        return tax::generalPageReport(a, tax::GeneralPage::Lines, heading("仕訳明細書（１）"));
    case Page::TaxList:
        break;
    }
    return tax::generalPageReport(a, tax::GeneralPage::TaxList, heading("仕訳明細書（２）"));
}

reports::Report consumptionTaxSimplified(Context& ctx) {
    enum class View { Figures, Accounts, Lines };
    auto view = pick<View>(ctx, "--view",
                           {{"figures", View::Figures}, {"accounts", View::Accounts}, {"lines", View::Lines}},
                           "--view には figures、accounts、lines のいずれかを指定してください。");
    auto [from, to] = computeUnit(ctx, /*writes=*/false);
    auto a = tax::runSimplified(ctx.store, ctx.session, from, to);
    if (view == View::Lines)
        return tax::simplifiedListReport(a, tax::taxReportHeading(ctx.store, ctx.session, "簡易消費税計算（２）", from, to));
    auto c = tax::computeSimplified(a, ctx.args.flag("--two-tenths"));
    auto heading = tax::taxReportHeading(ctx.store, ctx.session, "簡易消費税計算（１）", from, to);
    if (view == View::Accounts)
        return tax::simplifiedSummaryReport(a, c, heading);
    return tax::simplifiedFiguresReport(a, c, heading);
}

const ReportRegistrar general({"consumption-tax",
                               "--unit N [--from D] [--to D] [--eliminate] [--method A|B] "
                               "[--page computation|income|expense|lines|tax-list]",
                               "消費税本則計算（特定収入の調整を含む）",
                               {"--eliminate"},
                               consumptionTax});

const ReportRegistrar simplified({"consumption-tax-simplified",
                                  "--unit N [--from D] [--to D] [--eliminate] [--two-tenths] "
                                  "[--view figures|accounts|lines]",
                                  "簡易消費税計算（事業区分別の集計・2割特例）",
                                  {"--eliminate", "--two-tenths"},
                                  consumptionTaxSimplified});

} // namespace

} // namespace koeki::cli
