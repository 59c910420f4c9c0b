// A document of several reports as one PDF: a cover without a number, the parts on their own paper,
// the page numbers running on through the parts, and the table of contents filled with the page each
// part starts on; its CSV is every part's CSV in turn.
#include "render/report_painter.h"
#include "render/report_tables.h"
#include "support/temp_home.h"
#include "tests/render/sample_report.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace koeki;

namespace {

// Creates one QGuiApplication per test program, on the offscreen platform unless another is set,
// because painting text into a PDF needs one. argc and argv are static because Qt keeps referring
// to them for the application's lifetime.
void ensureApp() {
    if (QGuiApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "koeki_render_tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

// A plain part whose rows are coded from 10000 upward with amount i*1000, so that 120 rows run
// over several pages.
reports::Report part(const std::string& title, int rows, reports::Orientation o = reports::Orientation::Portrait) {
    reports::Report r;
    r.heading.title = title;
    r.orientation = o;
    r.columns = {reports::Column{"科目", 40, reports::Align::Left, false},
                 reports::Column{"金額", 20, reports::Align::Right, true}};
    for (int i = 0; i < rows; ++i) {
        reports::Row row;
        row.code = std::to_string(10000 + i);
        row.cells = {test::textCell("科目" + std::to_string(i)), test::sampleAmountCell(i * 1000)};
        r.rows.push_back(row);
    }
    return r;
}

reports::Document sample() {
    reports::Document d;
    d.jobTitle = "決算書一式";
    // The cover lines are painted on a page before page 1 that carries no number.
    d.cover = {{"決　算　書", 28, 0, true}, {"2026年5月20日　理事会", 14, 40, false}};
    reports::Report toc;
    toc.heading.title = "目　次";
    toc.columns = {reports::Column{"内容", 60, reports::Align::Left, false},
                   reports::Column{"頁", 10, reports::Align::Right, false}};
    // The contents report is part 0. The landscape part checks that one part keeps its own paper
    // inside a single PDF.
    d.parts = {toc, part("貸借対照表", 3), part("長い明細", 120), part("横の明細", 2, reports::Orientation::Landscape)};
    // Entries line up with parts. The empty first entry keeps the contents from listing itself,
    // which leaves three rows.
    d.contentsEntries = {"", "貸借対照表", "長い明細", "横の明細"};
    d.contentsPart = 0;
    return d;
}

TEST(Document, PagesRunOnAndTheContentsNameThem) {
    ensureApp();
    const auto doc = sample();
    const auto first = render::documentFirstPages(doc);
    ASSERT_EQ(first.size(), 4u);
    // The contents is page 1 and the balance sheet page 2, so the cover stays outside the
    // numbering.
    EXPECT_EQ(first[0], 1);
    EXPECT_EQ(first[1], 2);
    EXPECT_EQ(first[2], 3);
    EXPECT_GT(first[3], first[2] + 1); // the long part takes more than one page
    const auto toc = render::documentContents(doc);
    ASSERT_EQ(toc.rows.size(), 3u);
    EXPECT_EQ(toc.rows[0].cells[0].text, "貸借対照表");
    // A contents row holds its part's first page number as text.
    EXPECT_EQ(toc.rows[0].cells[1].text, "2");
    EXPECT_EQ(toc.rows[2].cells[1].text, std::to_string(first[3]));

    test::TempDir dir;
    const std::string pdf = dir.str() + "doc.pdf";
    render::writePdf(doc, QString::fromStdString(pdf));
    const std::string txt = dir.str() + "doc.txt";
    // pdftotext -layout ends each page with a form feed, which the loop below splits on.
    ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + txt + "' 2>/dev/null").c_str()), 0);
    std::ifstream in(txt);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> pages;
    for (std::size_t start = 0, ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1) {
        std::string page = text.substr(start, ff - start);
        std::erase(page, ' '); // the layout spreads "- 1 -" as it likes
        pages.push_back(page);
    }
    // This expects one text page per numbered page plus the cover, which holds only while the
    // landscape part fits on a single page.
    ASSERT_EQ(static_cast<int>(pages.size()), first[3] + 1); // the cover and the numbered pages
    EXPECT_NE(pages[0].find("理事会"), std::string::npos);
    EXPECT_EQ(pages[0].find("-1-"), std::string::npos) << "the cover carries no number";
    EXPECT_NE(pages[1].find("-1-"), std::string::npos);
    EXPECT_NE(pages[2].find("-2-"), std::string::npos);
    EXPECT_NE(pages.back().find("-" + std::to_string(first[3]) + "-"), std::string::npos);
    // pdfinfo -f 1 -l 99 prints every page's size; 842 x 595 points is A4 landscape.
    ASSERT_EQ(std::system(("pdfinfo -f 1 -l 99 '" + pdf + "' | grep -q 'size: *842 x 595'").c_str()), 0)
        << "the landscape part keeps its paper";
}

// Each part, the contents included, opens its CSV with a "コード" header. Four headers therefore mark
// four parts, and the first one starts the text.
TEST(Document, CsvIsEveryPartInTurn) {
    const auto csv = render::documentCsv(sample());
    std::size_t headers = 0;
    for (std::size_t at = 0; (at = csv.find("\"コード\"", at)) != std::string::npos; ++at)
        ++headers;
    EXPECT_EQ(headers, 4u);
    EXPECT_EQ(csv.rfind("\"コード\"", 0), 0u);
}

} // namespace
