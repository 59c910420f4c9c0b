#pragma once
// Backup of the data path folder, repair of damaged tables and compaction.
#include "core/session.h"
#include "store/store.h"
#include "util/date.h"

#include <string>
#include <vector>

namespace koeki::core {

inline constexpr const char* kMsgCheckDestination = "保存先のデータパス名を確かめてみてください。";
inline constexpr const char* kMsgBackupFailed =
    "データのバックアップが出来ませんでした。\r\n保存先のフォルダに書き込めるか確かめてください。";
inline constexpr const char* kMsgBackupOntoDatabase =
    "保存先が使用中のデータベースと重なっていますので、バックアップできません。別の保存先を指定してください。";
inline constexpr const char* kMsgOptimiseDone = "テーブルの最適化が終わりました。";
inline constexpr const char* kMsgOptimiseFailed = "テーブルの最適化が出来ませんでした。";
inline constexpr const char* kMsgRepairDone = "データ修復及びインデックスの再構築が終わりました。";
inline constexpr const char* kRepairConfirmation =
    "現在、把握しているデータファイルの破損で修復可能な作業を実行します。\r"
    "この処理を行う前に必ずデータフォルダのバックアップを取ってから実行してください。\r"
    "この処理でも復旧しない場合は、障害が生じる前にバックアップをしたデータファイルで復旧させてください。\r"
    "この処理を実行する場合は 【はい】 中断する場合は 【いいえ】 を選んでください。      ";

enum class BackupMode { TimeSeries = 0, Overwrite = 1 }; // "時系列保存", "上書保存"

struct Timestamp {
    util::Date date;
    int hour = 0, minute = 0;
    static Timestamp now();
};

struct BackupSettings {
    std::string destination;                  // headM.PathName2
    BackupMode mode = BackupMode::TimeSeries; // headM.PM13
};

// The destination proposed when none was used before.
std::string defaultBackupDestination();
BackupSettings loadBackupSettings(store::Store& store);
// Stores both; a destination is stored only after a verified backup into it, so a folder that
// failed never becomes the next proposal.
void saveBackupSettings(store::Store& store, const BackupSettings& settings);
// The mode alone (the backup window stores it whenever it closes).
void saveBackupMode(store::Store& store, BackupMode mode);

// The destination without its trailing "/", followed in time-series mode by
// "/2016年05月26日14時05分".
std::string finalDestination(const std::string& destination, BackupMode mode, const Timestamp& at);

struct BackupResult {
    bool ok = false;
    std::string message;  // the completion message, or what went wrong
    std::string copiedTo; // the folder that now holds the copy of the data path
};

// Copies the data path folder into the final destination. Databases are copied consistently while
// they are open and each copy is checked before the backup counts as done. Unfinished copies left in
// the destination by a backup that was killed are removed first.
BackupResult runBackup(store::Store& store, const Session& session, const std::string& destination, BackupMode mode,
                       const Timestamp& at);

// Checks, rebuilds when damaged, re-indexes and compacts the tables that suffer most from interrupted
// writes, and numbers the account learning box 1 to n. Returns the message to show.
std::string repairTables(store::Store& store);

// The tables of the data path, for the optimisation window.
std::vector<std::string> dataPathTableNames(store::Store& store);
// Compacts the data path database.
void optimiseDataPath(store::Store& store);

} // namespace koeki::core
