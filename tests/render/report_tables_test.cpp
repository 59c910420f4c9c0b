/*
 * Checks a report's table exports: the CSV text, its CP932 form for exchange, and an xlsx
 * workbook. Most tests build the small report below, which has a heading, a two-line caption,
 * text, amount and rate cells, a blank spacing row and a bold shaded total. They then compare the
 * CSV string exactly or unzip the workbook and search its XML. The cases cover CSV quoting and
 * formula guarding, refusal of characters CP932 lacks, and the sheet's frozen captions, omitted
 * blank row and number formats.
 */
#include "render/report_tables.h"
#include "support/temp_home.h"
#include "tests/render/sample_report.h"
#include "util/cp932.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace koeki;
using reports::Align;

namespace {

reports::Report smallReport() {
    reports::Report r;
    r.jobTitle = "収支計算書";
    r.heading.title = "収 支 計 算 書";
    r.heading.periodFrom = "2016年 4月 1日から";
    r.heading.periodTo = "2017年 3月31日まで";
    r.heading.corporation = "公益財団法人みどり会";
    r.heading.unitName = "一般会計";
    // The caption with a line break is joined to 当期金額 in the CSV but keeps its break in the
    // workbook's strings.
    r.columns = {{"科　目", 30, Align::Left, false},
                 {"当期\n金額", 15, Align::Right, true},
                 {"構成比", 8, Align::Right, false},
                 {"備考", 20, Align::Left, false}};
    using test::amountCell, test::rateCell, test::textCell;
    reports::Row cash, blank, payable, total;
    // The remark holds quotes and a comma, so the CSV must quote the field and double the quotes.
    cash.cells = {textCell("　現金預金"), amountCell("1,234,567", 1234567), rateCell("12.5%", 12.5),
                  textCell("預り \"仮\" 分, 他")};
    cash.code = "10100";
    blank.blank = true;
    payable.code = "20100";
    // With only three cells, the missing remark becomes an empty last field. The rate is held as
    // 0.032 against 12.5 above, and the xlsx needs a format for each.
    payable.cells = {textCell("　未払金"), amountCell("△5,000", -5000), rateCell("3.2%", 0.032)};
    // Without a numeric value, the dash is written to the CSV as quoted text.
    total.cells = {textCell("合計"), amountCell("―", std::nullopt)};
    total.bold = total.shaded = total.ruleAbove = true;
    // The blank row gives no CSV line and no sheet row, so four rows make three data lines.
    r.rows = {cash, blank, payable, total};
    return r;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Text cells that a spreadsheet would run as formulas were written as they were.
TEST(ReportCsvTest, TextThatLooksLikeAFormulaStaysText) {
    reports::Report r;
    r.columns = {{"科目", 30, Align::Left, false}, {"金額", 15, Align::Right, true}};
    // Texts starting with =, +, - or @ get an apostrophe in front. △1 starts with none of these
    // and stays as it is, and the numeric amount -5 stays a bare number.
    for (const char* text : {"=1+2", "+SUM(A1)", "-cmd", "@x", "△1"}) {
        reports::Row row;
        row.cells = {test::textCell(text), test::amountCell("-5", -5)};
        r.rows.push_back(row);
    }
    // The code column is guarded too: -10 becomes '-10, while an empty code stays an empty field.
    r.rows.back().code = "-10";
    EXPECT_EQ(render::reportCsv(r), "\"コード\",\"科目\",\"金額\"\r\n"
                                    ",\"'=1+2\",-5\r\n,\"'+SUM(A1)\",-5\r\n,\"'-cmd\",-5\r\n,\"'@x\",-5\r\n"
                                    "\"'-10\",\"△1\",-5\r\n");
}

TEST(ReportCsvTest, OneLinePerPrintedRowWithPlainFigures) {
    EXPECT_EQ(render::reportCsv(smallReport()), "\"コード\",\"科　目\",\"当期金額\",\"構成比\",\"備考\"\r\n"
                                                "\"10100\",\"　現金預金\",1234567,12.5,\"預り \"\"仮\"\" 分, 他\"\r\n"
                                                "\"20100\",\"　未払金\",-5000,0.032,\r\n"
                                                ",\"合計\",\"―\",,\r\n");
}

TEST(ReportCsvTest, Cp932ForExchangeRefusesWhatItCannotHold) {
    auto report = smallReport();
    const std::string cp932 = render::reportCsvCp932(report);
    // Decoding the CP932 bytes gives back the UTF-8 CSV exactly, and the differing first bytes
    // show that it was converted.
    EXPECT_EQ(util::decodeCp932(cp932), render::reportCsv(report));
    EXPECT_NE(cp932.substr(0, 8), render::reportCsv(report).substr(0, 8)) << "not left in UTF-8";

    // Pads the payable row to four cells so its remark can take a character that CP932 cannot
    // encode.
    report.rows[2].cells.resize(4);
    report.rows[2].cells[3].text = "𠮷野家";
    try {
        render::reportCsvCp932(report);
        FAIL() << "no refusal";
    } catch (const Refusal& e) {
        const std::string message = e.what();
        // The refusal names the row counted from 1 with the blank row included, the column caption
        // and the code point.
        EXPECT_NE(message.find("3行目"), std::string::npos) << message;
        EXPECT_NE(message.find("「備考」"), std::string::npos) << message;
        EXPECT_NE(message.find("U+20BB7"), std::string::npos) << message;
    }
}

TEST(ReportXlsxTest, HeadingFrozenCaptionsAndNumbers) {
    test::TempDir dir;
    const std::string path = dir.str() + "r.xlsx";
    render::writeReportXlsx(smallReport(), path);
    // unzip -p prints one workbook member to standard output, which is captured through a file.
    const auto unzip = [&](const char* member) {
        const std::string out = dir.str() + "member.xml";
        const std::string cmd = "unzip -p '" + path + "' " + member + " > '" + out + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return readFile(out);
    };
    const std::string sheet = unzip("xl/worksheets/sheet1.xml");
    const std::string strings = unzip("xl/sharedStrings.xml");
    const std::string styles = unzip("xl/styles.xml");

    // Title, period, corporation, unit, a spacing row, then the captions in row 6, frozen below.
    EXPECT_NE(sheet.find(R"(<pane ySplit="6" topLeftCell="A7")"), std::string::npos) << sheet;
    for (const char* s : {"収 支 計 算 書", "2016年 4月 1日から　2017年 3月31日まで", "法人名　公益財団法人みどり会",
                          "部門区分　一般会計", "当期\n金額", "預り \"仮\" 分, 他", "―"})
        EXPECT_NE(strings.find(s), std::string::npos) << s;
    EXPECT_NE(sheet.find("<v>1234567</v>"), std::string::npos);
    EXPECT_NE(sheet.find("<v>-5000</v>"), std::string::npos);
    EXPECT_NE(sheet.find("<v>12.5</v>"), std::string::npos);
    EXPECT_NE(sheet.find("<v>0.032</v>"), std::string::npos);
    // With the captions in row 6, cash, payable and total land in rows 7 to 9.
    EXPECT_NE(sheet.find(R"(<row r="9")"), std::string::npos);
    EXPECT_EQ(sheet.find(R"(<row r="10")"), std::string::npos) << "the blank spacing line is left out";
    // Amounts with the triangle, rates shown as printed whether held as 12.5 or as 0.032.
    EXPECT_NE(styles.find(R"(formatCode="#,##0;&quot;△&quot;#,##0")"), std::string::npos) << styles;
    EXPECT_NE(styles.find(R"(formatCode="0.0&quot;%&quot;")"), std::string::npos) << styles;
    EXPECT_NE(styles.find(R"(formatCode="0.0%")"), std::string::npos) << styles;

    // An unwritable directory is reported as std::runtime_error.
    EXPECT_THROW(render::writeReportXlsx(smallReport(), dir.str() + "no/dir/r.xlsx"), std::runtime_error);
}

} // namespace
