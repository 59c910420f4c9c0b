/*
 * Runs the schema steps against three databases attached under a temporary home, HM, AAA and WWW,
 * and checks the resulting tables. The tests compare each table's stored fields, key and index
 * count with its TableDef, and check the consumption-tax rows seeded on an empty data path. They
 * also check that running the steps again changes nothing and that layouts from an older release
 * are widened and extended in place with their rows kept. runAll runs the three steps in a fixed
 * order, and snapshot records every schema text and row so two runs can be compared.
 */
#include "store/schema.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

using namespace koeki::store;
using koeki::test::TempDir;

namespace {

struct SchemaTest : ::testing::Test {
    TempDir home;
    Store store;
    // HM is attached at the home itself, AAA at its data directory and WWW at its WKData
    // directory. The attach paths append the directory names straight onto home.str().
    void SetUp() override {
        std::filesystem::create_directories(home.path() / "data");
        std::filesystem::create_directories(home.path() / "WKData");
        store.attach(Db::HM, home.str());
        store.attach(Db::AAA, home.str() + "data/");
        store.attach(Db::WWW, home.str() + "WKData/");
    }
    // Runs the steps in a fixed order: program directory, then data path, then work directory.
    void runAll() {
        schema::runProgramDirectoryStep(store);
        schema::runDataPathStep(store);
        schema::runWorkDirectoryStep(store);
    }
    // Everything a step could change: the schema text of every object and every row.
    std::string snapshot() {
        // Two equal snapshots mean no object was added, dropped or redefined and no value changed
        // in any table. Rows come from SELECT * without ORDER BY, so the comparison also depends
        // on the order the rows are stored in.
        std::string out;
        for (Db db : {Db::HM, Db::AAA, Db::WWW}) {
            for (auto& r : store.query(std::string("SELECT type, name, sql FROM \"") + dbName(db) +
                                       "\".sqlite_master ORDER BY name")) {
                out += asText(r.at(0)) + " " + asText(r.at(1)) + " " + asText(r.at(2)) + "\n";
                if (asText(r.at(0)) == "table")
                    for (auto& row : store.query("SELECT * FROM " + Store::qualified(db, asText(r.at(1)))))
                        for (auto& v : row.values())
                            out += asText(v) + "|";
            }
        }
        return out;
    }
};

// The number of fields each table carries, as the program's other parts count them.
TEST_F(SchemaTest, EveryTableHasItsFieldsInOrder) {
    // Each entry gives the database, the definition the schema code produces, and the field count
    // that definition must have.
    runAll();
    struct Expect {
        Db db;
        TableDef def;
        std::size_t count;
    };
    const Expect expected[] = {
        {Db::HM, schema::headM(), 28},           {Db::HM, schema::regist(), 51},
        {Db::HM, schema::pathRec(), 3},          {Db::AAA, schema::head(), 40},
        {Db::AAA, schema::bumon(), 6},           {Db::AAA, schema::kamoku(), 67},
        {Db::AAA, schema::kamoku2(), 42},        {Db::AAA, schema::hojokamoku(), 3},
        {Db::AAA, schema::mkamoku(), 40},        {Db::AAA, schema::mkamoku2(), 38},
        {Db::AAA, schema::mhojokamoku(), 13},    {Db::AAA, schema::denpyou1(), 17},
        {Db::AAA, schema::syohizei(), 12},       {Db::AAA, schema::regist2(), 61},
        {Db::WWW, schema::head(), 40},           {Db::WWW, schema::workDenpyou1(), 17},
        {Db::WWW, schema::workKamoku(), 39},     {Db::WWW, schema::workKamoku2(), 37},
        {Db::WWW, schema::workHojokamoku(), 12}, {Db::WWW, schema::tukibetu(), 34},
        {Db::WWW, schema::tukibetu2(), 35},      {Db::WWW, schema::bumonbetu(), 79},
        {Db::WWW, schema::bumonbetu2(), 80},     {Db::WWW, schema::wktbl0(), 3},
        {Db::WWW, schema::wktbl1(), 4},          {Db::WWW, schema::tekiyou(), 5},
        {Db::WWW, schema::dmemH(), 3},           {Db::WWW, schema::dmem(), 23},
        {Db::WWW, schema::inputMoto(), 17},      {Db::WWW, schema::wdenpyo(), 22},
        {Db::WWW, schema::wkBmn(), 50},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.def.name);
        // This checks the definition itself. The lines below check that the table built from it
        // holds at least those fields, with the same name, type and width at each position.
        EXPECT_EQ(e.def.fields.size(), e.count);
        auto stored = store.tableDef(e.db, e.def.name);
        ASSERT_GE(stored.fields.size(), e.def.fields.size());
        for (std::size_t i = 0; i < e.def.fields.size(); ++i) {
            EXPECT_EQ(stored.fields[i].name, e.def.fields[i].name);
            EXPECT_EQ(stored.fields[i].type, e.def.fields[i].type);
            EXPECT_EQ(stored.fields[i].width, e.def.fields[i].width);
        }
        EXPECT_EQ(stored.primaryKey, e.def.primaryKey);
        EXPECT_EQ(stored.indexes.size(), e.def.indexes.size());
    }
    // Spot checks by position: field 13 of kamoku and field 20 of Bumonbetu must carry these
    // names.
    EXPECT_EQ(store.tableDef(Db::AAA, "kamoku").fields[13].name, "FlgL");
    EXPECT_EQ(store.tableDef(Db::WWW, "Bumonbetu").fields[20].name, "部門２");
}

