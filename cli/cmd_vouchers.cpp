// import-vouchers, export-vouchers
#include "cli.h"

#include "core/unit_choice.h"
#include "util/errors.h"
#include "vouchers/voucher_csv.h"
#include "vouchers/voucher_numbers.h"

#include <iostream>

namespace koeki::cli {

namespace {
// Reads an option as a number from 0 up to a ceiling, with fallback when the option is absent.
// --unit is capped at 19 and every other name at 999999.
int intOption(const Context& ctx, const std::string& name, int fallback) {
    return numberOption(ctx, name, 0, name == "--unit" ? 19 : 999999, fallback);
}
} // namespace

int cmdImportVouchers(Context& ctx) {
    if (ctx.args.positional.size() != 1)
        throw Refusal("使い方: koeki-cli import-vouchers FILE [--mode append|sync] [--unit N]");
    openAndLogin(ctx, /*writes=*/true);
    openDataPath(ctx);
    auto modeText = ctx.args.option("--mode").value_or("append");
    if (modeText != "append" && modeText != "sync")
        throw Refusal("--mode には append か sync を指定してください。");
    // Without --unit, vouchers go to unit 1.
    int unit = intOption(ctx, "--unit", 1);
    // The unit is checked only in per-unit numbering (mode 1). There the session needs access to
    // the unit and the unit must have a name. In mode 0 only the 0..19 range applies.
    if (ctx.session.numberingMode == 1) {
        if (auto refusal = core::unitAccessRefusal(ctx.store, ctx.session, unit))
            throw Refusal(*refusal);
        if (ctx.session.unitNames[unit].empty())
            throw Refusal(core::kMsgNeedsUnit);
    }
    auto mode = modeText == "sync" ? vouchers::ImportMode::Sync : vouchers::ImportMode::Append;
    auto r = vouchers::importVouchers(ctx.store, ctx.session, ctx.args.positional[0], mode, unit);
    std::cout << vouchers::kMsgImportDone << "（伝票 " << r.vouchers << " 件、" << r.lines << " 行）\n";
    // Lines the import skipped are reported on a second line only when there were any.
    if (r.skippedLines > 0)
        std::cout << "他の会計の行 " << r.skippedLines << " 行は読み込みませんでした。\n";
    return 0;
}

int cmdExportVouchers(Context& ctx) {
    if (ctx.args.positional.size() != 1)
        throw Refusal("使い方: koeki-cli export-vouchers FILE [--from N --to N]");
    openAndLogin(ctx, /*writes=*/false);
    openDataPath(ctx);
    // The defaults 1..999999 span the whole accepted range. An empty range refuses and lists the
    // numbers that do exist.
    const int first = intOption(ctx, "--from", 1), last = intOption(ctx, "--to", 999999);
    if (vouchers::vouchersInRange(ctx.store, first, last) == 0)
        throw Refusal("伝票番号 " + std::to_string(first) + "～" + std::to_string(last) + " の伝票はありません。" +
                      vouchers::storedNumbersText(ctx.store));
    vouchers::exportVouchers(ctx.store, ctx.args.positional[0], first, last);
    std::cout << vouchers::kMsgExportDone << "\n";
    return 0;
}

} // namespace koeki::cli
