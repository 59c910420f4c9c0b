#pragma once
// A grid as a spreadsheet: what the "エクセル" buttons of the screens write.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace koeki::render {

struct TableCell {
    std::string text;                   // shown as text when there is no number
    std::optional<std::int64_t> number{}; // amounts and codes that are numbers
    bool bold = false;
};

struct TableExport {
    std::string sheet = "Sheet1";
    std::vector<std::string> headers;
    std::vector<double> widths; // in characters; empty: from the contents
    std::vector<std::vector<TableCell>> rows;
};

// Writes a real .xlsx (headings frozen, numbers with thousands separators). Throws
// std::runtime_error with a technical text when the file cannot be written.
void writeXlsx(const TableExport& table, const std::string& path);

// The same grid as tab-separated text, for the clipboard.
std::string toTsv(const TableExport& table);

} // namespace koeki::render
