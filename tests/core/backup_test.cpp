#include "core/backup.h"
#include "support/installation.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace koeki;
using namespace koeki::core;
using koeki::store::Db;
using koeki::store::Store;
using koeki::test::Installation;
using koeki::test::TempDir;
using koeki::util::Date;

namespace {

const Timestamp at{Date::fromYmd(2016, 5, 26), 14, 5};

std::vector<std::string> dump(Store& s, const std::string& qualifiedTable, const std::string& order) {
    std::vector<std::string> out;
    for (auto& r : s.query("SELECT * FROM " + qualifiedTable + " ORDER BY " + order)) {
        std::string line;
        for (auto& v : r.values())
            line += store::asText(v) + "|";
        out.push_back(line);
    }
    return out;
}

TEST(BackupTest, FinalDestination) {
    EXPECT_EQ(finalDestination("/srv/Backup/", BackupMode::TimeSeries, at), "/srv/Backup/2016年05月26日14時05分");
    EXPECT_EQ(finalDestination("/srv/Backup", BackupMode::Overwrite, at), "/srv/Backup");
    Installation inst;
    for (const char* bad : {"D", "/", ""}) {
        auto r = runBackup(inst.store, inst.session, bad, BackupMode::Overwrite, at);
        EXPECT_FALSE(r.ok) << bad;
        EXPECT_EQ(r.message, kMsgCheckDestination) << bad;
    }
}

TEST(BackupTest, CopyOfAnOpenDataPathRestoresTheSameLedger) {
    Installation inst;
    auto& s = inst.store;
    s.exec(
        R"(INSERT INTO "AAA"."kamoku" (code, "科目名", FlgB) VALUES ('10100', '現金', 1), ('50100', '消耗品費', 2))");
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1, FlgT)
              VALUES (10001, 1, 20160410, '50100', '10100', 1200, 1200, '文具, "A4"', 1))");
    std::ofstream(inst.dir.path() / "2016" / "注記1.txt") << "注記";
    TempDir dest;

    // Time-series mode, while the data path is attached and its last writes sit in the WAL.
    auto r = runBackup(s, inst.session, dest.str(), BackupMode::TimeSeries, at);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "データのバックアップは終わりました。\r\n保存先は　" + dest.str() +
                             "2016年05月26日14時05分　のフォルダの中です。");
    auto copy = dest.path() / "2016年05月26日14時05分" / "2016";
    EXPECT_TRUE(std::filesystem::exists(copy / "注記1.txt"));
    EXPECT_FALSE(std::filesystem::exists(copy / "koeki.db-wal"));

    Store restored;
    restored.attach(Db::WWW, copy.string(), true);
    for (const char* t : {"denpyou1", "kamoku", "head", "BUMON", "syohizei"}) {
        SCOPED_TRACE(t);
        std::string order = std::string(t) == "denpyou1" ? "SNo, Sub_No" : "rowid";
        EXPECT_EQ(dump(restored, Store::qualified(Db::WWW, t), order), dump(s, Store::qualified(Db::AAA, t), order));
    }

    // Overwrite mode copies into the destination itself, again and again.
    s.exec(R"(UPDATE "AAA"."denpyou1" SET Lkingaku=999)");
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(runBackup(s, inst.session, dest.str(), BackupMode::Overwrite, at).ok);
    Store again;
    again.attach(Db::WWW, (dest.path() / "2016").string(), true);
    EXPECT_EQ(again.queryOne(R"(SELECT Lkingaku FROM "WWW"."denpyou1")")->getInt("Lkingaku"), 999);
}

TEST(BackupTest, UnwritableDestinationIsReported) {
    Installation inst;
    TempDir dest;
    std::ofstream(dest.path() / "file") << "x";
    auto r = runBackup(inst.store, inst.session, dest.str() + "file/backup/", BackupMode::Overwrite, at);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("データのバックアップが出来ませんでした"), std::string::npos);

    r = runBackup(inst.store, inst.session, inst.home() + "2016/inside/", BackupMode::Overwrite, at);
    EXPECT_FALSE(r.ok); // never into the folder being copied
}

TEST(BackupTest, SettingsFollowTheProgramHeader) {
    Installation inst;
    EXPECT_EQ(loadBackupSettings(inst.store).destination, defaultBackupDestination());
    saveBackupSettings(inst.store, {"/srv/b/", BackupMode::Overwrite});
    auto s = loadBackupSettings(inst.store);
    EXPECT_EQ(s.destination, "/srv/b/");
    EXPECT_EQ(s.mode, BackupMode::Overwrite);
}

TEST(RepairTest, RenumbersTheLearningBoxAndKeepsEverything) {
    Installation inst;
    auto& s = inst.store;
    s.exec(R"(INSERT INTO "WWW"."WKTBL0" (renNo, code1, F) VALUES (12, '50300', 0), (3, '50100', 1), (7, '50200', 0))");
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lkingaku) VALUES (1, 1, 20160401, 5))");
    EXPECT_EQ(repairTables(s), kMsgRepairDone);
    EXPECT_EQ(dump(s, R"("WWW"."WKTBL0")", "renNo"),
              (std::vector<std::string>{"1|50100|1|", "2|50200|0|", "3|50300|0|"}));
    EXPECT_EQ(s.rowCount(Db::AAA, "denpyou1"), 1);
    EXPECT_EQ(s.tableDef(Db::AAA, "denpyou1").indexes.size(), 1u);
    optimiseDataPath(s);
    auto names = dataPathTableNames(s);
    EXPECT_NE(std::find(names.begin(), names.end(), "denpyou1"), names.end());
}

} // namespace