TEST_F(SchemaTest, EmptyDataPathGetsTablesAndTaxSeed) {
    // Runs on empty directories, so the data path gets its tables and its seed rows at the same
    // time.
    runAll();
    EXPECT_EQ(store.rowCount(Db::AAA, "syohizei"), 20); // 5 %, 8 %, 10 % and the reduced 8 %
    // The account and department tables are created but stay empty; only syohizei is seeded.
    EXPECT_EQ(store.rowCount(Db::AAA, "kamoku"), 0);
    EXPECT_EQ(store.rowCount(Db::AAA, "BUMON"), 0);
    EXPECT_TRUE(store.tableExists(Db::AAA, "Regist2"));
    // Checks one row of the seeded tax table field by field, including fields the seed leaves
    // null.
    auto r = store.queryOne(R"(SELECT * FROM "AAA"."syohizei" WHERE zeiID=13)");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->getText("zeimei"), "使途特定の特定収入");
    EXPECT_DOUBLE_EQ(r->getReal("zeiritu"), 1.08);
    EXPECT_EQ(r->getInt("kubun"), 3);
    EXPECT_DOUBLE_EQ(r->getReal("P2"), 6.3);
    EXPECT_DOUBLE_EQ(r->getReal("P4"), 63);
    EXPECT_TRUE(r->isNull("P5"));
    EXPECT_TRUE(r->isNull("S1"));
    auto reduced = store.queryOne(R"(SELECT * FROM "AAA"."syohizei" WHERE zeiID=31)");
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->getText("zeimei"), "軽減・課税科目");
    EXPECT_DOUBLE_EQ(reduced->getReal("P2"), 6.24);
    EXPECT_DOUBLE_EQ(reduced->getReal("P4"), 78);
}

// An older data path has the 15 rows up to 10 %: the next start adds the reduced band only.
TEST_F(SchemaTest, OlderTaxSeedGetsTheReducedBand) {
    runAll();
    // Deleting zeiID 30 and above leaves the 15 older rows, and id 1 is renamed by hand. After the
    // second run the table is back to 20 rows and the hand-made name survives, so the step adds
    // missing rows without rewriting existing ones.
    store.exec(R"(DELETE FROM "AAA"."syohizei" WHERE zeiID>=30)");
    store.exec(R"(UPDATE "AAA"."syohizei" SET zeimei='自分で変えた名前' WHERE zeiID=1)");
    runAll();
    EXPECT_EQ(store.rowCount(Db::AAA, "syohizei"), 20);
    EXPECT_EQ(store.queryOne(R"(SELECT zeimei FROM "AAA"."syohizei" WHERE zeiID=1)")->getText("zeimei"),
              "自分で変えた名前");
}

TEST_F(SchemaTest, RunningTheStepsTwiceChangesNothing) {
    // The second run must find nothing to create, widen or seed.
    runAll();
    auto first = snapshot();
    runAll();
    EXPECT_EQ(snapshot(), first);
}

TEST_F(SchemaTest, Regist2StaysMissingWhenTheOtherTablesExist) {
    runAll();
    // After Regist2 is dropped, the data path step runs again alone with the other tables in place
    // and must not create it again.
    store.dropTable(Db::AAA, "Regist2");
    schema::runDataPathStep(store);
    EXPECT_FALSE(store.tableExists(Db::AAA, "Regist2"));
}

