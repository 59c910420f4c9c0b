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
    auto v = ctx.args.option("--unit");
    if (!v)
        throw Refusal("--unit を指定してください。");
    std::string t = util::trimBlanks(*v);
    if (!util::isDigits(t) || t.size() > 2 || std::stoi(t) > core::kHighestUnit)
        throw Refusal("--unit には 0～19 の会計番号を指定してください: " + *v);
    return std::stoi(t);
}

struct Exchange {
    std::string direction, file;
    int unit = 0;
};

Exchange openForExchange(Context& ctx, const char* command) {
    if (ctx.args.positional.size() != 2 ||
        (ctx.args.positional[0] != "export" && ctx.args.positional[0] != "import"))
        throw Refusal(std::string("使い方: koeki-cli ") + command + " export|import FILE --unit N");
    Exchange e{ctx.args.positional[0], ctx.args.positional[1], unitOption(ctx)};
    openAndLogin(ctx, e.direction == "import");
    openDataPath(ctx);
    chooseUnit(ctx, e.unit);
    return e;
}

} // namespace

int cmdBudget(Context& ctx) {
    auto e = openForExchange(ctx, "budget");
    if (e.direction == "export") {
        budget::writeCp932File(e.file, budget::budgetCsv(ctx.store, e.unit));
        std::cout << "予算を出力しました: " << e.file << "\n";
        return 0;
    }
    auto switches = budget::openStepSwitches(ctx.store);
    auto summary =
        budget::importBudgetCsv(ctx.store, ctx.session, e.unit, budget::readCp932File(e.file), switches);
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
    auto summary = budget::importActualsCsv(ctx.store, ctx.session, e.unit, budget::readCp932File(e.file));
    std::cout << summary.rows << " 科目の前年度実績を取り込み、合計を再計算しました。\n";
    return 0;
}

} // namespace koeki::cli
