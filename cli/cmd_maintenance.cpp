// backup, repair.
#include "cli.h"

#include "core/backup.h"
#include "core/startup.h"
#include "util/errors.h"

#include <iostream>

namespace koeki::cli {

void openDataPath(Context& ctx) {
    if (ctx.session.dataPath.empty() || core::dataPathNeedsDialog(ctx.session))
        throw Refusal(core::kMsgBadDataPath);
    if (!core::initialiseDataPath(ctx.store, ctx.session, util::Date::today()))
        throw Refusal(core::kMsgBadDataPath);
}

int cmdBackup(Context& ctx) {
    openAndLogin(ctx, /*writes=*/true);
    openDataPath(ctx);
    auto settings = core::loadBackupSettings(ctx.store);
    if (auto to = ctx.args.option("--to"))
        settings.destination = *to;
    if (auto mode = ctx.args.option("--mode")) {
        if (*mode != "0" && *mode != "1")
            throw Refusal("--mode には 0（時系列保存）か 1（上書保存）を指定してください。");
        settings.mode = *mode == "1" ? core::BackupMode::Overwrite : core::BackupMode::TimeSeries;
    }
    auto result = core::runBackup(ctx.store, ctx.session, settings.destination, settings.mode, core::Timestamp::now());
    if (!result.ok)
        throw Refusal(result.message);
    // Only a destination that took a verified copy becomes the next default.
    core::saveBackupSettings(ctx.store, settings);
    std::cout << result.message << "\n";
    return 0;
}

int cmdRepair(Context& ctx) {
    openAndLogin(ctx, /*writes=*/true);
    openDataPath(ctx);
    std::string message = core::repairTables(ctx.store);
    std::cout << message << "\n";
    return message == core::kMsgRepairDone ? 0 : 1;
}

} // namespace koeki::cli
