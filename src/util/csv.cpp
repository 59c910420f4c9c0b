#include "util/csv.h"

namespace koeki::util {

std::string csvQuote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

void CsvWriter::separate() {
    if (lineStarted_)
        text_ += ',';
    lineStarted_ = true;
}

void CsvWriter::add(std::string_view text, bool quoted) {
    separate();
    if (quoted)
        text_ += csvQuote(text);
    else
        text_ += text;
}

void CsvWriter::addNumber(int64_t value) {
    separate();
    text_ += std::to_string(value);
}

void CsvWriter::endLine() {
    text_ += "\r\n";
    lineStarted_ = false;
}

namespace {

// Length of the line break at pos (CR LF, LF or CR), or 0.
std::size_t lineBreakAt(std::string_view text, std::size_t pos) {
    if (text[pos] == '\n')
        return 1;
    if (text[pos] == '\r')
        return pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
    return 0;
}

} // namespace

std::vector<CsvRow> parseCsv(std::string_view text) {
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string value;
    int line = 1;
    bool rowStarted = false; // anything seen on the current row, even an empty quoted value

    const auto endValue = [&] {
        row.values.push_back(std::move(value));
        value.clear();
    };
    const auto endRow = [&] {
        if (rowStarted) {
            endValue();
            rows.push_back(std::move(row));
        }
        row = CsvRow{};
        rowStarted = false;
    };

    std::size_t i = 0;
    while (i < text.size()) {
        if (!rowStarted)
            row.line = line;
        const char c = text[i];
        if (const std::size_t n = lineBreakAt(text, i)) {
            endRow();
            ++line;
            i += n;
        } else if (c == ',') {
            rowStarted = true;
            endValue();
            ++i;
        } else if (c == '"' && value.empty()) {
            rowStarted = true;
            const int quoteLine = line;
            ++i;
            for (;;) {
                if (i >= text.size())
                    throw CsvParseError(quoteLine, std::to_string(quoteLine) + "行目: 引用符（\"）が閉じていません。");
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        value += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (const std::size_t n = lineBreakAt(text, i)) {
                    value.append(text.substr(i, n));
                    ++line;
                    i += n;
                    continue;
                }
                value += text[i++];
            }
        } else {
            rowStarted = true;
            value += c;
            ++i;
        }
    }
    endRow();
    return rows;
}

} // namespace koeki::util