// A data path and work directory written by an older release.
TEST_F(SchemaTest, OlderLayoutsAreUpgradedInPlace) {
    // The older layouts are built from the current definitions: the 職印 fields narrowed to width 6,
    // BUMON's third field set to 50, and the field lists of Mkamoku, kamoku, TEKIYOU and the work
    // kamoku cut short.
    auto oldHead = schema::head();
    for (auto& f : oldHead.fields)
        if (f.name.rfind("職印", 0) == 0)
            f.width = 6;
    auto oldBumon = schema::bumon();
    oldBumon.fields[2].width = 50;
    auto oldMkamoku = schema::mkamoku();
    oldMkamoku.fields.resize(37);
    auto oldKamoku = schema::kamoku();
    oldKamoku.fields.resize(41);
    auto oldTekiyou = schema::tekiyou();
    oldTekiyou.fields.resize(4);
    auto oldWorkKamoku = schema::workKamoku();
    oldWorkKamoku.fields.resize(36);

    // The other data-path tables are created in their current form, so only the four altered
    // definitions need upgrading in AAA.
    for (auto def : schema::dataPathTables()) {
        if (def.name == "Head")
            def = oldHead;
        if (def.name == "BUMON")
            def = oldBumon;
        if (def.name == "Mkamoku")
            def = oldMkamoku;
        if (def.name == "kamoku")
            def = oldKamoku;
        store.createTable(Db::AAA, def);
    }
    store.createTable(Db::WWW, oldHead);
    store.createTable(Db::WWW, oldTekiyou);
    store.createTable(Db::WWW, oldWorkKamoku);
    // The rows are inserted before the steps run, so the checks below show that the upgrade keeps
    // the stored values.
    store.exec(
        R"(INSERT INTO "AAA"."Head" ("法人名", "職印１", "職印５", "PM1", "会計期首") VALUES ('○○会', '理事長', '監事', 1, 20160401))");
    store.exec(
        R"(INSERT INTO "AAA"."BUMON" (code, "Bumonmei", "Path", F1) VALUES (1, '一般会計', 'C:\x', 1), (2, '公益会計', '', 0))");
    store.exec(R"(INSERT INTO "AAA"."Mkamoku" (B_ID, code, "科目名", "期首繰越") VALUES (1, '10100', '現金', 5000))");
    store.exec(R"(INSERT INTO "WWW"."Head" ("法人名", "職印２") VALUES ('○○会', '会計'))");

    runAll();

    // The table is created as Head and queried as head, which works because table names ignore
    // case.
    EXPECT_EQ(store.declaredWidth(Db::AAA, "head", "職印１"), 8);
    EXPECT_EQ(store.declaredWidth(Db::AAA, "head", "職印５"), 8);
    auto head = store.queryOne(R"(SELECT * FROM "AAA"."head")");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->getText("法人名"), "○○会");
    EXPECT_EQ(head->getText("職印１"), "理事長");
    EXPECT_EQ(head->getText("職印５"), "監事");
    EXPECT_EQ(head->getInt("PM1"), 1);
    EXPECT_EQ(head->getInt("会計期首"), 20160401);
    // A field the old row never filled stays null after the upgrade.
    EXPECT_TRUE(head->isNull("PM2"));
    EXPECT_EQ(store.rowCount(Db::AAA, "head"), 1);

    EXPECT_EQ(store.declaredWidth(Db::AAA, "BUMON", "Path"), 200);
    EXPECT_EQ(store.rowCount(Db::AAA, "BUMON"), 2);
    EXPECT_EQ(store.queryOne(R"(SELECT "Bumonmei" FROM "AAA"."BUMON" WHERE code=2)")->getText("Bumonmei"), "公益会計");

    auto mk = store.tableDef(Db::AAA, "Mkamoku");
    // The three fields the old Mkamoku lacked are added at the end, after the 37 it had. The
    // existing 期首繰越 value stays and the new fields are null.
    ASSERT_EQ(mk.fields.size(), 40u);
    EXPECT_EQ(mk.fields[37].name, "前年実績");
    EXPECT_EQ(mk.fields[39].name, "実績比");
    auto row = store.queryOne(R"(SELECT * FROM "AAA"."Mkamoku")");
    EXPECT_EQ(row->getInt("期首繰越"), 5000);
    EXPECT_TRUE(row->isNull("前年実績"));

    auto k = store.tableDef(Db::AAA, "kamoku");
    // The upgraded kamoku ends with 68 fields, one more than the 67 a new kamoku is defined with,
    // and kDeductionField comes last.
    ASSERT_EQ(k.fields.size(), 68u);
    EXPECT_EQ(k.fields[41].name, "B00");
    EXPECT_EQ(k.fields[67].name, schema::kDeductionField); // which 控除対象財産 the account holds
    EXPECT_EQ(k.fields[41].type, FieldType::Int32); // the upgrade adds them wider than a new table has them

    EXPECT_EQ(store.declaredWidth(Db::WWW, "head", "職印２"), 8);
    EXPECT_EQ(store.queryOne(R"(SELECT "職印２" FROM "WWW"."head")")->getText("職印２"), "会計");
    EXPECT_TRUE(store.hasField(Db::WWW, "TEKIYOU", "BMNFlg"));
    EXPECT_TRUE(store.hasField(Db::WWW, "kamoku", "実績比"));
    EXPECT_TRUE(store.tableExists(Db::HM, "PathRec"));
    // The upgrade must leave no table named Head$ in AAA.
    EXPECT_FALSE(store.tableExists(Db::AAA, "Head$"));

    auto afterFirst = snapshot();
    // Running the steps on the upgraded layout must change nothing further.
    runAll();
    EXPECT_EQ(snapshot(), afterFirst);
}

TEST_F(SchemaTest, OldProgramHeaderGainsPathName3) {
    auto old = schema::headM();
    // Dropping the last field of the current headM definition gives the older program header that
    // lacks PathName3.
    old.fields.pop_back(); // no PathName3
    store.createTable(Db::HM, old);
    store.exec(R"(INSERT INTO "HM"."headM" ("法人名") VALUES ('○○会'))");
    // Only the program directory step runs here, and it must add the field at width 100 without
    // losing the stored 法人名.
    schema::runProgramDirectoryStep(store);
    EXPECT_EQ(store.declaredWidth(Db::HM, "headM", "PathName3"), 100);
    EXPECT_EQ(store.queryOne(R"(SELECT "法人名" FROM "HM"."headM")")->getText("法人名"), "○○会");
}

} // namespace
