/*
 * Turns a report, or each part of a document, into CSV text or an xlsx workbook. For CSV, csvLines
 * builds one line of fields per non-blank row with a code field in front, and joinCsv hands them
 * to util::CsvWriter; the Shift_JIS variant first encodes every field on its own, so it can name
 * the line and column of a character it cannot write. For xlsx, writeWorkbook opens one
 * libxlsxwriter workbook, shares one Formats cache and one set of used sheet names across the
 * writeSheet calls (one sheet per report), and turns a failed close into an exception.
 */
#include "render/report_tables.h"

#include "util/cp932.h"
#include "util/csv.h"
#include "util/errors.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <stdexcept>
#include <set>
#include <tuple>

namespace koeki::render {

using reports::Cell;
using reports::Column;
using reports::Report;
using reports::Row;

namespace {

const Cell kEmptyCell{};

// Rows may carry fewer cells than the report has columns; those columns read as empty cells
// instead of indexing out of range.
const Cell& cellAt(const Row& row, std::size_t c) {
    return c < row.cells.size() ? row.cells[c] : kEmptyCell;
}

// Breaks are removed, not replaced: a caption "期末\n残高" becomes "期末残高".
std::string withoutLineBreaks(std::string s) {
    std::erase(s, '\n');
    std::erase(s, '\r');
    return s;
}

// Shortest text that reads back as the same double, e.g. 0.125 gives "0.125"; if to_chars fails
// the field becomes "0".
std::string decimal(double value) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// --- CSV -------------------------------------------------------------------------------------

struct CsvField {
    std::string text;
    // Passed on to CsvWriter::add; numbers and empty fields go out unquoted.
    bool quoted = false;
};
using CsvLine = std::vector<CsvField>;

// A spreadsheet opening the CSV would take text beginning with = + - @ (or a tab or CR before
// them) for a formula; a leading apostrophe makes it show the text as it is.
std::string asSpreadsheetText(const std::string& text) {
    // Only the first character is checked: text "-5" is written as "'-5".
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        return "'" + text;
    return text;
}

// Order of choice: an amount column with a value gives the integer unquoted; any cell with a rate
// gives the rate unquoted, even in an amount column without a value; empty text gives an empty
// unquoted field; other text is quoted and guarded. The printed text of amounts and rates is not
// used.
CsvField csvField(const Column& column, const Cell& cell) {
    if (column.amount && cell.value)
        return {std::to_string(*cell.value), false};
    if (cell.rate)
        return {decimal(*cell.rate), false};
    if (cell.text.empty())
        return {};
    return {asSpreadsheetText(cell.text), true};
}

// A header line, then one line per non-blank row; every line has one field more than the report
// has columns.
std::vector<CsvLine> csvLines(const Report& r) {
    std::vector<CsvLine> lines;
    // The first field names the row's account, so a spreadsheet or script can find it by code.
    CsvLine header{{"コード", true}};
    for (const auto& column : r.columns)
        header.push_back({asSpreadsheetText(withoutLineBreaks(column.caption)), true});
    lines.push_back(std::move(header));
    for (const auto& row : r.rows) {
        if (row.blank)
            continue;
        // An empty code is written as an empty unquoted field.
        CsvLine line{{asSpreadsheetText(row.code), !row.code.empty()}};
        for (std::size_t c = 0; c < r.columns.size(); ++c)
            line.push_back(csvField(r.columns[c], cellAt(row, c)));
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string joinCsv(const std::vector<CsvLine>& lines) {
    util::CsvWriter out;
    for (const auto& line : lines) {
        for (const auto& field : line)
            out.add(field.text, field.quoted);
        out.endLine();
    }
    return out.text();
}

// --- spreadsheet ------------------------------------------------------------------------------

enum class Kind { Text, Amount, Rate, Caption, Title, Heading };

// The Excel number format that shows a rate as the report prints it: "12.5%" from 12.5 or from
// 0.125, "0.83" from 0.83.
std::string rateFormat(const std::string& printed, double rate) {
    // Keeps digits, dots and minus signs only, so the count of decimals follows the printed text.
    // Tracing "12.5%" with rate 0.125: digits "12.5", one decimal, body "0.0"; 0.125 × 100 lies
    // within 0.05 of 12.5 while 0.125 does not, so "0.0%". With rate 12.5 the first test fails and
    // the format is 0.0"%", a literal percent sign; rate 0 with "0%" also ends literal, since both
    // tests would need to differ.
    std::string digits;
    for (char ch : printed)
        if ((ch >= '0' && ch <= '9') || ch == '.' || ch == '-')
            digits += ch;
    const auto dot = digits.find('.');
    const std::size_t decimals = dot == std::string::npos ? 0 : digits.size() - dot - 1;
    const std::string body = decimals ? "0." + std::string(decimals, '0') : "0";
    if (printed.find('%') == std::string::npos)
        return body;
    double shown = 0;
    // If the digits do not parse, shown stays 0.
    std::from_chars(digits.data(), digits.data() + digits.size(), shown);
    const double tolerance = std::pow(10.0, -static_cast<double>(decimals)) / 2 + 1e-9;
    if (std::abs(rate * 100 - shown) <= tolerance && std::abs(rate - shown) > tolerance)
        return body + "%";
    return body + "\"%\"";
}

// Caches one lxw_format per combination of arguments so that cells alike share a format. The
// formats are made by the workbook, so a Formats is used only while its workbook is open.
class Formats {
public:
    explicit Formats(lxw_workbook* wb) : wb_(wb) {}

    lxw_format* get(Kind kind, bool bold = false, bool shaded = false, const std::string& number = {},
                    reports::Align align = reports::Align::Left, bool wrap = false) {
        // Every argument is in the key, the number format too, though only Rate cells use it.
        auto key = std::make_tuple(kind, bold, shaded, number, align, wrap);
        if (auto it = formats_.find(key); it != formats_.end())
            return it->second;
        lxw_format* f = workbook_add_format(wb_);
        switch (kind) {
        case Kind::Title:
            format_set_font_size(f, 14);
            format_set_bold(f);
            break;
        case Kind::Caption:
            format_set_bold(f);
            format_set_bg_color(f, 0xEEEEEE);
            format_set_border(f, LXW_BORDER_THIN);
            format_set_align(f, LXW_ALIGN_CENTER);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
            format_set_text_wrap(f);
            break;
        case Kind::Amount:
            // Negative amounts show with a leading △ and no minus sign.
            format_set_num_format(f, "#,##0;\"△\"#,##0");
            break;
        case Kind::Rate:
            format_set_num_format(f, number.c_str());
            break;
        case Kind::Text:
            if (align == reports::Align::Right)
                format_set_align(f, LXW_ALIGN_RIGHT);
            if (align == reports::Align::Center)
                format_set_align(f, LXW_ALIGN_CENTER);
            if (wrap) // a cell of two lines (two descriptions) shows them one above the other
                format_set_text_wrap(f);
            break;
        case Kind::Heading:
            break;
        }
        // Bold and shading apply on top of whatever the kind set.
        if (bold)
            format_set_bold(f);
        if (shaded) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, 0xD9D9D9);
        }
        formats_.emplace(key, f);
        return f;
    }

private:
    using Key = std::tuple<Kind, bool, bool, std::string, reports::Align, bool>;
    lxw_workbook* wb_;
    std::map<Key, lxw_format*> formats_;
};

// Sheet names: at most 31 characters, none of []:*?/\ and no apostrophe at either end.
std::string sheetName(const std::string& title) {
    std::string out;
    int chars = 0;
    // Counts characters, not bytes, by the UTF-8 lead byte and stops at 31; a stray continuation
    // byte counts as one character.
    for (std::size_t i = 0; i < title.size() && chars < 31; ++chars) {
        const auto lead = static_cast<unsigned char>(title[i]);
        const std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        std::string ch = title.substr(i, len);
        // Only single-byte characters are checked, and an apostrophe is replaced wherever it
        // stands, not only at the ends: "資産/負債" gives "資産_負債".
        if (len == 1 && std::string_view("[]:*?/\\'").find(ch[0]) != std::string_view::npos)
            ch = "_";
        out += ch;
        i += len;
    }
    return out;
}

} // namespace

std::string reportCsv(const Report& report) {
    return joinCsv(csvLines(report));
}

std::string reportCsvCp932(const Report& report) {
    const auto lines = csvLines(report);
    for (std::size_t l = 0; l < lines.size(); ++l) {
        for (std::size_t c = 0; c < lines[l].size(); ++c) {
            const auto encoded = util::encodeCp932(lines[l][c].text);
            if (!encoded.ok) {
                // Field 0 is the code column the CSV adds in front of the printed ones.
                const std::string column = c == 0 ? std::string("コード")
                                           : c - 1 < report.columns.size()
                                               ? withoutLineBreaks(report.columns[c - 1].caption)
                                               : "";
                throw Refusal(std::to_string(l + 1) + "行目の「" + column + "」に Shift_JIS で書けない文字 " +
                              util::describeCodePoint(encoded.badChar) + " があります。");
            }
        }
    }
    // Once every field passes, the joined text is encoded again as a whole.
    return util::encodeCp932(joinCsv(lines)).bytes;
}

namespace {

// One report on a sheet of its own; `used` keeps the sheet names unique within the workbook.
void writeSheet(lxw_workbook* wb, Formats& formats, const Report& report, std::set<std::string>& used) {
    std::string name = sheetName(report.jobTitle.empty() ? report.heading.title : report.jobTitle);
    // On a clash the title is tried again as "2 title", "3 title", and so on, each cut back to 31
    // characters. An empty name skips the loop and goes to the library as nullptr, which picks a
    // default name.
    for (int n = 2; !name.empty() && used.count(name); ++n)
        name = sheetName(std::to_string(n) + " " + (report.jobTitle.empty() ? report.heading.title : report.jobTitle));
    used.insert(name);
    lxw_worksheet* ws = workbook_add_worksheet(wb, name.empty() ? nullptr : name.c_str());
    // If the library refuses the name, the sheet gets a default name instead.
    if (!ws)
        ws = workbook_add_worksheet(wb, nullptr);

    // Heading lines.
    const auto& h = report.heading;
    lxw_row_t r = 0;
    const auto joined = [](const std::string& a, const std::string& b) {
        // The parts are joined by a full-width space; if one is empty, the other stands alone.
        return a.empty() ? b : b.empty() ? a : a + "　" + b;
    };
    worksheet_write_string(ws, r++, 0, h.title.c_str(), formats.get(Kind::Title));
    // The corporation and unit lines appear only when their names are set, and empty lines take no
    // row, so the heading has no gaps.
    for (const std::string& line :
         {joined(h.periodFrom, h.periodTo), h.corporation.empty() ? "" : joined(h.corporationLabel, h.corporation),
          h.unitName.empty() ? "" : joined(h.unitLabel, h.unitName)})
        if (!line.empty())
            worksheet_write_string(ws, r++, 0, line.c_str(), formats.get(Kind::Heading));
    // One empty row between the heading and the captions.
    ++r;

    // Captions.
    const lxw_row_t captionRow = r;
    std::vector<int> widths(report.columns.size(), 6);
    int captionLines = 1;
    for (std::size_t c = 0; c < report.columns.size(); ++c) {
        const std::string& caption = report.columns[c].caption;
        worksheet_write_string(ws, r, static_cast<lxw_col_t>(c), caption.c_str(), formats.get(Kind::Caption));
        captionLines = std::max(captionLines, static_cast<int>(std::count(caption.begin(), caption.end(), '\n')) + 1);
        std::size_t start = 0;
        // The test start <= size measures the empty segment after a trailing line break, which
        // then counts only the 2 of padding.
        while (start <= caption.size()) {
            auto end = caption.find('\n', start);
            if (end == std::string::npos)
                end = caption.size();
            widths[c] = std::max(widths[c], util::cp932Width(caption.substr(start, end - start)) + 2);
            start = end + 1;
        }
    }
    if (captionLines > 1)
        worksheet_set_row(ws, r, 15.0 * captionLines, nullptr);
    ++r;

    // Rows.
    for (const auto& row : report.rows) {
        if (row.blank)
            continue;
        for (std::size_t c = 0; c < report.columns.size(); ++c) {
            const Column& column = report.columns[c];
            const Cell& cell = cellAt(row, c);
            const auto col = static_cast<lxw_col_t>(c);
            int width = 0;
            // The width follows the cell's printed text even when a number is written, so an
            // amount column is as wide as its printed amounts.
            for (std::size_t start = 0; start <= cell.text.size();) {
                const auto end = std::min(cell.text.find('\n', start), cell.text.size());
                width = std::max(width, util::cp932Width(cell.text.substr(start, end - start)) + 2);
                start = end + 1;
            }
            if (column.amount && cell.value) {
                worksheet_write_number(ws, r, col, static_cast<double>(*cell.value),
                                       formats.get(Kind::Amount, row.bold, row.shaded));
            } else if (cell.rate) {
                worksheet_write_number(
                    ws, r, col, *cell.rate,
                    formats.get(Kind::Rate, row.bold, row.shaded, rateFormat(cell.text, *cell.rate)));
            } else {
                // An amount column cell without a value is right-aligned text.
                const auto align = column.amount ? reports::Align::Right : column.align;
                const bool lines = cell.text.find('\n') != std::string::npos;
                lxw_format* f = formats.get(Kind::Text, row.bold, row.shaded, {}, align, lines);
                // Empty cells are still written with their format, so shading and bold cover the
                // whole row.
                if (cell.text.empty())
                    worksheet_write_blank(ws, r, col, f);
                else
                    worksheet_write_string(ws, r, col, cell.text.c_str(), f);
            }
            widths[c] = std::max(widths[c], width);
        }
        ++r;
    }
    // Footnotes under the table, one line per typed line.
    if (!report.closingText.empty()) {
        // One empty row before the footnotes; an empty typed line still takes a row, so blank
        // lines between paragraphs stay.
        ++r;
        std::size_t start = 0;
        while (start <= report.closingText.size()) {
            auto end = report.closingText.find('\n', start);
            if (end == std::string::npos)
                end = report.closingText.size();
            const std::string line = report.closingText.substr(start, end - start);
            if (!line.empty())
                worksheet_write_string(ws, r, 0, line.c_str(), formats.get(Kind::Heading));
            ++r;
            start = end + 1;
        }
    }

    for (std::size_t c = 0; c < widths.size(); ++c)
        worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), std::min(widths[c], 60),
                             nullptr);
    // Rows above and including the captions stay in view when scrolling, and the caption row
    // repeats on each printed page.
    worksheet_freeze_panes(ws, captionRow + 1, 0);
    worksheet_repeat_rows(ws, captionRow, captionRow);
    // Spreadsheet paper codes: 9 A4, 11 A5, 13 B5 (JIS).
    worksheet_set_paper(ws, report.paper == reports::Paper::A5 ? 11 : report.paper == reports::Paper::B5 ? 13 : 9);
    if (report.orientation == reports::Orientation::Landscape)
        worksheet_set_landscape(ws);
    // One page wide, any number of pages tall.
    worksheet_fit_to_pages(ws, 1, 0);
}

void writeWorkbook(const std::vector<const Report*>& reports, const std::string& path) {
    lxw_workbook* wb = workbook_new(path.c_str());
    if (!wb)
        throw std::runtime_error("cannot create " + path);
    Formats formats(wb);
    std::set<std::string> used;
    for (const Report* r : reports)
        writeSheet(wb, formats, *r, used);
    // The file is written at close; a failure there is thrown with the library's message.
    lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR)
        throw std::runtime_error("cannot write " + path + ": " + lxw_strerror(err));
}

} // namespace

void writeReportXlsx(const Report& report, const std::string& path) {
    writeWorkbook({&report}, path);
}

void writeDocumentXlsx(const reports::Document& document, const std::string& path) {
    // The pointers stay valid only while the document lives, which spans the writeWorkbook call.
    std::vector<const Report*> parts;
    for (const auto& p : document.parts)
        parts.push_back(&p);
    writeWorkbook(parts, path);
}

// Each part brings its own header line; an extra CRLF separates one part from the next.
std::string documentCsv(const reports::Document& document) {
    std::string out;
    for (const auto& p : document.parts) {
        if (!out.empty())
            out += "\r\n";
        out += reportCsv(p);
    }
    return out;
}

} // namespace koeki::render
