#include "util/csv.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace koeki::util;

namespace {

using Values = std::vector<std::string>;

TEST(CsvTest, QuoteDoublesEmbeddedQuotes) {
    EXPECT_EQ(csvQuote(""), "\"\"");
    EXPECT_EQ(csvQuote("a,b"), "\"a,b\"");
    EXPECT_EQ(csvQuote("say \"hi\""), "\"say \"\"hi\"\"\"");
}

TEST(CsvTest, WriterSeparatesValuesAndEndsLinesWithCrLf) {
    CsvWriter w;
    w.add("コード", true);
    w.add("金額", true);
    w.endLine();
    w.addNumber(101);
    w.addNumber(-1200);
    w.add("2016/04/01", true);
    w.add("raw", false);
    w.endLine();
    w.endLine();
    EXPECT_EQ(w.text(), "\"コード\",\"金額\"\r\n101,-1200,\"2016/04/01\",raw\r\n\r\n");
}

TEST(CsvTest, RoundTripsCommasQuotesAndLineBreaks) {
    const std::vector<Values> rows = {
        {"科目", "摘要", "金額"},
        {"1,200", "他人の \"預り金\"", ""},
        {"二行\r\nの摘要", "LF\nだけ", "\""},
        {" 前後の空白 ", "", "末尾,"},
    };
    CsvWriter w;
    for (const auto& row : rows) {
        for (const auto& v : row)
            w.add(v, true);
        w.endLine();
    }
    const auto parsed = parseCsv(w.text());
    ASSERT_EQ(parsed.size(), rows.size());
    const int lines[] = {1, 2, 3, 6}; // the third row spans lines 3 to 5
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(parsed[i].values, rows[i]) << "row " << i;
        EXPECT_EQ(parsed[i].line, lines[i]) << "row " << i;
    }
}

TEST(CsvTest, ParsesUnquotedValuesAsWritten) {
    const auto rows = parseCsv("a b, c ,,\n1,\"x\"y,z\"w\r\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].values, (Values{"a b", " c ", "", ""}));
    EXPECT_EQ(rows[1].values, (Values{"1", "xy", "z\"w"}));
}

TEST(CsvTest, EmptyLinesMakeNoRowButCountAsLines) {
    struct Case {
        const char* text;
        std::vector<int> lines;
    } cases[] = {
        {"", {}},           {"a", {1}},      {"a\r\n", {1}}, {"a\n\nb\n\n", {1, 3}}, {"\r\n\r\na\r\nb", {3, 4}},
        {"a\rb\r", {1, 2}}, {"\"\"\n", {1}}, // an empty quoted value is a row
    };
    for (const auto& c : cases) {
        std::vector<int> lines;
        for (const auto& row : parseCsv(c.text))
            lines.push_back(row.line);
        EXPECT_EQ(lines, c.lines) << c.text;
    }
}

TEST(CsvTest, UnterminatedQuoteNamesTheLineWhereItOpened) {
    try {
        parseCsv("h1,h2\r\n1,\"ok\"\r\n2,\"never closed\r\n3,x\r\n");
        FAIL() << "no error";
    } catch (const CsvParseError& e) {
        EXPECT_EQ(e.line, 3);
    }
    EXPECT_THROW(parseCsv("\"\"\""), CsvParseError);
}

} // namespace

namespace {

// The streaming reader reads as the whole-text parser does, across buffer boundaries too.
TEST(CsvStreamReaderTest, ReadsLikeTheWholeTextParser) {
    std::string big(70000, 'x');
    for (const std::string& text :
         {std::string("a,\"b,c\"\r\n\r\n\"d\"\"e\",f\ng\rh,\"multi\r\nline\"x"), "\"" + big + "\",1\r\n2,", std::string()}) {
        auto expected = koeki::util::parseCsv(text);
        std::istringstream in(text);
        koeki::util::CsvStreamReader reader(in);
        koeki::util::CsvRow row;
        std::size_t i = 0;
        while (reader.next(row)) {
            ASSERT_LT(i, expected.size());
            EXPECT_EQ(row.values, expected[i].values);
            EXPECT_EQ(row.line, expected[i].line);
            ++i;
        }
        EXPECT_EQ(i, expected.size());
    }
    std::istringstream open("a\r\n\"never closed\r\n");
    koeki::util::CsvStreamReader reader(open);
    koeki::util::CsvRow row;
    EXPECT_TRUE(reader.next(row));
    try {
        reader.next(row);
        ADD_FAILURE();
    } catch (const koeki::util::CsvParseError& e) {
        EXPECT_EQ(e.line, 2);
    }
}

} // namespace
