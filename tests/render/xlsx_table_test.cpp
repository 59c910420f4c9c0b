#include "render/xlsx_table.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace koeki::render;

TEST(XlsxTableTest, WritesAWorkbookWithTextAndNumbers) {
    koeki::test::TempDir dir;
    TableExport t;
    t.sheet = "按分比";
    t.headers = {"code", "科目名", "金額"};
    t.rows = {{{"50100"}, {"消耗品費"}, {"", 1200000}}, {{"50200"}, {"通信費, \"郵送\""}, {"", -3500, true}}};
    std::string path = dir.str() + "t.xlsx";
    writeXlsx(t, path);
    // An .xlsx is a zip: the sheet and shared strings must be inside.
    std::string cmd = "unzip -p '" + path + "' xl/sharedStrings.xml > '" + dir.str() + "s.xml' 2>/dev/null";
    if (std::system(cmd.c_str()) == 0) {
        std::ifstream in(dir.str() + "s.xml");
        std::string xml{std::istreambuf_iterator<char>(in), {}};
        EXPECT_NE(xml.find("消耗品費"), std::string::npos);
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_EQ(bytes.substr(0, 2), "PK");

    EXPECT_EQ(toTsv(t), "code\t科目名\t金額\n50100\t消耗品費\t1200000\n50200\t通信費, \"郵送\"\t-3500\n");
    EXPECT_THROW(writeXlsx(t, dir.str() + "missing/dir/t.xlsx"), std::runtime_error);
}
