/*
 * Turns a TableExport grid into an .xlsx file through libxlsxwriter, or into tab-separated text.
 * writeXlsx puts the captions in row 0 and each grid row one row below its index, and keeps a
 * running width per column while it writes. toTsv writes the same grid line by line. Both
 * functions read only the table they are given and share no state.
 */
#include "render/xlsx_table.h"

#include "util/cp932.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <stdexcept>

namespace koeki::render {

void writeXlsx(const TableExport& table, const std::string& path) {
    lxw_workbook* wb = workbook_new(path.c_str());
    if (!wb)
        throw std::runtime_error("cannot create " + path);
    // An empty sheet name passes nullptr, so the library picks its default sheet name.
    lxw_worksheet* ws = workbook_add_worksheet(wb, table.sheet.empty() ? nullptr : table.sheet.c_str());
    lxw_format* head = workbook_add_format(wb);
    format_set_bold(head);
    format_set_bg_color(head, 0xDDE4EE);
    format_set_border(head, LXW_BORDER_THIN);
    lxw_format* amount = workbook_add_format(wb);
    // The second format section shows a negative with a △ in place of the minus sign, so -1500
    // appears as △1,500.
    format_set_num_format(amount, "#,##0;\"△\"#,##0");
    lxw_format* amountBold = workbook_add_format(wb);
    format_set_num_format(amountBold, "#,##0;\"△\"#,##0");
    format_set_bold(amountBold);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);

    std::vector<int> widths(table.headers.size(), 4);
    for (std::size_t c = 0; c < table.headers.size(); ++c) {
        worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), table.headers[c].c_str(), head);
        widths[c] = std::max(widths[c], util::cp932Width(table.headers[c]));
    }
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        for (std::size_t c = 0; c < row.size(); ++c) {
            const auto& cell = row[c];
            auto rr = static_cast<lxw_row_t>(r + 1);
            auto cc = static_cast<lxw_col_t>(c);
            // A cell with a number is written as a number even if it also has text. A cell with
            // neither is not written at all and stays truly blank.
            if (cell.number)
                worksheet_write_number(ws, rr, cc, static_cast<double>(*cell.number), cell.bold ? amountBold : amount);
            else if (!cell.text.empty())
                worksheet_write_string(ws, rr, cc, cell.text.c_str(), cell.bold ? bold : nullptr);
            if (c >= widths.size())
                widths.resize(c + 1, 4);
            // A number's width is its digit count plus about a third for separators: 1234567 has 7
            // characters, 7*4/3 is 9, plus 1 gives 10.
            int w = cell.number ? static_cast<int>(std::to_string(*cell.number).size() * 4 / 3 + 1)
                                : util::cp932Width(cell.text);
            widths[c] = std::max(widths[c], w);
        }
    }
    for (std::size_t c = 0; c < widths.size(); ++c) {
        // A width given in table.widths wins. Otherwise the width is the content width plus 2,
        // capped at 60.
        double w = c < table.widths.size() ? table.widths[c] : std::min(60, widths[c] + 2);
        worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), w, nullptr);
    }
    worksheet_freeze_panes(ws, 1, 0);
    lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR)
        throw std::runtime_error("cannot write " + path + ": " + lxw_strerror(err));
}

std::string toTsv(const TableExport& table) {
    // A tab or line feed inside a text would split a cell or a row, so each one becomes a space.
    auto clean = [](std::string s) {
        std::replace(s.begin(), s.end(), '\t', ' ');
        std::replace(s.begin(), s.end(), '\n', ' ');
        return s;
    };
    std::string out;
    for (std::size_t c = 0; c < table.headers.size(); ++c)
        out += (c ? "\t" : "") + clean(table.headers[c]);
    out += "\n";
    for (const auto& row : table.rows) {
        for (std::size_t c = 0; c < row.size(); ++c)
            out += (c ? "\t" : "") + (row[c].number ? std::to_string(*row[c].number) : clean(row[c].text));
        out += "\n";
    }
    return out;
}

} // namespace koeki::render
