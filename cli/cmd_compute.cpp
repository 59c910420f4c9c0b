// compute, dump
#include "cli.h"

#include "compute/computation_run.h"
#include "core/unit_choice.h"
#include "core/working_copy.h"
#include "util/csv.h"
#include "util/errors.h"

#include <iostream>

namespace koeki::cli {

namespace {

util::Date dateOption(const Context& ctx, const std::string& name, util::Date fallback) {
    auto v = ctx.args.option(name);
    if (!v)
        return fallback;
    auto d = util::Date::parse(*v);
    if (!d || !d->isValid())
        throw Refusal(name + " の日付が正しくありません: " + *v);
    return *d;
}

int choice(const Context& ctx, const std::string& name, int highest) {
    auto v = ctx.args.option(name);
    if (!v)
        return 0;
    if (v->size() != 1 || (*v)[0] < '0' || (*v)[0] > '0' + highest)
        throw Refusal(name + " には 0～" + std::to_string(highest) + " を指定してください。");
    return (*v)[0] - '0';
}

// CSV text of one value: text quoted, numbers bare.
std::string csvValue(const store::Value& v) {
    if (store::isNull(v))
        return "";
    if (std::holds_alternative<std::string>(v))
        return util::csvQuote(std::get<std::string>(v));
    return store::asText(v);
}

} // namespace

// Makes `unit` the current unit, with the same checks as the main menu.
void chooseUnit(Context& ctx, int unit) {
    if (auto refusal = core::unitAccessRefusal(ctx.store, ctx.session, unit))
        throw Refusal(*refusal);
    if (ctx.session.unitNames[unit].empty())
        throw Refusal(core::kMsgNeedsUnit);
    core::commitUnitChoice(ctx.store, ctx.session, unit);
}

ComputedPeriod computeUnit(Context& ctx, bool writes) {
    openAndLogin(ctx, writes);
    openDataPath(ctx);
    const int unit = numberOption(ctx, "--unit", 0, 19);
    chooseUnit(ctx, unit);
    if (unit == 0)
        prepareUnitZero(ctx);
    ComputedPeriod p{dateOption(ctx, "--from", ctx.session.fiscalStart),
                     dateOption(ctx, "--to", ctx.session.fiscalStart.fiscalYearEnd())};
    ctx.session.adjustmentChoice = choice(ctx, "--adjust", 2);
    ctx.session.unsettledChoice = choice(ctx, "--unsettled", 1);
    compute::setWorkPeriod(ctx.store, p.from, p.to);
    auto result = compute::runComputation(ctx.store, ctx.session, p.from, p.to);
    if (!result.ok)
        throw Refusal(result.message);
    return p;
}

int cmdCompute(Context& ctx) {
    auto [from, to] = computeUnit(ctx, /*writes=*/false);
    // The run reads the unit's lines without copying them; the copy is written only when asked for
    // (it takes longer than the run itself on a large year).
    if (ctx.args.flag("--copy"))
        core::buildVoucherWorkingCopy(ctx.store, ctx.session);
    std::cout << "計算しました: " << ctx.session.currentUnitName << " " << from.toIsoString() << " - "
              << to.toIsoString() << "\n";
    return 0;
}

int cmdDump(Context& ctx) {
    if (ctx.args.positional.size() != 1)
        throw Refusal("使い方: koeki-cli dump TABLE");
    openAndLogin(ctx, /*writes=*/false);
    openDataPath(ctx);
    const std::string& table = ctx.args.positional[0];
    if (!ctx.store.tableExists(store::Db::WWW, table))
        throw Refusal("作業テーブル " + table + " がありません。");
    auto def = ctx.store.tableDef(store::Db::WWW, table);
    auto st = ctx.store.scanInKeyOrder(store::Db::WWW, def.name);
    for (std::size_t i = 0; i < def.fields.size(); ++i)
        std::cout << (i ? "," : "") << csvValue(def.fields[i].name);
    std::cout << "\n";
    while (st.step()) {
        for (int i = 0; i < st.columnCount(); ++i)
            std::cout << (i ? "," : "") << csvValue(st.value(i));
        std::cout << "\n";
    }
    return 0;
}

} // namespace koeki::cli
