/*
 * Checks copying tables between the AAA and WWW databases and moving them to and from CSV files
 * encoded in CP932. A copy either creates the destination with the source's key or matches rows by
 * that key, and takes an optional filter. SingleRow mode overwrites the destination's first row,
 * and an import empties the table. The export quotes text, doubles embedded quotes and writes
 * dates with slashes. A bad value in an import or a character CP932 cannot carry in an export
 * stops the call with a Refusal that names the line and field, and leaves the table or the file as
 * it was.
 */
#include "store/table_copy.h"
#include "store/table_csv.h"
#include "support/temp_home.h"
#include "util/cp932.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace koeki::store;
using koeki::Refusal;
using koeki::test::TempDir;

namespace {

struct TableUtilTest : ::testing::Test {
    TempDir dir;
    Store store;
    TableDef def{
        "acct", {text("code", 5), text("name", 40), money("amount"), date("day"), real("ratio")}, {"code"}, {}};
    void SetUp() override {
        std::filesystem::create_directories(dir.path() / "a");
        std::filesystem::create_directories(dir.path() / "w");
        store.attach(Db::AAA, dir.str() + "a/");
        store.attach(Db::WWW, dir.str() + "w/");
        store.createTable(Db::AAA, def);
        // The second row holds a comma and double quotes in its name and nulls in day and ratio,
        // which the CSV tests rely on.
        store.exec(R"(INSERT INTO "AAA"."acct" VALUES ('10100', '現金', 1200000, 20160401, 0.5),
                                                     ('10200', '預金, "普通"', -3500, NULL, NULL))");
    }
    std::vector<Record> rows(Db db, const std::string& t) {
        // Sorting by rowid returns rows in the order they were stored, which the index checks
        // below assume.
        return store.query("SELECT * FROM " + Store::qualified(db, t) + " ORDER BY rowid");
    }
    std::string file(const std::string& name) { return dir.str() + name; }
};

TEST_F(TableUtilTest, CopyCreatesTheDestinationAndMatchesByKey) {
    {
        Transaction tx(store);
        // WWW has no acct table yet, so the copy must create it with the source's primary key.
        copyTable(tx, Db::AAA, "acct", Db::WWW, "acct", KeyMode::OneField);
        tx.commit();
    }
    EXPECT_EQ(rows(Db::WWW, "acct").size(), 2u);
    EXPECT_EQ(store.tableDef(Db::WWW, "acct").primaryKey, def.primaryKey);

    store.exec(R"(UPDATE "AAA"."acct" SET amount=7 WHERE code='10100')");
    store.exec(R"(INSERT INTO "AAA"."acct" (code, name) VALUES ('10300', '有価証券'))");
    {
        Transaction tx(store);
        // With 10200 filtered out, 10100 is updated in place to 7 rather than added twice, 10300
        // is appended, and 10200 keeps the values of the first copy, including its null day.
        copyTable(tx, Db::AAA, "acct", Db::WWW, "acct", KeyMode::OneField, {"code <> ?", {std::string("10200")}, ""});
        tx.commit();
    }
    auto w = rows(Db::WWW, "acct");
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].getInt("amount"), 7);
    EXPECT_TRUE(w[1].isNull("day")); // nulls travel as nulls
    EXPECT_EQ(w[2].getText("name"), "有価証券");
}

TEST_F(TableUtilTest, SingleRowModeOverwritesTheFirstRow) {
    store.createTable(Db::WWW, def);
    store.exec(R"(INSERT INTO "WWW"."acct" (code, name) VALUES ('00000', '古い'))");
    Transaction tx(store);
    // The filter selects only 10100, and the '00000' row is replaced rather than kept beside it.
    copyTable(tx, Db::AAA, "acct", Db::WWW, "acct", KeyMode::SingleRow, {"code = ?", {std::string("10100")}, ""});
    tx.commit();
    auto w = rows(Db::WWW, "acct");
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].getText("name"), "現金");
}

