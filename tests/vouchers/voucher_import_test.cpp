// Voucher import: every bad line is refused with its line number and nothing changes; good files
// in CP932 or UTF-8 import exactly.
#include "masters/chart_tools.h"
#include "masters/pickers.h"
#include "support/installation.h"
#include "util/cp932.h"
#include "util/errors.h"
#include "vouchers/voucher_csv.h"
#include "vouchers/voucher_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace koeki;
using namespace koeki::vouchers;

namespace {

struct VoucherImportTest : ::testing::Test {
    test::Installation inst;
    store::Store& s = inst.store;

    void SetUp() override {
        s.exec(R"(INSERT INTO "AAA"."kamoku" (code, "科目名", FlgA, FlgB, FlgD, A00) VALUES
                  ('10110', '現金', 0, 1, NULL, 100), ('10210', '普通預金', 0, 1, 1, 0),
                  ('50100', '消耗品費', 0, 2, NULL, 100), ('90000', '流動資産合計', 3, 1, NULL, 0))");
        s.exec(R"(INSERT INTO "AAA"."kamoku" (code, "科目名", FlgA, FlgB, FlgG, A00) VALUES ('61000', '他会計振替額', 0, 2, 30, 0))");
        s.exec(R"(INSERT INTO "AAA"."hojokamoku" (kamoku_CD, hojo_CD, "補助科目名") VALUES ('10210', '001', 'みどり銀行'))");
        s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1, FlgT, FlgW)
                  VALUES (10001, 1, 20160405, '50100', '10110', 500, 500, '既存', 1, 0),
                         (20001, 1, 20160406, '50100', '10110', 700, 700, '公益', 2, 0))");
        inst.session.numberingMode = 1;
        inst.session.unitNames[1] = "一般会計";
        inst.session.unitNames[2] = "公益会計";
    }

    std::string path(const std::string& name) { return inst.home() + name; }
    void writeRaw(const std::string& name, const std::string& bytes) {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    void writeCp932(const std::string& name, const std::string& utf8) {
        auto enc = util::encodeCp932(utf8);
        ASSERT_TRUE(enc.ok);
        writeRaw(name, enc.bytes);
    }
    // Every row of every table of the data path.
    std::string dump() {
        std::string out;
        for (auto& t : s.query(R"(SELECT name FROM "AAA".sqlite_master WHERE type='table' ORDER BY name)")) {
            std::string name = store::asText(t.at(0));
            out += "[" + name + "]\n";
            for (auto& r : s.query("SELECT * FROM " + store::Store::qualified(store::Db::AAA, name)))
                for (auto& v : r.values())
                    out += store::asText(v) + (store::isNull(v) ? "∅|" : "|");
            out += "\n";
        }
        return out;
    }
};

const std::string kHeader = "\"SNo\",\"Sub_No\",\"hizuke\",\"Lcode\",\"Rcode\",\"LHcode\",\"RHcode\",\"Lkingaku\","
                            "\"Rkingaku\",\"tekiyou1\",\"tekiyou2\",\"LflgS\",\"RflgS\",\"FlgT\",\"FlgU\",\"FlgV\","
                            "\"FlgW\"\r\n";
// A valid line of unit 1 with number n and line l.
std::string good(int n, int l = 1, const std::string& amount = "100") {
    return std::to_string(n) + "," + std::to_string(l) + ",\"2016/04/10\",\"50100\",\"10110\",,," + amount + "," +
           amount + ",\"a\",\"\",,,1,,,0\r\n";
}

struct BadFile {
    const char* name;
    std::string content; // UTF-8, written as CP932 unless raw
    ImportMode mode;
    int line;           // the line the message must name (0: none)
    const char* phrase; // a further part of the message, or ""
    bool raw = false;
    int numbering = 1;
};

