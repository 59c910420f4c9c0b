// new-year, carry-forward
#include "cli.h"

#include "core/backup.h"
#include "store/output_file.h"
#include "util/errors.h"
#include "util/files.h"
#include "yearend/carry_forward.h"
#include "yearend/new_fiscal_year.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace koeki::cli {

// Opens the data path and makes --unit current for the carry-forward balances (unit 0 is the sum
// of the units, built from their balances).
int carryForwardUnit(Context& ctx) {
    openAndLogin(ctx, /*writes=*/false);
    openDataPath(ctx);
    // The unit must be in 0..core::kHighestUnit. chooseUnit makes it current before the export or
    // import reads its balances.
    const int unit = numberOption(ctx, "--unit", 0, core::kHighestUnit);
    chooseUnit(ctx, unit);
    return unit;
}

int cmdCarryForward(Context& ctx) {
    // Exactly two words are accepted: the direction (export or import) and the file.
    if (ctx.args.positional.size() != 2 || (ctx.args.positional[0] != "export" && ctx.args.positional[0] != "import"))
        throw Refusal("使い方: koeki-cli carry-forward export|import FILE --unit N");
    bool import = ctx.args.positional[0] == "import";
    const std::string& file = ctx.args.positional[1];
    // Login is read-only even for import; the right to write is checked afterwards through
    // session.viewOnly.
    int unit = carryForwardUnit(ctx);
    if (!import) {
        // Export writes the CSV bytes to the file and prints nothing.
        store::writeOutputBytes(file, yearend::exportCarryForwardCsv(ctx.store, unit));
        return 0;
    }
    if (ctx.session.viewOnly)
        throw Refusal(kMsgViewOnly);
    // Import into unit 0 is refused because the sum's balances are built from the units.
    if (unit == 0)
        throw Refusal("合計の繰越金は各部門の合計ですので、取り込めません。");
    // Opened in binary mode, so the importer gets the file's bytes without newline translation.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Refusal("ファイルが開けません: " + file);
    // Only the bare file name goes to the importer, not the path given on the line.
    auto result = yearend::importCarryForwardCsv(ctx.store, unit, in, std::filesystem::path(file).filename().string());
    if (!result.ok)
        throw Refusal(result.message);
    std::cout << result.message << "\n";
    return 0;
}

int cmdNewYear(Context& ctx) {
    openAndLogin(ctx, /*writes=*/true);
    openDataPath(ctx);
    auto to = ctx.args.option("--to");
    if (!to)
        throw Refusal("--to で新年度のデータパス名を指定してください。");
    yearend::NewYearRequest request;
    request.target = *to;
    // By default the boundary comes from proposedBoundary applied to the data path's fiscal start.
    // --boundary replaces it, but only when it parses and isValid accepts it.
    request.boundary = yearend::proposedBoundary(yearend::dataPathFiscalStart(ctx.store));
    if (auto b = ctx.args.option("--boundary")) {
        auto d = util::Date::parse(*b);
        if (!d || !d->isValid())
            throw Refusal(std::string(yearend::kMsgBadBoundary) + " (" + *b + ")");
        request.boundary = *d;
    }
    // The folder a killed run left behind, and any other fault of the new path, before the backup.
    if (auto unfinished = yearend::unfinishedNewYearFolder(ctx.session, request.target)) {
        if (!ctx.args.flag("--replace-unfinished"))
            throw Refusal(yearend::unfinishedFolderText(*unfinished) +
                          "\r\n--replace-unfinished を付けて実行すると、このフォルダを削除してからやり直します。");
        yearend::removeUnfinishedNewYearFolder(ctx.session, request.target);
        std::cout << "作成途中のデータフォルダ　" << *unfinished << "　を削除しました。\n";
    }
    // Checked after the removal above, so a folder just removed no longer blocks the new path.
    if (auto refusal = yearend::newPathRefusal(ctx.session, request.target))
        throw Refusal(*refusal);
    // The backup the window offers before the processing starts.
    if (auto backupTo = ctx.args.option("--backup-to")) {
        auto settings = core::loadBackupSettings(ctx.store);
        auto backup = core::runBackup(ctx.store, ctx.session, *backupTo, settings.mode, core::Timestamp::now());
        if (!backup.ok)
            throw Refusal(backup.message);
        std::cout << backup.message << "\n";
    }
    yearend::NewYearHooks hooks;
    // Progress goes to stderr, so stdout carries only the result lines printed below.
    if (ctx.args.flag("--progress"))
        hooks.progress = [](yearend::NewYearStage stage, int done, int total) {
            std::cerr << yearend::stageCaption(stage) << " " << done << "/" << total << "\n";
        };
    auto result = yearend::runNewFiscalYear(ctx.store, ctx.session, request, hooks);
    // A failed run refuses with its message, and none of the summary lines are printed.
    if (!result.ok)
        throw Refusal(result.message);
    std::cout << result.message << "\n"
              << "会計期首: " << result.newFiscalStart.toIsoString() << "\n"
              << "繰越処理した部門: " << result.rolledUnits.size() << "\n"
              << "削除した伝票行: " << result.purgedLines << "\n"
              << "新年度に残った伝票行: " << result.keptLines << "\n";
    return 0;
}

} // namespace koeki::cli
