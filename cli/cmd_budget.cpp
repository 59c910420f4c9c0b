// budget export|import, actuals export|import: a unit's budget and previous-year actuals as CSV.
#include "cli.h"

#include "budget/budget.h"
#include "budget/budget_csv.h"
#include "budget/previous_actuals.h"
#include "util/errors.h"
#include "util/text.h"

#include <iostream>

namespace koeki::cli {

namespace {

int unitOption(const Context& ctx) {
    return numberOption(ctx, "--unit", 0, core::kHighestUnit);
}

std::string choice(const Context& ctx, const char* name, std::initializer_list<const char*> values) {
    auto v = ctx.args.option(name).value_or(*values.begin());
    std::string list;
    for (const char* c : values) {
        if (v == c)
            return v;
        list += (list.empty() ? "" : "、") + std::string(c);
    }
    throw Refusal(std::string(name) + " には " + list + " のいずれかを指定してください。");
}

struct Exchange {
    std::string direction, file;
    int unit = 0;
};

Exchange openForExchange(Context& ctx, const char* command) {
    if (ctx.args.positional.size() != 2 || (ctx.args.positional[0] != "export" && ctx.args.positional[0] != "import"))
        throw Refusal(std::string("使い方: koeki-cli ") + command + " export|import FILE --unit N" +
                      (std::string(command) == "budget"
                           ? "\n        koeki-cli budget recalc|copy-to-funds|copy-to-next-year --unit N "
                             "[--internal include|exclude] [--year this|next] [--notes no|yes]"
                           : ""));
    Exchange e{ctx.args.positional[0], ctx.args.positional[1], unitOption(ctx)};
    openAndLogin(ctx, e.direction == "import");
    openDataPath(ctx);
    chooseUnit(ctx, e.unit);
    return e;
}

// budget recalc|copy-to-funds|copy-to-next-year --unit N: the screen's "再計算" and its two copies.
int budgetOperation(Context& ctx, const std::string& op) {
    int unit = unitOption(ctx);
    openAndLogin(ctx, true);
    openDataPath(ctx);
    chooseUnit(ctx, unit);
    auto switches = budget::openStepSwitches(ctx.store);
    if (op == "recalc") {
        auto internal = choice(ctx, "--internal", {"include", "exclude"}) == "exclude"
                            ? budget::InternalAccounts::Exclude
                            : budget::InternalAccounts::Include;
        for (auto t : {budget::BudgetTable::NetAssets, budget::BudgetTable::Funds})
            budget::recalculate(ctx.store, unit, t, switches, internal);
        std::cout << (unit == 0 ? "合計の予算を作成し、" : "") << "予算の合計を再計算しました。\n";
        return 0;
    }
    if (auto refusal = budget::inputRefusal(ctx.session, unit, budget::BudgetTab::Funds))
        throw Refusal(*refusal);
    bool notes = choice(ctx, "--notes", {"no", "yes"}) == "yes";
    budget::CopyResult result;
    if (op == "copy-to-funds")
        result = budget::copyNetAssetsToFunds(ctx.store, unit, choice(ctx, "--year", {"this", "next"}) == "next", notes,
                                              switches);
    else
        result = budget::copyToNextYear(ctx.store, unit, notes, switches);
    std::cout << result.rows << " 科目に複写しました。\n";
    return 0;
}

} // namespace

int cmdBudget(Context& ctx) {
    if (ctx.args.positional.size() == 1 &&
        (ctx.args.positional[0] == "recalc" || ctx.args.positional[0] == "copy-to-funds" ||
         ctx.args.positional[0] == "copy-to-next-year"))
        return budgetOperation(ctx, ctx.args.positional[0]);
    auto e = openForExchange(ctx, "budget");
    if (e.direction == "export") {
        budget::writeCp932File(e.file, budget::budgetCsv(ctx.store, e.unit));
        std::cout << "予算を出力しました: " << e.file << "\n";
        return 0;
    }
    // Read, not stored: a refused file leaves the data path exactly as it was.
    auto switches = budget::readStepSwitches(ctx.store);
    auto summary = budget::importBudgetCsvFile(ctx.store, ctx.session, e.unit, e.file, switches);
    std::cout << summary.rows << " 科目の予算を取り込み、合計を再計算しました。\n";
    return 0;
}

int cmdActuals(Context& ctx) {
    auto e = openForExchange(ctx, "actuals");
    if (e.direction == "export") {
        budget::writeCp932File(e.file, budget::actualsCsv(ctx.store, e.unit));
        std::cout << "前年度実績を出力しました: " << e.file << "\n";
        return 0;
    }
    auto summary = budget::importActualsCsvFile(ctx.store, ctx.session, e.unit, e.file);
    std::cout << summary.rows << " 科目の前年度実績を取り込み、合計を再計算しました。\n";
    return 0;
}

} // namespace koeki::cli
