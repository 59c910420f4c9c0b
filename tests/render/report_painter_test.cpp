// Report pages as the user receives them: the PDF is read back with poppler's pdftotext, pdffonts
// and pdfinfo, so these tests see what a viewer, a search or a copy sees.
#include "render/report_painter.h"
#include "support/temp_home.h"
#include "tests/render/sample_report.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPdfWriter>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>

using namespace koeki;

namespace {

void ensureGuiApplication() {
    if (QGuiApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "koeki_render_tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv); // lives as long as the test program
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs a poppler tool on a PDF and returns what it printed; pdftotext is told to print ("-").
std::string run(const std::string& tool, const std::string& pdf, const std::string& out) {
    const std::string toStdout = tool.starts_with("pdftotext") ? " -" : "";
    const std::string cmd = tool + " '" + pdf + "'" + toStdout + " > '" + out + "' 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return readFile(out);
}

std::string withoutBlanks(std::string s) {
    std::erase(s, ' ');
    return s;
}

std::vector<std::string> splitPages(const std::string& text) {
    std::vector<std::string> pages;
    std::size_t start = 0;
    for (std::size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1)
        pages.push_back(text.substr(start, ff - start));
    return pages;
}

// Code points U+2E80-U+2FDF (CJK radicals): three-byte UTF-8 E2 BA 80 .. E2 BF 9F.
bool hasRadical(const std::string& utf8) {
    for (std::size_t i = 0; i + 2 < utf8.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(utf8[i]), b1 = static_cast<unsigned char>(utf8[i + 1]);
        if (b0 == 0xE2 && b1 >= 0xBA && b1 <= 0xBF)
            return true;
    }
    return false;
}

struct Word {
    double xMin, yMin, xMax, yMax;
    std::string text;
};

std::vector<Word> wordsOfFirstPage(const std::string& bboxHtml) {
    const std::string page = bboxHtml.substr(0, bboxHtml.find("</page>"));
    static const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::vector<Word> words;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    return words;
}

constexpr double kPt = 72 / 25.4;

class ReportPainterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureGuiApplication(); }

    std::string pdf(const reports::Report& report, const std::string& name = "r.pdf") {
        const std::string path = dir.str() + name;
        render::writePdf(report, QString::fromStdString(path));
        return path;
    }
    std::string text(const std::string& pdfPath) { return run("pdftotext -layout", pdfPath, dir.str() + "out.txt"); }

    test::TempDir dir;
};

// Copied or searched PDF text used to read ⾦ (U+2F8F), ⽅, ⽬, ⾼, ⽇, ⽉ (Kangxi radicals) for
// 金, 方, 目, 高, 日, 月: the writer's ToUnicode map took the lowest code point of the shared glyph.
TEST_F(ReportPainterTest, EveryPageCarriesTheHeadingAndReadsAsOrdinaryKanji) {
    const auto report = test::sampleTrialBalance(60);
    QPdfWriter counted(QString::fromStdString(dir.str() + "counted.pdf"));
    const int painted = render::paintReport(report, counted);

    const std::string all = text(pdf(report));
    const auto pages = splitPages(all);
    ASSERT_GT(painted, 1);
    EXPECT_EQ(static_cast<int>(pages.size()), painted);

    EXPECT_FALSE(hasRadical(all));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const std::string page = withoutBlanks(pages[i]);
        for (const char* expected :
             {"合計残高試算表", "2016年4月1日から", "2017年3月31日まで", "法人名公益財団法人みどり会",
              "部門区分一般会計", "科目", "借方金額", "貸方金額", "理事長", "担当"})
            EXPECT_NE(page.find(expected), std::string::npos) << expected;
        EXPECT_NE(page.find("-" + std::to_string(i + 1) + "-"), std::string::npos);
    }
    for (const char* expected : {"現金預金", "事業費／給料手当", "1,234,567", "△543,209", "100.0%",
                                 // a name far wider than its column is condensed, never cut
                                 "什器備品）"})
        EXPECT_NE(all.find(expected), std::string::npos) << expected;

