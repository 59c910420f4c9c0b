#pragma once
// One unit's data passed between the computers of a corporation-year (部門データの入力・出力): the
// export writes the common masters and the marked units' rows and vouchers into a folder (a data
// path database of its own); the import replaces one unit's rows and vouchers with the folder's.
// Only with one voucher sequence per unit, so the units' voucher numbers never meet.
#include "core/session.h"
#include "store/store.h"

#include <string>
#include <vector>

namespace koeki::vouchers {

inline constexpr const char* kMsgConfirmUnitExport = "マークを付けた部門のデータを　指定したデータフォルダに出力します。";
inline constexpr const char* kMsgConfirmUnitImport = "マークを付けた部門のデータを 指定したデータフォルダから入力します。";
inline constexpr const char* kMsgBadFolder = "パス名が不正であるので、実行できません。";
inline constexpr const char* kMsgNoExportFolder = "指定したデータフォルダが無いので、エクスポートできません。";
inline constexpr const char* kMsgUnitDataNeedsUnitNumbering =
    "部門データの入力・出力は、伝票番号が「部門別の連番」の場合だけ実行できます。";

struct UnitDataResult {
    int units = 0;
    int accountRows = 0; // Mkamoku, Mkamoku2 and Mhojokamoku rows written
    int voucherLines = 0;
    int removedLines = 0; // import: the unit's lines replaced
    std::string summary;
};

// Exports the units (1 … 19) into `folder`, which must exist. Other units named in the folder's
// unit table are blanked; no password or password hash leaves the installation. One transaction on
// the folder.
UnitDataResult exportUnitData(store::Store& store, const core::Session& session, const std::string& folder,
                              const std::vector<int>& units);

// Imports one unit from a folder written by exportUnitData. Checked before anything changes: the
// folder holds that unit, the same fiscal year, the same chart (accounts, fund lines, sub-accounts),
// one sequence per unit, and voucher numbers inside the unit's range that no other unit uses. Then
// one transaction replaces the unit's account rows and voucher lines; no other unit's row is touched.
UnitDataResult importUnitData(store::Store& store, const core::Session& session, const std::string& folder, int unit);

// headM.PathName3: the folder used last by the unit data window.
std::string lastUnitDataFolder(store::Store& store);
void saveUnitDataFolder(store::Store& store, const std::string& folder);

} // namespace koeki::vouchers