TEST_F(TableUtilTest, CsvRoundTripKeepsCommasAndQuotes) {
    exportCsv(store, Db::AAA, "acct", file("acct.csv"));
    std::ifstream in(file("acct.csv"), std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    auto text = koeki::util::decodeCp932(bytes);
    // The header is 38 characters including its CRLF, and it quotes every field name.
    EXPECT_EQ(text.substr(0, 38), "\"code\",\"name\",\"amount\",\"day\",\"ratio\"\r\n");
    // Text and the date are quoted, the date printed as 2016/04/01, while numbers stay bare.
    EXPECT_NE(text.find("\"10100\",\"現金\",1200000,\"2016/04/01\",0.5\r\n"), std::string::npos);
    // The comma stays inside the quoted field and each embedded quote is doubled.
    EXPECT_NE(text.find("\"預金, \"\"普通\"\"\",-3500,"), std::string::npos);

    store.emptyTable(Db::AAA, "acct");
    // The table is emptied first, so both rows come back from the file alone, in file order.
    auto r = importCsv(store, file("acct.csv"), Db::AAA, "acct", KeyMode::SingleRow);
    EXPECT_EQ(r.rows, 2);
    auto back = rows(Db::AAA, "acct");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].getInt("amount"), 1200000);
    // The slashed date is read back into its integer form, and the null day stays null.
    EXPECT_EQ(back[0].getInt("day"), 20160401);
    EXPECT_EQ(back[1].getText("name"), "預金, \"普通\"");
    EXPECT_TRUE(back[1].isNull("day"));
}

TEST_F(TableUtilTest, ImportRefusesABadLineAndKeepsTheTable) {
    auto enc = koeki::util::encodeCp932("\"code\",\"name\",\"amount\"\r\n\"10100\",\"現金\",\"1,500\"\r\n"
                                        "\"10900\",\"雑\",abc\r\n");
    std::ofstream(file("bad.csv"), std::ios::binary) << enc.bytes;
    try {
        importCsv(store, file("bad.csv"), Db::AAA, "acct", KeyMode::OneField);
        FAIL() << "expected a refusal";
    } catch (const Refusal& e) {
        EXPECT_NE(std::string(e.what()).find("3行目"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("amount"), std::string::npos);
    }
    auto kept = rows(Db::AAA, "acct");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].getInt("amount"), 1200000);

    // With the bad line gone, "1,500" imports as 1500 into the row with the same key.
    enc = koeki::util::encodeCp932("\"code\",\"name\",\"amount\"\r\n\"10100\",\"現金\",\"1,500\"\r\n");
    std::ofstream(file("good.csv"), std::ios::binary) << enc.bytes;
    // In OneField mode the row with code 10100 is updated, and the quoted 1,500 loses its
    // separator.
    importCsv(store, file("good.csv"), Db::AAA, "acct", KeyMode::OneField);
    EXPECT_EQ(rows(Db::AAA, "acct")[0].getInt("amount"), 1500);

    // A file with only its header line changes nothing, except that SingleRow empties the table.
    std::ofstream(file("head.csv"), std::ios::binary) << "\"code\"\r\n";
    // The header names only code, and there are no data lines.
    importCsv(store, file("head.csv"), Db::AAA, "acct", KeyMode::OneField);
    EXPECT_EQ(rows(Db::AAA, "acct").size(), 2u);
    importCsv(store, file("head.csv"), Db::AAA, "acct", KeyMode::SingleRow);
    EXPECT_EQ(rows(Db::AAA, "acct").size(), 0u);
    // A file that does not exist imports 0 rows instead of throwing.
    EXPECT_EQ(importCsv(store, file("missing.csv"), Db::AAA, "acct", KeyMode::SingleRow).rows, 0);
}

TEST_F(TableUtilTest, ExportRefusesCharactersShiftJisCannotCarry) {
    store.exec(R"(UPDATE "AAA"."acct" SET name='寄付😀' WHERE code='10200')");
    try {
        exportCsv(store, Db::AAA, "acct", file("x.csv"));
        FAIL() << "expected a refusal";
    } catch (const Refusal& e) {
        EXPECT_NE(std::string(e.what()).find("3行目の「name」"), std::string::npos);
    }
    // The refusal leaves no partly written file behind.
    EXPECT_FALSE(std::filesystem::exists(file("x.csv")));
}

} // namespace