TEST_F(VoucherImportTest, EveryBadFileIsRefusedNamingTheLineAndChangesNothing) {
    const BadFile cases[] = {
        {"unbalanced", good(10002) + "10003,1,\"2016/04/10\",\"50100\",\"10110\",,,100,90,\"a\",\"\",,,1,,,0\r\n",
         ImportMode::Sync, 2, "伝票番号 10003"},
        {"impossible date", good(10002) + "10003,1,\"2016/04/31\",\"50100\",\"10110\",,,1,1,\"\",\"\",,,1,,,0\r\n",
         ImportMode::Sync, 2, "hizuke"},
        {"amount with letters", "10002,1,\"2016/04/10\",\"50100\",\"10110\",,,1O0,100,\"a\",\"\",,,1,,,0\r\n",
         ImportMode::Sync, 1, "Lkingaku"},
        {"unterminated quote", good(10002) + "10003,1,\"2016/04/10\r\n", ImportMode::Sync, 2, "引用符"},
        {"number beyond int32",
         "4294967297,1,\"2016/04/02\",\"50100\",\"10110\",\"\",\"\",100,200,\"a\",\"\",,,1,,,0\r\n", ImportMode::Sync,
         1, "SNo"},
        {"number of 11 digits",
         good(10002) + "99999999999,1,\"2016/04/10\",\"50100\",\"10110\",,,1,1,\"\",\"\",,,1,,,0\r\n",
         ImportMode::Sync, 2, "SNo"},
        {"other unit's range", good(20001), ImportMode::Sync, 1, "10001～19999"},
        {"number 0", good(0), ImportMode::Sync, 1, "SNo"},
        {"negative number", good(-5), ImportMode::Sync, 1, "SNo"},
        {"line number 0", good(10002, 0), ImportMode::Sync, 1, "Sub_No"},
        {"same line twice", good(10002, 1) + good(10002, 1), ImportMode::Sync, 2, "重なって"},
        {"voucher split in the file", good(10002) + good(10003) + good(10002, 2), ImportMode::Sync, 3,
         "前の方"},
        {"lines of two units",
         good(10002) + "10002,2,\"2016/04/10\",\"50100\",\"10110\",,,5,5,\"b\",\"\",,,2,,,0\r\n", ImportMode::Append,
         2, "会計"},
        {"unknown account", "10002,1,\"2016/04/10\",\"99999\",\"10110\",,,100,100,\"a\",\"\",,,1,,,0\r\n",
         ImportMode::Append, 1, "99999"},
        {"letters for an account", "10002,1,\"2016/04/10\",\"50100\",\"ABCDE\",,,100,100,\"a\",\"\",,,1,,,0\r\n",
         ImportMode::Append, 1, "ABCDE"},
        {"total row as account", "10002,1,\"2016/04/10\",\"90000\",\"10110\",,,100,100,\"a\",\"\",,,1,,,0\r\n",
         ImportMode::Append, 1, "90000"},
        {"sub-account not in the chart", "10002,1,\"2016/04/10\",\"10210\",\"10110\",\"777\",,1,1,\"\",\"\",,,1,,,0\r\n",
         ImportMode::Append, 1, "777"},
        {"sub-account of letters", "10002,1,\"2016/04/10\",\"10210\",\"10110\",\"abc\",,1,1,\"\",\"\",,,1,,,0\r\n",
         ImportMode::Append, 1, "LHcode"},
        {"sub-account of 4 digits", "10002,1,\"2016/04/10\",\"10210\",\"10110\",\"9999\",,1,1,\"\",\"\",,,1,,,0\r\n",
         ImportMode::Append, 1, "LHcode"},
        {"sub-account missing", "10002,1,\"2016/04/10\",\"10210\",\"10110\",,,1,1,\"\",\"\",,,1,,,0\r\n",
         ImportMode::Append, 1, "補助科目"},
        {"amount of 19 digits",
         good(10002) + good(10003, 1, "5000000000000000000") + good(10004, 1, "5000000000000000000"),
         ImportMode::Append, 2, "13桁"},
        {"amount of 14 digits", good(10002, 1, "10000000000000"), ImportMode::Append, 1, "13桁"},
        {"nine fields", good(10002) + "10003,1,\"2016/04/10\",\"50100\",\"10110\",,,100,100\r\n", ImportMode::Append,
         2, "項目の数"},
        {"eighteen fields", "10002,1,\"2016/04/10\",\"50100\",\"10110\",,,100,100,\"a\",\"\",,,1,,,0,9\r\n",
         ImportMode::Append, 1, "項目の数"},
        {"unit blank", "10002,1,\"2016/04/10\",\"50100\",\"10110\",,,100,100,\"a\",\"\",,,,,,0\r\n",
         ImportMode::Append, 1, "FlgT"},
        {"unit x", "10002,1,\"2016/04/10\",\"50100\",\"10110\",,,100,100,\"a\",\"\",,,x,,,0\r\n", ImportMode::Append,
         1, "FlgT"},
        {"unit 99", "10002,1,\"2016/04/10\",\"50100\",\"10110\",,,100,100,\"a\",\"\",,,99,,,0\r\n", ImportMode::Append,
         1, "FlgT"},
        {"non-numeric first number", "abc,1,\"2016/04/10\",\"50100\",\"10110\",,,100,100,\"a\",\"\",,,1,,,0\r\n" +
                                         good(10002),
         ImportMode::Append, 1, "SNo"},
        {"description over 40 bytes",
         "10002,1,\"2016/04/10\",\"50100\",\"10110\",,,1,1,\"あいうえおかきくけこさしすせそたちつてとな\",\"\",,,1,,,0\r\n",
         ImportMode::Append, 1, "tekiyou1"},
        {"code of 5000 characters",
         "10002,1,\"2016/04/10\",\"" + std::string(5000, '5') + "\",\"10110\",,,1,1,\"\",\"\",,,1,,,0\r\n",
         ImportMode::Append, 1, "Lcode"},
        {"invalid CP932", "10002,1,\"2016/04/10\",\"50100\",\"10110\",,,1,1,\"\x81\x7f\xff\",\"\",,,1,,,0\r\n",
         ImportMode::Append, 1, "tekiyou1", true},
        {"invalid UTF-8 after a BOM",
         "\xEF\xBB\xBF" + good(10002) + "10003,1,\"2016/04/10\",\"50100\",\"10110\",,,1,1,\"\xE3\x81\",\"\",,,1,,,0\r\n",
         ImportMode::Append, 2, "tekiyou1", true},
        {"NUL", std::string("10002,1,\"2016/04/10\",\"50100\",\"10110\",,,1,1,\"a") + '\0' + "b\",\"\",,,1,,,0\r\n",
         ImportMode::Append, 1, "NUL", true},
        {"empty file", "", ImportMode::Append, 0, "何も読み込みませんでした"},
        {"header only", kHeader, ImportMode::Sync, 0, "何も読み込みませんでした"},
        {"only other units", "30001,1,\"2016/04/10\",\"50100\",\"10110\",,,1,1,\"\",\"\",,,3,,,0\r\n",
         ImportMode::Append, 0, "何も読み込みませんでした"},
        {"file number quoted, not the new one", "7,1,\"2016/04/10\",\"50100\",\"10110\",,,100,90,\"a\",\"\",,,1,,,0\r\n",
         ImportMode::Append, 1, "伝票番号 7 "},
        {"one sequence: another unit's voucher", "20001,1,\"2016/04/10\",\"50100\",\"10110\",,,1,1,\"\",\"\",,,1,,,0\r\n",
         ImportMode::Sync, 1, "会計 2", false, 0},
        {"internal-transaction line with unequal sides",
         good(10002) + "10003,1,\"2016/04/10\",\"50100\",\"61000\",,,2790,212300,\"a\",\"\",,,1,,,0\r\n"
                       "10003,2,\"2016/04/10\",\"10110\",,,,209510,,\"a\",\"\",,,1,,,0\r\n",
         ImportMode::Sync, 2, "内部取引の科目の行は借方と貸方を同じ金額にしてください（伝票番号【10003】の番号【1】）"},
        {"unregistered unit", "5,1,\"2016/04/10\",\"50100\",\"10110\",,,1,1,\"\",\"\",,,7,,,0\r\n", ImportMode::Append,
         1, "会計 7", false, 0},
    };
    const std::string before = dump();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        inst.session.numberingMode = c.numbering;
        if (c.raw)
            writeRaw("bad.csv", c.content);
        else
            writeCp932("bad.csv", c.content);
        try {
            importVouchers(s, inst.session, path("bad.csv"), c.mode, 1);
            ADD_FAILURE() << "accepted";
        } catch (const Refusal& e) {
            std::string msg = e.what();
            if (c.line > 0)
                EXPECT_EQ(msg.rfind(std::to_string(c.line) + "行目", 0), 0u) << msg;
            EXPECT_NE(msg.find(c.phrase), std::string::npos) << msg;
        }
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(VoucherImportTest, Utf8FilesWithAndWithoutMarkImportAsWritten) {
    const std::string line = "1,1,\"2016/04/10\",\"50100\",\"10110\",,,100,100,\"①髙﨑 '; drop table\",\"%\",,,1,,,0\r\n";
    for (const std::string& bom : {std::string(), std::string("\xEF\xBB\xBF")}) {
        writeRaw("u.csv", bom + kHeader + line);
        auto r = importVouchers(s, inst.session, path("u.csv"), ImportMode::Append, 1);
        EXPECT_EQ(r.lines, 1);
        auto stored = readVoucher(s, 10001 + (bom.empty() ? 1 : 2));
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].line.description1, "①髙﨑 '; drop table");
        EXPECT_EQ(stored[0].line.description2, "%");
    }
}

