/*
 * Tests the startup steps against a throwaway installation: opening the program directory, logging
 * in, converting numeric passwords from older releases to hashes, registering the corporation
 * name, initialising a data path for a date, and reporting a held lock as busy. Each test builds
 * its own Installation or TempDir, so no state passes between tests. Every check reads back either
 * the Session passed to the calls or rows of the attached databases.
 */
#include "core/passwords.h"
#include "core/startup.h"
#include "core/unit_choice.h"
#include "store/schema.h"
#include "support/installation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace koeki;
using namespace koeki::core;
using koeki::store::Db;
using koeki::store::Store;
using koeki::test::Installation;
using koeki::test::TempDir;
using koeki::util::Date;

namespace {

// Reads the whole file as raw bytes, so the password test can search the database file for the
// typed digits.
std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(StartupTest, MissingHeaderMeansNoEnvironment) {
    TempDir empty;
    Store store;
    Session session;
    // A folder without the program's files makes openProgramDirectory return false, and it must
    // not create the database file while finding that out.
    EXPECT_FALSE(openProgramDirectory(store, session, empty.str()));
    EXPECT_FALSE(std::filesystem::exists(empty.path() / store::kDatabaseFile)); // nothing left behind
}

TEST(StartupTest, LoginChecksUserViewOnlyAndMasterPasswords) {
    Installation inst(false);
    auto& s = inst.session;
    EXPECT_TRUE(login(inst.store, s, "4817").accepted); // the default while none is set
    EXPECT_FALSE(login(inst.store, s, "1234").accepted);

    // With user and view-only passwords set, the default 4817 is refused, as the second case
    // shows.
    setPassword(inst.store, PasswordKind::User, "2468");
    setPassword(inst.store, PasswordKind::ViewOnly, "13579");
    struct Case {
        const char* typed;
        bool accepted, viewOnly;
    } cases[] = {{"2468", true, false},
                 {"4817", false, false},
                 {"13579", true, true},
                 {"", false, false},
                 {"0000", false, false}};
    // All cases share one session, so each login must reset viewOnly itself: after "13579" sets it
    // true, the failed "" must set it back to false, and loginText takes the typed text even when
    // the login is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto r = login(inst.store, s, c.typed);
        EXPECT_EQ(r.accepted, c.accepted);
        EXPECT_EQ(s.viewOnly, c.viewOnly);
        EXPECT_EQ(s.loginText, c.typed);
    }
    EXPECT_FALSE(login(inst.store, s, "9999").accepted); // no master password is built in
    setPassword(inst.store, PasswordKind::Master, "9999");
    EXPECT_TRUE(login(inst.store, s, "9999").accepted);
}

TEST(StartupTest, PasswordsAreNeverStoredInTheClear) {
    Installation inst(false);
    setPassword(inst.store, PasswordKind::User, "2468");
    setPassword(inst.store, PasswordKind::ViewOnly, "13579");
    // TRUNCATE checkpointing moves the WAL pages into the main file, so the byte search below sees
    // what was written; otherwise the values could sit only in the WAL file and the search would
    // find nothing either way.
    inst.store.exec(R"(PRAGMA "HM".wal_checkpoint(TRUNCATE))");
    auto text = fileText(inst.dir.path() / store::kDatabaseFile);
    EXPECT_EQ(text.find("2468"), std::string::npos);
    EXPECT_EQ(text.find("13579"), std::string::npos);
}

// Installations from older releases kept the passwords as numbers in headM.PM5 and PM4.
TEST(StartupTest, ClearPasswordsOfOlderReleasesBecomeHashes) {
    Installation inst(false);
    inst.store.exec(R"(UPDATE "HM"."headM" SET PM5=123, PM4=4567)");
    // Detaching HM makes openProgramDirectory attach it again and meet the planted numbers, which
    // it replaces so that both columns read back NULL.
    inst.store.detach(Db::HM);
    Session s;
    ASSERT_TRUE(openProgramDirectory(inst.store, s, inst.home()));
    auto row = inst.store.queryOne(R"(SELECT PM4, PM5 FROM "HM"."headM")");
    EXPECT_TRUE(row->isNull("PM4"));
    EXPECT_TRUE(row->isNull("PM5"));
    EXPECT_TRUE(login(inst.store, s, "0123").accepted); // printed with four digits
    EXPECT_FALSE(login(inst.store, s, "123").accepted);
    // PM4's 4567 is accepted only in its five-digit form 04567 and grants view-only access.
    EXPECT_TRUE(login(inst.store, s, "04567").viewOnly);
}

TEST(StartupTest, CorporationNameLosesItsBlanks) {
    Installation inst(false);
    // Both ideographic and ASCII spaces count as blanks: a name of blanks only is refused, and
    // every blank, inner ones included, is removed before the name goes to the session and to
    // headM.
    EXPECT_FALSE(registerCorporationName(inst.store, inst.session, "　 "));
    EXPECT_TRUE(registerCorporationName(inst.store, inst.session, "　社団法人　 ○○会 "));
    EXPECT_EQ(inst.session.corporationName, "社団法人○○会");
    EXPECT_EQ(inst.store.queryOne(R"(SELECT "法人名" FROM "HM"."headM")")->getText("法人名"), "社団法人○○会");
}

