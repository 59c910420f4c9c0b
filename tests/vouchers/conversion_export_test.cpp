// The conversion export cleans descriptions in the files only and writes no unit password.
#include "support/installation.h"
#include "util/cp932.h"
#include "vouchers/conversion_export.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace koeki;

namespace {

std::string readCp932(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return util::decodeCp932(ss.str());
}

TEST(ConversionExportTest, DescriptionsAreCleanedInTheCopyOnly) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"A B,C", "ABC"},
        {"会費･年会費", "会費・年会費"},
        {std::string(39, 'x') + "あ", std::string(39, 'x')}, // a double-byte character is not split
        {std::string(38, 'x') + "あ", std::string(38, 'x') + "あ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vouchers::cleanConversionDescription(c.in), c.out) << c.in;

    test::Installation inst;
    inst.store.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1,
                       FlgT, FlgW) VALUES (1, 1, 20160501, '50110', '10110', 100, 100, '会議 費,用', 1, 0))");
    inst.store.exec(R"(UPDATE "AAA"."BUMON" SET PassHash='hash-of-secret', F2=4817 WHERE code=1)");
    std::string folder = inst.home() + "conv/";
    auto r = vouchers::conversionExport(inst.store, folder);
    EXPECT_EQ(r.voucherLines, 1);
    EXPECT_NE(readCp932(folder + "Convdenpyou1.CSV").find("\"会議費用\""), std::string::npos);
    EXPECT_EQ(store::asText(inst.store.queryOne(R"(SELECT tekiyou1 FROM "AAA"."denpyou1")")->at(0)), "会議 費,用");
    std::string bumon = readCp932(folder + "ConvBUMON.CSV");
    EXPECT_EQ(bumon.find("hash-of-secret"), std::string::npos);
    EXPECT_EQ(bumon.find("4817"), std::string::npos);
    EXPECT_EQ(bumon.find("PassHash"), std::string::npos);
}

} // namespace