TEST_F(VoucherImportTest, SyncReplacesOnlyTheUnitsOwnLinesWithinItsRange) {
    writeCp932("s.csv", "10001,1,\"2016/04/05\",\"50100\",\"10110\",,,800,800,\"直し\",\"\",,,1,,,0\r\n" +
                            good(10009, 3));
    auto r = importVouchers(s, inst.session, path("s.csv"), ImportMode::Sync, 1);
    EXPECT_EQ(r.vouchers, 2);
    auto v = readVoucher(s, 10001);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].line.debit.amount, util::Money(800));
    ASSERT_EQ(readVoucher(s, 10009).size(), 1u);
    EXPECT_EQ(readVoucher(s, 10009)[0].line.subNo, 3);
    EXPECT_EQ(readVoucher(s, 20001)[0].line.debit.amount, util::Money(700));
}

TEST_F(VoucherImportTest, EntryRefusesAmountsOver13Digits) {
    Voucher v;
    v.date = util::Date::fromYmd(2016, 4, 10);
    v.unit = 1;
    Line l;
    l.subNo = 1;
    l.debit = {"50100", "", util::Money(10'000'000'000'000), std::nullopt};
    l.credit = {"10110", "", util::Money(10'000'000'000'000), std::nullopt};
    v.lines = {l};
    auto failure = validateVoucher(s, v, util::Date::fromYmd(2016, 4, 1));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, kMsgAmountTooLarge);
    v.lines[0].debit.amount = v.lines[0].credit.amount = util::Money(util::kMaxVoucherAmount);
    EXPECT_FALSE(validateVoucher(s, v, util::Date::fromYmd(2016, 4, 1)));
}

