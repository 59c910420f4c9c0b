/*
 * Checks the basic behaviour of Store on a single AAA database attached in a temporary directory:
 * table names that ignore case, null kept apart from zero, values bound as parameters, nested
 * transactions, an attach that must find an existing file, and table definitions read back from
 * what was created. SetUp creates a three-field BUMON table that most tests fill themselves.
 */
#include "store/store.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

using namespace koeki::store;
using koeki::test::TempDir;

namespace {

struct StoreTest : ::testing::Test {
    TempDir dir;
    Store store;
    void SetUp() override {
        store.attach(Db::AAA, dir.str());
        // The field order here is code, Bumonmei, F1, which the positional read below relies on.
        store.exec(R"(CREATE TABLE "AAA"."BUMON" (code INTEGER PRIMARY KEY, "Bumonmei" CHAR(40), F1 INTEGER))");
    }
};

TEST_F(StoreTest, TableNamesIgnoreCase) {
    // Inserts into Bumon while the table was created as BUMON, and reads it back as bumon.
    store.exec(R"(INSERT INTO "AAA"."Bumon" (code, "Bumonmei") VALUES (1, '一般会計'))");
    EXPECT_TRUE(store.tableExists(Db::AAA, "bumon"));
    EXPECT_TRUE(store.tableExists(Db::AAA, "BUMON"));
    EXPECT_FALSE(store.tableExists(Db::WWW, "BUMON")); // not attached
    auto row = store.queryOne(R"(SELECT * FROM "AAA"."bumon")");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->getText("Bumonmei"), "一般会計");
    // Position 1 is Bumonmei because code comes first in the CREATE statement.
    EXPECT_EQ(asText(row->at(1)), "一般会計"); // by position as well
}

TEST_F(StoreTest, NullStaysApartFromZero) {
    store.exec(R"(INSERT INTO "AAA"."BUMON" (code, F1) VALUES (1, NULL), (2, 0))");
    auto rows = store.query(R"(SELECT F1 FROM "AAA"."BUMON" ORDER BY code)");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].isNull("F1"));
    EXPECT_FALSE(rows[1].isNull("F1"));
    EXPECT_EQ(rows[0].getInt("F1"), 0); // null reads as 0 when asked as a number
}

TEST_F(StoreTest, ParametersAreNeverSql) {
    // Spliced into the SQL text, this value would close the string and drop the table. Bound as a
    // parameter, it is stored verbatim and the table survives.
    std::string hostile = "x'); DROP TABLE \"AAA\".\"BUMON\"; --";
    store.exec(R"(INSERT INTO "AAA"."BUMON" (code, "Bumonmei") VALUES (?, ?))", {std::int64_t(3), hostile});
    EXPECT_TRUE(store.tableExists(Db::AAA, "BUMON"));
    EXPECT_EQ(store.queryOne(R"(SELECT "Bumonmei" FROM "AAA"."BUMON")")->getText("Bumonmei"), hostile);
}

TEST_F(StoreTest, TransactionRollsBackUnlessCommitted) {
    // The inner transaction commits but the outer one is left by the exception without a commit,
    // so both inserts are rolled back and the count is 0.
    try {
        Transaction tx(store);
        store.exec(R"(INSERT INTO "AAA"."BUMON" (code) VALUES (1))");
        {
            Transaction inner(store);
            store.exec(R"(INSERT INTO "AAA"."BUMON" (code) VALUES (2))");
            inner.commit();
        }
        throw std::runtime_error("fails half way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(store.rowCount(Db::AAA, "BUMON"), 0);

    {
        Transaction tx(store);
        store.exec(R"(INSERT INTO "AAA"."BUMON" (code) VALUES (1))");
        {
            // This inner transaction ends without a commit, so only its row 2 is discarded, and
            // the outer commit keeps row 1.
            Transaction inner(store); // a failed inner step leaves the outer one intact
            store.exec(R"(INSERT INTO "AAA"."BUMON" (code) VALUES (2))");
        }
        tx.commit();
    }
    EXPECT_EQ(store.rowCount(Db::AAA, "BUMON"), 1);
    // Every Transaction has ended, so the depth is back to 0.
    EXPECT_EQ(store.transactionDepth(), 0);
}

TEST_F(StoreTest, MustExistDoesNotCreateAFile) {
    TempDir other;
    Store probe;
    // The third argument asks for an existing file. The directory is empty, so attach throws
    // StoreError and no database file is created.
    EXPECT_THROW(probe.attach(Db::AAA, other.str(), true), StoreError);
    EXPECT_FALSE(std::filesystem::exists(other.path() / kDatabaseFile));
}

TEST_F(StoreTest, FieldDefinitionsReadBack) {
    // The definition combines every field helper, a key, and a two-field index, so the read-back
    // below covers each field type.
    TableDef def{"t$",
                 {text("名前", 40), varText("S1", 50), int16("F"), money("金額"), date("日"), real("比")},
                 {"名前"},
                 {{"byDate", {"日", "名前"}}}};
    store.createTable(Db::AAA, def);
    // The table is created as t$ and read back as T$, which again relies on names ignoring case.
    auto back = store.tableDef(Db::AAA, "T$");
    ASSERT_EQ(back.fields.size(), def.fields.size());
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        EXPECT_EQ(back.fields[i].name, def.fields[i].name);
        EXPECT_EQ(back.fields[i].type, def.fields[i].type);
        EXPECT_EQ(back.fields[i].width, def.fields[i].width);
    }
    EXPECT_EQ(back.primaryKey, def.primaryKey);
    ASSERT_EQ(back.indexes.size(), 1u);
    EXPECT_EQ(back.indexes[0].name, "byDate");
    EXPECT_EQ(back.indexes[0].fields, (std::vector<std::string>{"日", "名前"}));
    EXPECT_EQ(store.declaredWidth(Db::AAA, "t$", "名前"), 40);
    // A money field has no declared width, so declaredWidth reports -1 for it, while a text field
    // reports its 40.
    EXPECT_EQ(store.declaredWidth(Db::AAA, "t$", "金額"), -1);
}

} // namespace
