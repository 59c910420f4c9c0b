#include "core/backup.h"

#include "util/errors.h"
#include "util/files.h"
#include "vouchers/history.h"

#include <cstdio>
#include <iostream>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace koeki::core {

using store::Db;
using store::Store;
using store::Transaction;

namespace {

const char* kDataTables[] = {"denpyou1", "kamoku", "Mkamoku", "kamoku2", "Mkamoku2", "hojokamoku", "Mhojokamoku"};
const char* kWorkTables[] = {"Bumonbetu2",  "Bumonbetu",  "denpyou1", "DMem",     "DMemH",
                             "Head",        "hojokamoku", "kamoku2",  "kamoku",   "kariiremeisai",
                             "koteimeisai", "meisai",     "TEKIYOU",  "tukibetu", "WK05",
                             "wkdenpyo",    "WKTBL0",     "WKTBL1",   "zaisan2A", "zaisan2B"};

std::string withoutSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

bool isDatabaseSidecar(const std::string& name) {
    return name == std::string(store::kDatabaseFile) + "-wal" || name == std::string(store::kDatabaseFile) + "-shm" ||
           name == std::string(store::kDatabaseFile) + "-journal";
}

// A consistent copy of an open or closed database, written under a temporary name and checked
// before it replaces an earlier copy.
// A backup destination that names a database this program has open would replace it.
void refuseOpenDatabase(const std::string& file) {
    if (util::namesOneOf(file, store::openDatabaseFiles()))
        throw Refusal(kMsgBackupOntoDatabase);
}

void copyDatabase(Store& store, const std::string& sourceDir, const std::string& targetDir) {
    std::string target = targetDir + store::kDatabaseFile;
    refuseOpenDatabase(target);
    std::string part = target + ".part";
    std::error_code ec;
    fs::remove(part, ec);
    bool attachedHere =
        store.isAttached(Db::AAA) && fs::equivalent(fs::path(store.directory(Db::AAA)), fs::path(sourceDir), ec);
    std::string anchor;
    if (attachedHere) {
        // The history anchor goes with the copy. It is written with every history entry, so an
        // anchor unchanged across the copy is the one of the copied chain; otherwise copy again.
        anchor = vouchers::historyAnchorText(store);
        for (int attempt = 0;; ++attempt) {
            store.exec("VACUUM \"AAA\" INTO ?", {part});
            std::string after = vouchers::historyAnchorText(store);
            if (after == anchor || attempt == 2) {
                anchor = after;
                break;
            }
            anchor = after;
            fs::remove(part, ec);
        }
    } else {
        Store other;
        other.attach(Db::AAA, sourceDir, /*mustExist=*/true);
        other.exec("VACUUM \"AAA\" INTO ?", {part});
    }
    {
        Store check;
        check.exec("ATTACH DATABASE ? AS copy", {part});
        auto r = check.queryOne("PRAGMA copy.integrity_check");
        std::string verdict = r ? store::asText(r->at(0)) : "";
        check.exec("DETACH DATABASE copy");
        fs::remove(part + "-wal", ec);
        fs::remove(part + "-shm", ec);
        if (verdict != "ok")
            throw Fault("copy of " + sourceDir + " failed its integrity check: " + verdict);
    }
    // VACUUM INTO creates the copy with the process's default mode; a backup is as confidential as
    // the data it copies.
    fs::permissions(part, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    fs::rename(part, target, ec);
    if (ec)
        throw Fault("cannot rename " + part + ": " + ec.message());
    if (!anchor.empty()) {
        fs::path file = fs::path(targetDir) / vouchers::kHistoryAnchorFile;
        refuseOpenDatabase(file.string());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << anchor;
        out.close();
        if (!out)
            throw Fault("cannot write " + file.string());
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    }
}

void copyFolderWithDatabases(Store& store, const fs::path& src, const fs::path& dst) {
    std::error_code ec;
    util::createPath(dst.string() + "/");
    if (!fs::is_directory(dst, ec))
        throw Fault("cannot create " + dst.string());
    for (const auto& entry : fs::directory_iterator(src)) {
        std::string name = entry.path().filename().string();
        if (entry.is_directory()) {
            copyFolderWithDatabases(store, entry.path(), dst / name);
        } else if (name == store::kDatabaseFile) {
            copyDatabase(store, src.string() + "/", dst.string() + "/");
        } else if (!isDatabaseSidecar(name) && name.find(".part") == std::string::npos) {
            refuseOpenDatabase((dst / name).string());
            fs::copy_file(entry.path(), dst / name, fs::copy_options::overwrite_existing, ec);
            if (ec)
                throw Fault("cannot copy " + entry.path().string() + ": " + ec.message());
            fs::permissions(dst / name, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
        }
    }
}

// A backup killed while it copied leaves its unfinished copies ("koeki.db.part" and its WAL files)
// behind. They lie in the destination, a time-series folder of it, and the data path folders below.
void removeUnfinishedCopies(const fs::path& destination, int depth = 4) {
    std::error_code ec;
    if (depth == 0 || !fs::is_directory(destination, ec))
        return;
    const std::string part = std::string(store::kDatabaseFile) + ".part";
    for (fs::directory_iterator it(destination, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code entryEc;
        if (it->is_symlink(entryEc))
            continue;
        if (it->is_directory(entryEc))
            removeUnfinishedCopies(it->path(), depth - 1);
        else if (name == part || name == part + "-wal" || name == part + "-shm" || name == part + "-journal")
            fs::remove(it->path(), entryEc);
    }
}

std::string twoDigits(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

} // namespace

Timestamp Timestamp::now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {util::Date::fromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), tm.tm_hour, tm.tm_min};
}

std::string defaultBackupDestination() {
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "") + "/koeki-backup/";
}

BackupSettings loadBackupSettings(Store& store) {
    BackupSettings s;
    auto row = store.queryOne("SELECT PathName2, PM13 FROM " + Store::qualified(Db::HM, "headM") + " LIMIT 1");
    if (row) {
        s.destination = row->getText("PathName2");
        s.mode = row->getInt("PM13") == 1 ? BackupMode::Overwrite : BackupMode::TimeSeries;
    }
    if (s.destination.empty())
        s.destination = defaultBackupDestination();
    return s;
}

void saveBackupSettings(Store& store, const BackupSettings& settings) {
    store.exec("UPDATE " + Store::qualified(Db::HM, "headM") + " SET PathName2=?, PM13=?",
               {settings.destination, std::int64_t(static_cast<int>(settings.mode))});
}

void saveBackupMode(Store& store, BackupMode mode) {
    store.exec("UPDATE " + Store::qualified(Db::HM, "headM") + " SET PM13=?", {std::int64_t(static_cast<int>(mode))});
}

std::string finalDestination(const std::string& destination, BackupMode mode, const Timestamp& at) {
    std::string base = withoutSlash(destination);
    if (mode == BackupMode::Overwrite || !at.date.isValid())
        return base;
    return base + (base == "/" ? "" : "/") + std::to_string(at.date.year()) + "年" + twoDigits(at.date.month()) + "月" +
           twoDigits(at.date.day()) + "日" + twoDigits(at.hour) + "時" + twoDigits(at.minute) + "分";
}

BackupResult runBackup(Store& store, const Session& session, const std::string& destination, BackupMode mode,
                       const Timestamp& at) {
    std::string final = finalDestination(destination, mode, at);
    if (final.size() <= 1 || withoutSlash(destination).size() <= 1)
        return {false, kMsgCheckDestination, ""};

    fs::path source = withoutSlash(session.dataPathDirectory());
    fs::path target = fs::path(final) / source.filename();
    try {
        std::error_code ec;
        if (!fs::is_directory(source, ec))
            throw Fault("no data path folder " + source.string());
        auto rel = fs::relative(target, source, ec);
        if (!ec && !rel.empty() && rel.native().rfind("..", 0) != 0)
            throw Fault("the destination lies inside the data path");
        removeUnfinishedCopies(withoutSlash(destination));
        refuseOpenDatabase((target / store::kDatabaseFile).string()); // before anything is copied
        copyFolderWithDatabases(store, source, target);
    } catch (const Refusal& r) {
        return {false, r.what(), ""};
    } catch (const std::exception& e) {
        // The technical detail is for the log; the user reads what to do.
        std::cerr << "koeki: backup failed: " << e.what() << "\n";
        return {false, kMsgBackupFailed, ""};
    }
    return {true, "データのバックアップは終わりました。\r\n保存先は　" + final + "　のフォルダの中です。",
            target.string() + "/"};
}

namespace {

// The rows of a table (read from the table itself, never through an index that may be the damaged
// part) into a new table without indexes. Throws when a row cannot be read: then nothing is changed.
store::TableDef copyReadableRows(Store& store, Db db, const std::string& name, const std::string& tmp) {
    auto def = store.tableDef(db, name);
    store.dropTable(db, tmp);
    auto copy = def;
    copy.name = tmp;
    copy.indexes.clear();
    store.createTable(db, copy);
    store.exec("INSERT OR IGNORE INTO " + Store::qualified(db, tmp) + " SELECT * FROM " + Store::qualified(db, name) +
               " NOT INDEXED");
    return def;
}

// A damaged table whose rows can all be read is rebuilt without walking its pages again (dropping it
// fails on a damaged index page): its rows are copied, its schema entries (table and indexes) are
// removed without touching its pages, the database is opened again, and VACUUM leaves the orphaned
// pages behind.
void rebuildTableAroundDamage(Store& store, Db db, const std::string& name) {
    std::string tmp = name + "$repair";
    store::TableDef def;
    {
        Transaction tx(store);
        def = copyReadableRows(store, db, name, tmp);
        store.exec("PRAGMA writable_schema=ON");
        try {
            store.exec("DELETE FROM " + Store::qualified(db, "sqlite_master") + " WHERE tbl_name=? COLLATE NOCASE",
                       {name});
        } catch (...) {
            store.exec("PRAGMA writable_schema=OFF");
            throw;
        }
        store.exec("PRAGMA writable_schema=OFF");
        tx.commit();
    }
    const std::string dir = store.directory(db);
    store.attach(db, dir); // reads the schema as it now stands
    // A fresh file first: the orphaned pages must not meet new ones.
    store.exec("VACUUM " + Store::quoteIdent(store::dbName(db)));
    try {
        Transaction tx(store);
        store.renameTable(db, tmp, name);
        store.createMissingIndexes(db, def);
        tx.commit();
    } catch (...) {
        store.renameTable(db, tmp, name); // the rows at least keep their table's name
        throw;
    }
}

// Checks one table; a damaged one is rebuilt from whatever rows can still be read. Returns the
// problem found, or an empty text.
std::string repairTable(Store& store, Db db, const std::string& table) {
    std::string name = store.tableDef(db, table).name;
    std::string problem;
    try {
        auto rows = store.query("PRAGMA " + Store::quoteIdent(store::dbName(db)) + ".integrity_check(" +
                                Store::quoteIdent(name) + ")");
        if (rows.empty() || store::asText(rows.front().at(0)) != "ok")
            problem = "integrity";
    } catch (const store::StoreBusy&) {
        throw;
    } catch (const std::exception& e) {
        problem = e.what();
    }
    if (!problem.empty()) {
        rebuildTableAroundDamage(store, db, name);
    }
    store.exec("REINDEX " + Store::qualified(db, name));
    return problem;
}

void renumberLearningBox(Store& store) {
    if (!store.tableExists(Db::WWW, "WKTBL0"))
        return;
    Transaction tx(store);
    store.exec("DROP TABLE IF EXISTS temp.renumber");
    store.exec("CREATE TEMP TABLE renumber AS SELECT renNo AS old, row_number() OVER (ORDER BY renNo) AS new FROM " +
               Store::qualified(Db::WWW, "WKTBL0"));
    store.exec("UPDATE " + Store::qualified(Db::WWW, "WKTBL0") +
               " SET renNo = -(SELECT new FROM temp.renumber WHERE old = renNo)");
    store.exec("UPDATE " + Store::qualified(Db::WWW, "WKTBL0") + " SET renNo = -renNo");
    store.exec("DROP TABLE temp.renumber");
    tx.commit();
}

} // namespace

std::string repairTables(Store& store) {
    std::vector<std::string> failed;
    auto pass = [&](Db db, const char* const* tables, std::size_t n) {
        if (!store.isAttached(db))
            return;
        for (std::size_t i = 0; i < n; ++i) {
            if (!store.tableExists(db, tables[i]))
                continue;
            try {
                repairTable(store, db, tables[i]);
            } catch (const std::exception& e) {
                std::cerr << "koeki: repair of " << tables[i] << " failed: " << e.what() << "\n";
                failed.push_back(tables[i]);
            }
        }
        try {
            store.exec("VACUUM " + Store::quoteIdent(store::dbName(db)));
        } catch (const std::exception&) {
            failed.push_back(std::string(db == Db::AAA ? "データパス" : "作業フォルダ") + "の最適化");
        }
    };
    pass(Db::AAA, kDataTables, std::size(kDataTables));
    pass(Db::WWW, kWorkTables, std::size(kWorkTables));
    try {
        renumberLearningBox(store);
    } catch (const std::exception&) {
        failed.push_back("WKTBL0");
    }
    std::string message = kMsgRepairDone;
    if (!failed.empty()) {
        message += "\r\nただし、次のテーブルは修復できませんでした。バックアップから復旧してください。\r\n";
        for (std::size_t i = 0; i < failed.size(); ++i)
            message += (i ? "、" : "") + failed[i];
    }
    return message;
}

std::vector<std::string> dataPathTableNames(Store& store) {
    std::vector<std::string> names;
    for (const auto& r : store.query("SELECT name FROM \"AAA\".sqlite_master WHERE type='table' ORDER BY name"))
        names.push_back(store::asText(r.at(0)));
    return names;
}

void optimiseDataPath(Store& store) {
    store.exec("VACUUM \"AAA\"");
    store.exec("PRAGMA \"AAA\".optimize");
}

} // namespace koeki::core