TEST(MoneyOverflowTest, SumsStopInsteadOfWrapping) {
    util::Money big(5'000'000'000'000'000'000);
    EXPECT_THROW(big + big, Refusal);
    EXPECT_THROW(-big - big - big, Refusal);
    EXPECT_THROW(-util::Money(INT64_MIN), Refusal);
    util::Money m(1);
    EXPECT_EQ((m += util::Money(2)).yen(), 3);
}

} // namespace

namespace {

// Exports used to overwrite whatever file they were given, the open database included.
TEST_F(VoucherImportTest, ExportsRefuseTheOpenDatabases) {
    const std::string before = dump();
    for (const std::string& target : {inst.home() + "2016/koeki.db", inst.home() + "koeki.db",
                                      inst.home() + "2016/koeki.db-wal", inst.home() + "WKData/koeki.db"}) {
        SCOPED_TRACE(target);
        EXPECT_THROW(exportVouchers(s, target, 1, 999999), Refusal);
        EXPECT_THROW(masters::exportDisplayMarks(s, target), Refusal);
    }
    // The chart goes to fixed names in a folder: reached through a link, the database is refused too.
    std::filesystem::create_directory(inst.home() + "chart");
    std::filesystem::create_symlink(inst.home() + "2016/koeki.db", inst.home() + "chart/kamoku.CSV");
    EXPECT_THROW(masters::exportChartCsv(s, inst.home() + "chart/"), Refusal);
    EXPECT_EQ(dump(), before);
}

} // namespace