    const std::string info = run("pdfinfo", dir.str() + "r.pdf", dir.str() + "info.txt");
    EXPECT_NE(info.find("合計残高試算表"), std::string::npos) << "job title as the document title";
}

TEST_F(ReportPainterTest, EmbedsTheRenamedReportFonts) {
    const std::string fonts = run("pdffonts", pdf(test::sampleTrialBalance(5)), dir.str() + "fonts.txt");
    std::regex embedded(R"(Koeki(Gothic|Mincho)\s.*\byes\b)");
    EXPECT_EQ(std::distance(std::sregex_iterator(fonts.begin(), fonts.end(), embedded), std::sregex_iterator()), 2)
        << fonts;
    EXPECT_EQ(fonts.find("IPAex"), std::string::npos) << fonts;
}

// Long texts are condensed into their boxes: nothing crosses a column rule or runs into the stamps.
TEST_F(ReportPainterTest, TextsStayInsideTheirBoxes) {
    auto report = test::sampleTrialBalance(20);
    report.heading.title = "正味財産増減計算書内訳表（公益目的事業会計）";
    report.rows[1].cells[1] = test::sampleAmountCell(-123456789012LL);
    const auto words = wordsOfFirstPage(run("pdftotext -bbox", pdf(report), dir.str() + "bbox.html"));
    ASSERT_FALSE(words.empty());

    double total = 0;
    for (const auto& c : report.columns)
        total += c.width;
    const double left = 15 * kPt, width = 180 * kPt;
    const double nameRight = left + report.columns[0].width / total * width;
    const double firstAmountRight = left + (report.columns[0].width + report.columns[1].width) / total * width;
    const double stampsLeft = left + width - 5 * 13 * kPt;

    int checked = 0;
    for (const auto& w : words) {
        if (w.text.find("減価償却費") != std::string::npos) {
            EXPECT_GT(w.xMin, left);
            EXPECT_LE(w.xMax, nameRight) << w.text;
            ++checked;
        }
        if (w.text == "△123,456,789,012") {
            EXPECT_GT(w.xMin, nameRight);
            EXPECT_LE(w.xMax, firstAmountRight);
            ++checked;
        }
        if (w.text.find("正味財産") != std::string::npos) {
            EXPECT_LT(w.xMax, stampsLeft);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 3);
}

struct PagingCase {
    const char* name;
    int rows;
    std::vector<int> breaksBefore;
    bool landscape;
    int pages;
};

void PrintTo(const PagingCase& c, std::ostream* os) {
    *os << c.name;
}

class ReportPagingTest : public ReportPainterTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(ReportPagingTest, PagesAndPaper) {
    const auto& c = GetParam();
    auto report = test::sampleTrialBalance(c.rows);
    for (int i : c.breaksBefore)
        report.rows[static_cast<std::size_t>(i)].pageBreakBefore = true;
    if (c.landscape)
        report.orientation = reports::Orientation::Landscape;

    QPdfWriter writer(QString::fromStdString(dir.str() + "p.pdf"));
    EXPECT_EQ(render::paintReport(report, writer), c.pages);
    const std::string info = run("pdfinfo", dir.str() + "p.pdf", dir.str() + "info.txt");
    EXPECT_NE(info.find("Pages:           " + std::to_string(c.pages) + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find(c.landscape ? "842 x 595" : "595 x 842"), std::string::npos) << info;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportPagingTest,
                         ::testing::Values(PagingCase{"one_page", 10, {}, false, 1},
                                           PagingCase{"forced_breaks", 10, {3, 7}, false, 3},
                                           PagingCase{"break_on_first_row_adds_no_page", 10, {0}, false, 1},
                                           PagingCase{"landscape_holds_fewer_rows", 30, {}, true, 2},
                                           PagingCase{"portrait_holds_thirty", 30, {}, false, 1},
                                           PagingCase{"no_rows", 0, {}, false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportPainterTest, AReportWithoutRowsSaysSo) {
    auto report = test::sampleTrialBalance(0);
    const std::string page = withoutBlanks(text(pdf(report)));
    EXPECT_NE(page.find("印刷する行がありません。"), std::string::npos) << page;
    EXPECT_NE(page.find("合計残高試算表"), std::string::npos);
}

// Footnotes under the last row: line breaks kept, a line wider than the page wrapped (never cut),
// and text that does not fit goes on to pages of its own, without heading or captions.
TEST_F(ReportPainterTest, ClosingTextWrapsOntoFurtherPages) {
    auto report = test::sampleTrialBalance(20);
    report.firstPageNumber = 5;
    report.heading.amountUnit = "（単位　　円）";
    std::string notes = "１．重要な会計方針\n";
    for (int i = 0; i < 12; ++i)
        notes += "長い注記の行" + std::to_string(i % 10);
    notes += "\n";
    for (int i = 0; i < 60; ++i)
        notes += "注記" + std::to_string(i) + "\n";
    notes += "最後の行";
    report.closingText = notes;
    const auto pages = splitPages(text(pdf(report)));
    ASSERT_GE(pages.size(), 2u);
    const std::string first = withoutBlanks(pages[0]);
    EXPECT_NE(first.find("重要な会計方針"), std::string::npos);
    EXPECT_NE(first.find("（単位"), std::string::npos);
    EXPECT_NE(first.find("-5-"), std::string::npos);
    std::string all;
    for (const auto& p : pages)
        all += withoutBlanks(p);
    std::erase(all, '\n');
    for (int i = 0; i < 12; ++i)
        EXPECT_NE(all.find("長い注記の行" + std::to_string(i % 10)), std::string::npos) << i;
    EXPECT_NE(all.find("最後の行"), std::string::npos);
    const std::string last = withoutBlanks(pages.back());
    EXPECT_EQ(last.find("合計残高試算表"), std::string::npos) << "no heading on a page of footnotes only";
    EXPECT_NE(last.find("-" + std::to_string(4 + pages.size()) + "-"), std::string::npos);
}

// Ledgers print one account per group: each group starts a page, carries its own title, and is
// numbered on its own; with duplex groups every group starts on an odd page.
TEST_F(ReportPainterTest, GroupsStartPagesWithTheirTitleAndNumbers) {
    auto report = test::sampleTrialBalance(50); // 50 rows: two pages for the first group
    auto group = [&](std::size_t at, const char* title) {
        report.rows[at].groupTitle = title;
        report.rows[at].groupNote = std::string("科目コード") + title;
        report.rows[at].pageBreakBefore = true;
    };
    group(0, "甲グループ");
    group(40, "乙グループ");
    group(45, "丙グループ");
    auto pages = splitPages(text(pdf(report)));
    ASSERT_EQ(pages.size(), 4u);
    const char* titles[] = {"甲グループ", "甲グループ", "乙グループ", "丙グループ"};
    const char* numbers[] = {"1/2", "2/2", "1/1", "1/1"};
    for (std::size_t i = 0; i < 4; ++i) {
        auto page = withoutBlanks(pages[i]);
        EXPECT_NE(page.find(titles[i]), std::string::npos) << i;
        EXPECT_NE(page.find(numbers[i]), std::string::npos) << i << page;
    }

    report.duplexGroups = true; // 甲 1-2, 乙 3, blank 4, 丙 5
    pages = splitPages(text(pdf(report, "d.pdf")));
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(withoutBlanks(pages[3]).find_first_not_of("\n"), std::string::npos);
    EXPECT_NE(withoutBlanks(pages[4]).find("丙グループ"), std::string::npos);

    int calls = 0;
    EXPECT_THROW(render::writePdf(report, QString::fromStdString(dir.str() + "c.pdf"),
                                  [&](int, int) { return ++calls < 2; }),
                 render::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(dir.str() + "c.pdf"));
}

TEST_F(ReportPainterTest, AnUnwritablePathIsAnError) {
    EXPECT_THROW(render::writePdf(test::sampleTrialBalance(3), QString::fromStdString(dir.str() + "no/such/dir/r.pdf")),
                 std::runtime_error);
}

} // namespace

namespace {

// Index tabs: 42 labels a sheet, each name twice, placed from the paper's edge.
TEST_F(ReportPainterTest, LabelSheetsPlaceEachTextTwiceOnItsLabel) {
    reports::Report report;
    report.jobTitle = "総勘定元帳インデックス";
    report.columns = {{"科目名", 40, reports::Align::Center, false}};
    report.labels = reports::LabelSheet{};
    for (int i = 0; i < 43; ++i) {
        reports::Row row;
        row.code = std::to_string(10000 + i);
        row.cells = {reports::Cell{"科目" + std::to_string(100 + i), {}, {}, 0}};
        report.rows.push_back(row);
    }
    const std::string path = pdf(report);
    const auto pages = splitPages(text(path));
    ASSERT_EQ(pages.size(), 2u);
    const auto words = wordsOfFirstPage(run("pdftotext -bbox", path, dir.str() + "bbox.html"));
    // Label 8: second row, second column. Its texts are centred on the label (left 10 + 33 mm,
    // 27 mm wide) at 6.5 and 20 mm below its top (11 + 40 mm).
    std::vector<Word> found;
    for (const auto& w : words)
        if (w.text == "科目107")
            found.push_back(w);
    ASSERT_EQ(found.size(), 2u);
    for (const auto& w : found)
        EXPECT_NEAR((w.xMin + w.xMax) / 2, (10 + 33 + 13.5) * kPt, 1.5 * kPt);
    EXPECT_NEAR(found[0].yMin, (11 + 40 + 6.5) * kPt, 2 * kPt);
    EXPECT_NEAR(found[1].yMin, (11 + 40 + 20) * kPt, 2 * kPt);
    EXPECT_EQ(pages[1].find("科目142") != std::string::npos, true);
}

// Page breaks around headings and totals. A heading on the last line of a page used to end that
// page while its first row started the next one (「２．経常外増減の部」 alone at a page's foot), and
// a journal's grand total could be the only row of its page.
struct KeepCase {
    const char* name;
    std::vector<int> headings, totals, breaksBefore; // row offsets from the first page's capacity
    int firstPageRows;                              // likewise
    bool allHeadings = false;                       // every row of the first page a heading
};

void PrintTo(const KeepCase& c, std::ostream* os) {
    *os << c.name;
}

class KeepTogetherTest : public ReportPainterTest, public ::testing::WithParamInterface<KeepCase> {
protected:
    static reports::Report numberedRows(int n) {
        reports::Report r;
        r.heading.title = "行送り";
        r.columns = {{"科　目", 40}, {"金　額", 20, reports::Align::Right, true}};
        for (int i = 0; i < n; ++i) {
            reports::Row row;
            row.cells = {test::textCell("行" + std::to_string(i)), test::sampleAmountCell(i)};
            r.rows.push_back(std::move(row));
        }
        return r;
    }
};

TEST_P(KeepTogetherTest, RowsOnTheFirstTwoPages) {
    const auto& c = GetParam();
    auto report = numberedRows(200);
    const auto capacity = static_cast<int>(render::PagedReport(report).pageRows(0).size());
    ASSERT_GT(capacity, 10);
    for (int k : c.headings)
        report.rows[static_cast<std::size_t>(capacity + k)].heading = true;
    for (int k = 0; c.allHeadings && k < capacity; ++k)
        report.rows[static_cast<std::size_t>(k)].heading = true;
    for (int k : c.totals)
        report.rows[static_cast<std::size_t>(capacity + k)].keepWithPrevious = true;
    for (int k : c.breaksBefore)
        report.rows[static_cast<std::size_t>(capacity + k)].pageBreakBefore = true;

    const render::PagedReport pages(report);
    const auto first = pages.pageRows(0), second = pages.pageRows(1);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(static_cast<int>(first.size()), capacity + c.firstPageRows);
    EXPECT_EQ(second.front(), first.size()) << "the next page goes on with the row after the first page's last";
    std::size_t rows = 0;
    for (int p = 0; p < pages.pageCount(); ++p) {
        const auto on = pages.pageRows(p);
        ASSERT_FALSE(on.empty()) << p;
        if (!c.allHeadings)
            EXPECT_FALSE(report.rows[on.back()].heading) << "page " << p;
        rows += on.size();
    }
    EXPECT_EQ(rows, report.rows.size()) << "every row printed once";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeepTogetherTest,
    ::testing::Values(KeepCase{"plain_rows_fill_the_page", {}, {}, {}, 0},
                      KeepCase{"heading_on_the_last_line_moves_on", {-1}, {}, {}, -1},
                      KeepCase{"two_headings_move_on_together", {-2, -1}, {}, {}, -2},
                      KeepCase{"heading_above_a_row_stays", {-2}, {}, {}, 0},
                      KeepCase{"total_takes_the_row_before_it", {}, {0}, {}, -1},
                      KeepCase{"grand_total_takes_the_day_total_and_its_line", {}, {-1, 0}, {}, -2},
                      KeepCase{"total_takes_its_row_and_the_heading_above", {-2}, {0}, {}, -2},
                      KeepCase{"heading_before_a_forced_break_moves_on", {-6}, {}, {-5}, -6},
                      // A page of nothing but headings cannot move them all: it prints as it is.
                      KeepCase{"a_page_of_headings_stays", {}, {}, {}, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A cell of two lines (description 1 and 2): one above the other where the row is tall enough at
// the cell's size, else on one line with a full-width blank between them. They used to run
// together ("文具一式現金払い") on one line.
TEST_F(ReportPainterTest, TwoLinesStackWhereTheRowHoldsThemElseSeparated) {
    auto report = test::sampleTrialBalance(3);
    report.rows[1].cells[0] = test::textCell("消耗品費\n文具一式");
    const auto find = [](const std::vector<Word>& words, const std::string& text) {
        for (const auto& w : words)
            if (w.text.find(text) != std::string::npos)
                return w;
        ADD_FAILURE() << text;
        return Word{};
    };

    report.rowHeight = 22;
    auto words = wordsOfFirstPage(run("pdftotext -bbox", pdf(report, "tall.pdf"), dir.str() + "tall.html"));
    Word one = find(words, "消耗品費"), two = find(words, "文具一式");
    EXPECT_GT(two.yMin, one.yMax - 1) << "the second line under the first";
    EXPECT_NEAR(two.xMin, one.xMin, 1);
    EXPECT_LT(two.yMax - one.yMin, 22.5) << "both inside the row";

    report.rowHeight = 16;
    const std::string low = pdf(report, "low.pdf");
    words = wordsOfFirstPage(run("pdftotext -bbox", low, dir.str() + "low.html"));
    EXPECT_NEAR(find(words, "文具一式").yMin, find(words, "消耗品費").yMin, 1) << "one line";
    const std::string page = text(low);
    EXPECT_TRUE(std::regex_search(page, std::regex("消耗品費(\u3000| )+文具一式"))) << page;
}

// The layout the preview paints page by page is the one the PDF gets.
TEST_F(ReportPainterTest, PagedReportCountsThePagesThePdfGets) {
    for (int rows : {5, 60, 400}) {
        auto report = test::sampleTrialBalance(rows);
        report.closingText = std::string(3000, 'x');
        const render::PagedReport pages(report);
        QPdfWriter writer(QString::fromStdString(dir.str() + "p.pdf"));
        EXPECT_EQ(pages.pageCount(), render::paintReport(report, writer)) << rows;
    }
}

} // namespace
