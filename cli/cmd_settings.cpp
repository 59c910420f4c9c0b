// settings, unit-settings: what the fiscal-header and unit windows edit, without a window.
#include "cli.h"

#include "core/startup.h"
#include "masters/accounting_standard.h"
#include "masters/chart_propagation.h"
#include "masters/fiscal_header.h"
#include "masters/units.h"
#include "util/errors.h"

#include <iostream>

namespace koeki::cli {

namespace {

int pick(const Context& ctx, const std::string& name, std::initializer_list<const char*> values, int current) {
    auto v = ctx.args.option(name);
    if (!v)
        return current;
    int i = 0;
    std::string list;
    for (const char* c : values) {
        if (*v == c)
            return i;
        list += (list.empty() ? "" : "、") + std::string(c);
        ++i;
    }
    throw Refusal(name + " には " + list + " のいずれかを指定してください: " + *v);
}

const char* const kSealOptions[] = {"--seal1", "--seal2", "--seal3", "--seal4", "--seal5"};

} // namespace

int cmdSettings(Context& ctx) {
    bool changes = ctx.args.option("--name").has_value();
    for (const char* o : {"--seal1", "--seal2", "--seal3", "--seal4", "--seal5", "--tax", "--standard", "--year-display"})
        changes = changes || ctx.args.option(o).has_value();
    openAndLogin(ctx, changes);
    if (auto name = ctx.args.option("--name"))
        if (!core::registerCorporationName(ctx.store, ctx.session, *name))
            throw Refusal("--name に法人名を指定してください。");
    openDataPath(ctx);
    auto h = masters::loadFiscalHeader(ctx.store);
    for (int i = 0; i < 5; ++i)
        if (auto seal = ctx.args.option(kSealOptions[i]))
            h.seals[static_cast<std::size_t>(i)] = *seal;
    h.taxMethod = pick(ctx, "--tax", {"general", "simplified", "none"}, h.taxMethod);
    h.standard = pick(ctx, "--standard", {"auto", "h20", "r6"}, h.standard);
    h.yearDisplay = pick(ctx, "--year-display", {"wareki", "seireki"}, h.yearDisplay);
    if (changes)
        masters::saveFiscalHeader(ctx.store, ctx.session, h);

    std::cout << "法人名: " << ctx.session.corporationName << "\n";
    for (int i = 0; i < 5; ++i)
        std::cout << "印欄" << i + 1 << ": " << h.seals[static_cast<std::size_t>(i)] << "\n";
    std::cout << "消費税: " << (h.taxMethod == 0 ? "本則計算" : h.taxMethod == 1 ? "簡易計算" : "しない") << "\n";
    std::cout << "会計基準: " << masters::standardName(masters::accountingStandard(ctx.store))
              << (h.standard == 0 ? "（会計期首による）" : "") << "\n";
    std::cout << "年の表示: " << (h.yearDisplay == 0 ? "和暦表示" : "西暦表示") << "\n";
    return 0;
}

int cmdUnitSettings(Context& ctx) {
    const int unit = numberOption(ctx, "--unit", 1, core::kHighestUnit);
    openAndLogin(ctx, /*writes=*/true);
    openDataPath(ctx);
    masters::Unit u;
    for (const auto& known : masters::openUnitRegistration(ctx.store))
        if (known.code == unit)
            u = known;
    u.code = unit;
    if (auto name = ctx.args.option("--name"))
        u.name = *name;
    if (u.name.empty())
        throw Refusal("会計 " + std::to_string(unit) + " は登録されていません。--name で名称を指定してください。");
    if (auto f1 = ctx.args.option("--f1"))
        u.kind = numberText("--f1", *f1, 0, 3);
    std::string activity;
    if (auto a = ctx.args.option("--activity")) {
        activity = *a == "none" ? "" : *a;
        if (!activity.empty() && !masters::parseActivity(activity))
            throw Refusal("--activity には 公1…、収1…、法人 か none を指定してください: " + *a);
    }
    masters::saveUnit(ctx.store, u);
    if (ctx.args.option("--activity"))
        masters::setUnitActivity(ctx.store, unit, activity);
    // As closing the unit window: every named unit gets its rows of the chart.
    if (!core::initialiseDataPath(ctx.store, ctx.session, util::Date::today()))
        throw Refusal(core::kMsgBadDataPath);
    masters::propagateChart(ctx.store, ctx.session, /*perUnitNames=*/true);
    std::cout << "会計 " << unit << ": " << u.name;
    if (auto a = masters::unitActivity(ctx.store, unit))
        std::cout << " [" << a->text() << "]";
    std::cout << "\n";
    return 0;
}

} // namespace koeki::cli