// The cases trace the choice: 2016-03-15 already takes the year from 2016-04-01 to 2017-03-31,
// while 2016-02-15 still takes 2015-04-01 to 2016-03-31. A new head also starts with PM1 and PM2
// at 1.
TEST(StartupTest, NewDataPathTakesTheFiscalYearContainingToday) {
    struct Case {
        Date today;
        int start, end;
    } cases[] = {{Date::fromYmd(2016, 3, 15), 20160401, 20170331},
                 {Date::fromYmd(2016, 2, 15), 20150401, 20160331},
                 {Date::fromYmd(2017, 1, 1), 20160401, 20170331},
                 {Date::fromYmd(2016, 12, 31), 20160401, 20170331}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.today.toIsoString());
        Installation inst(true, c.today);
        auto head = inst.store.queryOne(R"(SELECT * FROM "AAA"."head")");
        EXPECT_EQ(head->getInt("会計期首"), c.start);
        EXPECT_EQ(head->getInt("自期日"), c.start);
        EXPECT_EQ(head->getInt("至期日"), c.end);
        EXPECT_EQ(head->getInt("PM1"), 1);
        EXPECT_EQ(head->getInt("PM2"), 1);
        EXPECT_TRUE(std::filesystem::is_directory(inst.dir.path() / "2016"));
    }
}

TEST(StartupTest, InitialisationFillsTheUnitChoice) {
    Installation inst;
    auto& st = inst.store;
    EXPECT_EQ(st.rowCount(Db::AAA, "BUMON"), 20);
    // Deleting entries 3 and 7 and initialising again gives back all 20 rows; the refilled entry 3
    // has an empty name, and the chosen unit is reset to -1.
    st.exec(R"(DELETE FROM "AAA"."BUMON" WHERE code IN (3, 7))");
    st.exec(R"(UPDATE "AAA"."BUMON" SET "Bumonmei"='一般会計', F1=1 WHERE code=1)");
    inst.session.currentUnit = 1;
    ASSERT_TRUE(initialiseDataPath(st, inst.session, Date::fromYmd(2016, 3, 15)));
    EXPECT_EQ(st.rowCount(Db::AAA, "BUMON"), 20);
    EXPECT_EQ(inst.session.unitNames[1], "一般会計");
    EXPECT_EQ(inst.session.unitNames[3], "");
    EXPECT_EQ(inst.session.unitSubtotalKinds[1], 1);
    EXPECT_EQ(inst.session.currentUnit, -1);
    EXPECT_EQ(inst.session.taxClassLabels[1], "課　税");
}

TEST(StartupTest, UnreadableDataPathFails) {
    Installation inst;
    std::filesystem::path blocker = inst.dir.path() / "file";
    // A plain file named "file" stands where the folder "file/sub/" would be created, so
    // initialisation returns false and currentUnit stays -1.
    std::ofstream(blocker) << "x";
    inst.session.dataPath = "file/sub/";
    EXPECT_FALSE(initialiseDataPath(inst.store, inst.session, Date::fromYmd(2016, 3, 15)));
    EXPECT_EQ(inst.session.currentUnit, -1);
}

TEST(StartupTest, WorkHeadPeriodFollowsTheFiscalStart) {
    Installation inst;
    inst.store.exec(R"(UPDATE "AAA"."head" SET "会計期首"=20160229)");
    resetWorkHeadPeriod(inst.store);
    auto w = inst.store.queryOne(R"(SELECT * FROM "WWW"."head")");
    EXPECT_EQ(w->getInt("自期日"), 20160229);
    EXPECT_EQ(w->getInt("至期日"), 20170228); // a year from 29 February ends on 28 February
}

} // namespace

// A data path locked by another process was reported as "データパス名が不正…", sending the user to
// fix a path that is fine; a lock met later showed SQLite's own text. Both are a busy refusal now.
TEST(StartupTest, LockedDataPathIsBusyNotBad) {
    Installation inst;
    Store other;
    other.attach(Db::AAA, inst.store.directory(Db::AAA));
    // While this transaction lives, the second Store holds the write lock on the same AAA
    // database.
    store::Transaction held(other); // holds the write lock, as another program's long run would
    try {
        initialiseDataPath(inst.store, inst.session, Date::fromYmd(2016, 3, 15));
        // Reaching this line means initialiseDataPath returned at all, with either result, while
        // the lock was held.
        FAIL() << "initialised under another process's lock";
    } catch (const store::StoreBusy& busy) {
        EXPECT_STREQ(busy.what(), store::kMsgDataBusy);
        // The fixed message goes to the user, while detail() keeps SQLite's own text, which
        // contains "locked".
        EXPECT_NE(busy.detail().find("locked"), std::string::npos);
    }
}
