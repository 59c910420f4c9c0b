#include "support/installation.h"
#include "util/cp932.h"
#include "util/errors.h"
#include "vouchers/voucher_csv.h"
#include "vouchers/voucher_store.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace koeki;
using namespace koeki::vouchers;
using koeki::util::Money;

namespace {

struct VoucherCsvTest : ::testing::Test {
    test::Installation inst;
    store::Store& s = inst.store;
    void SetUp() override {
        s.exec(R"(INSERT INTO "AAA"."kamoku" (code, "科目名", FlgA, FlgB, FlgD) VALUES
                  ('10110', '現金', 0, 1, NULL), ('10210', '普通預金', 0, 1, 1), ('50100', '消耗品費', 0, 2, NULL))");
        s.exec(R"(INSERT INTO "AAA"."hojokamoku" (kamoku_CD, hojo_CD) VALUES ('10210', '001'))");
        inst.session.numberingMode = 1;
        inst.session.unitNames[1] = "一般会計";
    }
    void write(const std::string& name, const std::string& utf8) {
        std::ofstream(inst.home() + name, std::ios::binary) << util::encodeCp932(utf8).bytes;
    }
    std::vector<std::string> stored() {
        std::vector<std::string> out;
        for (auto& r : s.query(R"(SELECT * FROM "AAA"."denpyou1" ORDER BY SNo, Sub_No)")) {
            std::string line;
            for (auto& v : r.values())
                line += store::asText(v) + "|";
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(VoucherCsvTest, RoundTripKeepsCommasAndQuotes) {
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, RHcode, Lkingaku, Rkingaku, tekiyou1,
              tekiyou2, FlgT, FlgW) VALUES
              (10001, 1, 20160410, '50100', '10210', '001', 1200, 1200, '文具, "A4" 用紙', 'テスト', 1, 0),
              (10002, 1, 20160411, '50100', '10110', NULL, 50, 50, '切手', '', 1, 0))");
    auto before = stored();
    exportVouchers(s, inst.home() + "Denpyo.CSV", 1, 999999);
    s.emptyTable(store::Db::AAA, "denpyou1");
    auto r = importVouchers(s, inst.session, inst.home() + "Denpyo.CSV", ImportMode::Sync, 1);
    EXPECT_EQ(r.lines, 2);
    EXPECT_EQ(stored(), before);

    // Append mode gives the file's vouchers the next numbers of the unit.
    r = importVouchers(s, inst.session, inst.home() + "Denpyo.CSV", ImportMode::Append, 1);
    EXPECT_EQ(r.vouchers, 2);
    auto list = voucherNumbers(s, 1, 1);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[3].number, 10004);
}

TEST_F(VoucherCsvTest, BrokenLineImportsNothing) {
    write("bad.csv", "10001,1,\"2016/04/10\",\"50100\",\"10110\",,,100,100,\"a\",\"\",,,1,,,0\r\n"
                     "10002,1,\"2016/04/31\",\"50100\",\"10110\",,,100,100,\"b\",\"\",,,1,,,0\r\n");
    try {
        importVouchers(s, inst.session, inst.home() + "bad.csv", ImportMode::Sync, 1);
        FAIL() << "expected a refusal";
    } catch (const Refusal& e) {
        EXPECT_NE(std::string(e.what()).find("2行目"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(stored().empty());

    // An unbalanced voucher is refused as well, naming its first line.
    // Its difference ended the message with the stop sentence run on: "貸借差額：10取り込みを中止しました。".
    write("unbalanced.csv", "10001,1,\"2016/04/10\",\"50100\",\"10110\",,,100,90,\"a\",\"\",,,1,,,0\r\n");
    try {
        importVouchers(s, inst.session, inst.home() + "unbalanced.csv", ImportMode::Sync, 1);
        FAIL() << "expected a refusal";
    } catch (const Refusal& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("1行目"), std::string::npos) << text;
        EXPECT_NE(text.find("貸借差額：10\n取り込みを中止しました。"), std::string::npos) << text;
    }
    EXPECT_TRUE(stored().empty());
}

TEST_F(VoucherCsvTest, SubAccountCodesAndUnitFilter) {
    write("v.csv", "\"SNo\",\"Sub_No\",\"hizuke\",\"Lcode\",\"Rcode\",\"LHcode\",\"RHcode\",\"Lkingaku\",\"Rkingaku\","
                   "\"tekiyou1\",\"tekiyou2\",\"LflgS\",\"RflgS\",\"FlgT\",\"FlgU\",\"FlgV\",\"FlgW\"\r\n"
                   "7,1,\"2016/04/10\",\"10210\",\"10110\",\"1\",,\"1,000\",1000,\"預入\",\"\",,,1,,,0\r\n"
                   "8,1,\"2016/04/10\",\"50100\",\"10110\",,,300,300,\"他会計\",\"\",,,2,,,0\r\n");
    auto r = importVouchers(s, inst.session, inst.home() + "v.csv", ImportMode::Append, 1);
    EXPECT_EQ(r.lines, 1); // unit 2's line is not this unit's
    auto lines = readVoucher(s, 10001);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].line.debit.subCode, "001");
    EXPECT_EQ(lines[0].line.debit.amount, Money(1000));

    EXPECT_EQ(lastImportMode(s), ImportMode::Append);
    setLastImportMode(s, ImportMode::Sync);
    EXPECT_EQ(lastImportMode(s), ImportMode::Sync);
}

} // namespace
