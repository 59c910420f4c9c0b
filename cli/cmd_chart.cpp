// chart export|import DIR, chart cash-flow-class CODE [CLASS]
#include "cli.h"

#include "masters/cash_flow_classes.h"
#include "masters/chart_propagation.h"
#include "masters/chart_tools.h"
#include "util/errors.h"

#include <filesystem>
#include <iostream>

namespace koeki::cli {

namespace {

// One account's cash-flow class: shown without CLASS, set with it (an empty CLASS or 既定: the default).
int cashFlowClass(Context& ctx) {
    const auto& p = ctx.args.positional;
    if (p.size() < 2 || p.size() > 3)
        throw Refusal("使い方: koeki-cli chart cash-flow-class CODE [0|1|2|3|4|既定]");
    openAndLogin(ctx, /*writes=*/p.size() == 3);
    openDataPath(ctx);
    if (p.size() == 3)
        masters::setCashFlowClass(ctx.store, p[1], masters::parseCashFlowClass(p[2]));
    for (const auto& c : masters::cashFlowClasses(ctx.store))
        if (c.code == p[1]) {
            std::cout << c.code << "\t" << c.name << "\t" << c.cls << "\t" << masters::cashFlowClassName(c.cls)
                      << (c.isDefault ? "\t（既定）" : "") << "\n";
            return 0;
        }
    throw Refusal(std::string(masters::kMsgCashFlowClassNotHere) + "（" + p[1] + "）");
}

} // namespace

int cmdChart(Context& ctx) {
    if (!ctx.args.positional.empty() && ctx.args.positional[0] == "cash-flow-class")
        return cashFlowClass(ctx);
    if (ctx.args.positional.size() != 2 || (ctx.args.positional[0] != "export" && ctx.args.positional[0] != "import"))
        throw Refusal("使い方: koeki-cli chart export|import DIR\n      koeki-cli chart cash-flow-class CODE [0|1|2|3|4|既定]");
    bool exporting = ctx.args.positional[0] == "export";
    std::string dir = ctx.args.positional[1];
    openAndLogin(ctx, /*writes=*/!exporting);
    openDataPath(ctx);
    if (exporting) {
        std::filesystem::create_directories(dir);
        masters::exportChartCsv(ctx.store, dir);
        std::cout << "kamoku.CSV、kamoku2.CSV、" << masters::kCashFlowFile << " と " << masters::kChartFlagsFile << " を出力しました: " << dir << "\n";
    } else {
        if (!std::filesystem::exists(std::filesystem::path(dir) / "kamoku.CSV"))
            throw Refusal("kamoku.CSV が見つかりません: " + dir);
        auto done = masters::importChartCsv(ctx.store, dir);
        masters::propagateChart(ctx.store, ctx.session, /*perUnitNames=*/true);
        std::cout << "勘定科目を入力しました（勘定科目 " << done.accounts << " 件、資金収支科目 " << done.fundLines
                  << " 件";
        if (done.flagsFile)
            std::cout << "、" << masters::kChartFlagsFile << " の財源区分・活動計算書区分 " << done.flagLines << " 件";
        if (done.cashFlowLines >= 0)
            std::cout << "、" << masters::kCashFlowFile << " のキャッシュ・フロー区分 " << done.cashFlowLines << " 件";
        std::cout << "）。\n";
    }
    return 0;
}

} // namespace koeki::cli
