#pragma once
// New fiscal year ("新年度更新処理"): the closed year's data path is copied into a new folder in
// which every unit's balance-sheet balances at the boundary date become the carried-forward
// balances, the activity figures the previous-year actuals and the next-year budgets the budgets;
// the closed year's vouchers go and the rest are numbered again. Everything is checked first, the
// new folder is built completely, and only then does the installation switch to it: a failure at
// any point leaves the program header, the registry and the old data path as they were.
#include "core/session.h"
#include "store/store.h"
#include "util/date.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace koeki::yearend {

inline constexpr const char* kMsgConfirmNewYear = "新年度更新処理を実行しますが、実行してもよろしいでしょうか？";
inline constexpr const char* kMsgBadNewPath = "データパス名に誤りがありますので、訂正してください。";
inline constexpr const char* kMsgFolderExists = "同名のデータフォルダが既に存在しますので、実行できません。";
inline constexpr const char* kMsgNewPathInsideOld =
    "新年度のデータフォルダを前年度のデータフォルダの中に作成することはできません。";
inline constexpr const char* kMsgCannotCreateNewFolder =
    "データパス名が不正ですので、新規にデータフォルダの作成が出来ません。";
inline constexpr const char* kMsgBadBoundary = "会計期末期日が正しくありません。";
inline constexpr const char* kMsgBadFiscalStart = "会計期首期日が正しくありません。";
inline constexpr const char* kMsgViewOnlyNewYear = "閲覧専用のパスワードでは、この処理は実行できません。";

// The stages the progress display names, in the order they run.
enum class NewYearStage { Checks, Copy, RollOver, TotalUnit, Vouchers, Switch };
const char* stageCaption(NewYearStage stage);

struct NewYearRequest {
    std::string target; // the new data path as typed
    util::Date boundary; // 会計期末期日: the last day of the closed year
};

struct NewYearHooks {
    std::function<void(NewYearStage, int done, int total)> progress;
    // Called after each unit has been rolled in the new folder; a test throws here to show that a
    // failure in the middle of the roll-over changes nothing of the installation.
    std::function<void(int unit)> afterUnitRolled;
};

struct NewYearResult {
    bool ok = false;
    std::string message;       // what to show: the completion, or why nothing was switched
    std::string newDataPath;   // as stored in headM.PathName1 ("2017/")
    std::string partialFolder; // after a failure: the folder left behind half-built, else empty
    std::vector<int> rolledUnits;
    std::int64_t purgedLines = 0, keptLines = 0;
    util::Date newFiscalStart;
};

// The boundary proposed when the window opens: the day before the same day one year later.
util::Date proposedBoundary(util::Date fiscalStart);
// The new data path proposed when the window opens: the current one with the year in its last folder
// name counted on ("2016/" → "2017/", "/data/みどり会2016/" → "/data/みどり会2017/"); a name without a
// year gets the year the new fiscal year starts in ("kaikei/" → "kaikei2017/").
std::string proposedNewDataPath(const std::string& current, util::Date fiscalStart);
// The checks of the typed new path alone, cheap enough to run before anything is asked: not empty,
// no forbidden character, not the current folder nor inside it, no folder with content there, and
// a folder that can be made. nullopt when the path will do.
std::optional<std::string> newPathRefusal(const core::Session& session, const std::string& typed);
// The processing marks the new folder as unfinished before it puts anything in it and removes the
// mark once the installation has switched to it; a folder still marked was left by a processing
// that was killed, and is the program's own to remove.
inline constexpr const char* kUnfinishedMark = ".koeki-new-year-unfinished";
// The folder the typed new path names when it is such an unfinished one; nullopt otherwise.
std::optional<std::string> unfinishedNewYearFolder(const core::Session& session, const std::string& typed);
// "新年度のデータフォルダ　…　は、中断した新年度更新処理が作成途中で残したものです。"
std::string unfinishedFolderText(const std::string& folder);
// Removes the unfinished folder the typed new path names; refused when it does not carry the mark.
void removeUnfinishedNewYearFolder(const core::Session& session, const std::string& typed);
// The data path's fiscal start (head.会計期首).
util::Date dataPathFiscalStart(store::Store& store);

// The checks that run before anything is written: the new path, the boundary date and a full-year
// computation of every unit. nullopt when the processing may run.
std::optional<std::string> newYearRefusal(store::Store& store, const core::Session& session,
                                          const NewYearRequest& request, const NewYearHooks& hooks = {});

// Runs the whole processing. On success headM.PathName1 and session.dataPath name the new folder and
// the registry has its row; the caller then initialises the data path again (no unit is chosen).
NewYearResult runNewFiscalYear(store::Store& store, core::Session& session, const NewYearRequest& request,
                               const NewYearHooks& hooks = {});

} // namespace koeki::yearend
