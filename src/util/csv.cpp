/*
 * Reads and writes comma-separated text. CsvWriter builds output line by line, and parseCsv splits
 * a whole text into rows. CsvStreamReader applies the same quoting rules to a stream through a
 * fixed buffer and limits how large one row may grow. Cp932CsvReader sits on top of the stream
 * reader: it pulls raw rows, decodes each value by the chosen CsvDecoding, and turns bad encodings
 * and parse errors into Refusal messages that name the file, line and field.
 */
#include "util/csv.h"

#include "util/cp932.h"
#include "util/errors.h"

#include <algorithm>

namespace koeki::util {

// Example: a"b becomes "a""b".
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
    // A comma goes before every value except the first of a line.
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
    // Numbers are written bare, never quoted.
    text_ += std::to_string(value);
}

void CsvWriter::endLine() {
    text_ += "\r\n";
    lineStarted_ = false;
}

namespace {

// Length of the line break at pos (CR LF, LF or CR), or 0.
std::size_t lineBreakAt(std::string_view text, std::size_t pos) {
    // pos must be inside text; callers check before calling.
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
    // Together with row.line, set at the first character of a row, this keeps blank lines from
    // making rows while an empty quoted value still makes one.
    bool rowStarted = false; // anything seen on the current row, even an empty quoted value

    const auto endValue = [&] {
        row.values.push_back(std::move(value));
        value.clear();
    };
    const auto endRow = [&] {
        if (rowStarted) {
            // The value in progress is the row's last one, so "a," gives two values, "a" and "".
            endValue();
            rows.push_back(std::move(row));
        }
        row = CsvRow{};
        rowStarted = false;
    };

    std::size_t i = 0;
    while (i < text.size()) {
        // Recorded at each step until the row starts, so it ends up as the line of the row's first
        // character.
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
            // The error names the line where the quote opened, not where the text ended.
            const int quoteLine = line;
            ++i;
            for (;;) {
                if (i >= text.size())
                    throw CsvParseError(quoteLine, std::to_string(quoteLine) + "行目: 引用符（\"）が閉じていません。");
                if (text[i] == '"') {
                    // A doubled quote inside quotes stands for one quote character.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        value += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (const std::size_t n = lineBreakAt(text, i)) {
                    // Line breaks inside quotes are kept as written, and still advance the
                    // physical line count.
                    value.append(text.substr(i, n));
                    ++line;
                    i += n;
                    continue;
                }
                value += text[i++];
            }
        } else {
            rowStarted = true;
            // Characters after a closing quote also arrive here and are appended to the same
            // value.
            value += c;
            ++i;
        }
    }
    endRow();
    return rows;
}

bool CsvStreamReader::fill() {
    // After a short read the stream has failed, so later calls report the end without reading
    // again.
    if (!in_)
        return false;
    in_.read(buf_, sizeof buf_);
    len_ = static_cast<std::size_t>(in_.gcount());
    pos_ = 0;
    return len_ > 0;
}

bool CsvStreamReader::next(CsvRow& row) {
    row.values.clear();
    std::string value;
    bool rowStarted = false;
    std::size_t rowBytes = 0;
    auto limit = [&] {
        // rowBytes holds the finished values, so the test covers the whole row so far; 4 << 20 is
        // 4 MiB, printed as 4 by dividing by 1 << 20.
        if (rowBytes + value.size() > kMaxCsvRowBytes || row.values.size() >= kMaxCsvRowValues)
            throw CsvParseError(row.line,
                                std::to_string(row.line) + "行目が長すぎます（1行は " +
                                    std::to_string(kMaxCsvRowBytes / (1 << 20)) + "MB、" +
                                    std::to_string(kMaxCsvRowValues) + " 項目までです）。",
                                true);
    };
    for (;;) {
        int c = peek();
        if (c < 0) {
            // The end with no row started means no more rows; otherwise the last value ends the
            // row.
            if (!rowStarted)
                return false;
            row.values.push_back(std::move(value));
            return true;
        }
        if (!rowStarted)
            row.line = line_;
        if (c == '\n' || c == '\r') {
            get();
            if (c == '\r' && peek() == '\n')
                get();
            ++line_;
            // Blank lines are consumed without making a row, and their line numbers are still
            // counted.
            if (!rowStarted)
                continue; // an empty line makes no row
            row.values.push_back(std::move(value));
            return true;
        }
        if (c == ',') {
            get();
            rowStarted = true;
            rowBytes += value.size();
            row.values.push_back(std::move(value));
            value.clear();
            limit();
        } else if (c == '"' && value.empty()) {
            get();
            rowStarted = true;
            const int quoteLine = line_;
            for (;;) {
                int d = get();
                if (d < 0)
                    throw CsvParseError(quoteLine, std::to_string(quoteLine) + "行目: 引用符（\"）が閉じていません。");
                if (d == '"') {
                    // A quote followed by a quote is an escaped quote; any other quote closes the
                    // value.
                    if (peek() == '"') {
                        get();
                        value += '"';
                        continue;
                    }
                    break;
                }
                if (d == '\r' || d == '\n') {
                    value += static_cast<char>(d);
                    if (d == '\r' && peek() == '\n')
                        value += static_cast<char>(get());
                    ++line_;
                    limit();
                    continue;
                }
                // d has already been taken by get(), so the run starts one byte back; it stops at
                // the end of the buffer, and the next pass continues the same value.
                const std::size_t start = pos_ - 1;
                while (pos_ < len_ && buf_[pos_] != '"' && buf_[pos_] != '\r' && buf_[pos_] != '\n')
                    ++pos_;
                value.append(buf_ + start, pos_ - start);
                limit();
            }
        } else {
            // A run of plain bytes up to the next separator or line break, appended at once.
            rowStarted = true;
            // The run takes the current byte even when it is a quote inside a value, and it ends
            // only at a comma, a line break or the end of the buffer.
            const std::size_t start = pos_++;
            while (pos_ < len_ && buf_[pos_] != ',' && buf_[pos_] != '\r' && buf_[pos_] != '\n')
                ++pos_;
            value.append(buf_ + start, pos_ - start);
            limit();
        }
    }
}

namespace {

// Well-formed UTF-8 holding a character of three bytes or more (kana, kanji): a CP932 row almost
// never reads that way, while a UTF-8 Japanese row always does.
bool looksLikeUtf8(const std::vector<std::string>& values) {
    bool wide = false;
    for (const auto& v : values) {
        // A byte from 0xE0 up starts a sequence of three or four bytes in UTF-8; in CP932 the same
        // bytes are lead bytes, so validity is what tells the two apart.
        for (const char c : v)
            if (static_cast<unsigned char>(c) >= 0xE0)
                wide = true;
        // Any value that is not valid UTF-8 makes the row CP932-like, whatever other values hold.
        if (!isValidUtf8(v))
            return false;
    }
    return wide;
}

} // namespace

Cp932CsvReader::Cp932CsvReader(std::istream& in, std::string fileName, CsvDecoding decoding)
    : csv_(in), name_(std::move(fileName)), decoding_(decoding) {
    // A byte-order mark is no part of the first value (which may start with a quote): skipped
    // before the CSV reader sees it.
    if (decoding_ != CsvDecoding::Detect)
        return;
    // Only Detect mode looks for a byte-order mark; csv_ has read nothing yet, so rewinding here
    // still reaches it.
    char head[3] = {};
    const auto start = in.tellg();
    in.read(head, 3);
    if (in.gcount() == 3 && std::string_view(head, 3) == "\xEF\xBB\xBF") {
        // The mark's three bytes stay consumed, and the file's encoding is settled as UTF-8 before
        // any row is read.
        seen_ = Seen::Utf8;
        return;
    }
    // A short read sets the fail bits, which must be cleared before seekg can rewind to the start.
    in.clear();
    in.seekg(start);
}

std::string Cp932CsvReader::at(int line) const {
    return (name_.empty() ? "" : name_ + " の ") + std::to_string(line) + "行目: ";
}

bool Cp932CsvReader::nextDetected(CsvRow& row) {
    try {
        if (!csv_.next(row))
            return false;
    } catch (const CsvParseError& e) {
        // A too-long message already names the line, so only the file name is added in front; an
        // unclosed quote is reworded with at().
        throw Refusal(e.tooLong ? (name_.empty() ? "" : name_ + " の ") + std::string(e.what())
                                : at(e.line) + "引用符（\"）が閉じていません。");
    }
    // firstWide becomes the index of the first value with a non-ASCII byte; utf8 stays true only
    // if every such value is valid UTF-8.
    std::size_t firstWide = row.values.size();
    bool utf8 = true;
    for (std::size_t i = 0; i < row.values.size(); ++i) {
        const auto& v = row.values[i];
        bool ascii = true;
        for (const char c : v)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (ascii)
            continue;
        firstWide = std::min(firstWide, i);
        utf8 = utf8 && isValidUtf8(v);
    }
    if (firstWide == row.values.size())
        return true; // plain ASCII reads the same either way
    // The first row with non-ASCII text fixes the encoding for the rest of the file.
    if (seen_ == Seen::Nothing)
        seen_ = utf8 ? Seen::Utf8 : Seen::Cp932;
    auto neither = [&](std::size_t i) {
        return Refusal(at(row.line) + std::to_string(i + 1) +
                       "番目の項目の文字がシフトJIS（CP932）としても UTF-8 としても読めません。"
                       "ファイルはシフトJIS か UTF-8 のどちらか一方で保存してください。");
    };
    // UTF-8 values are kept as their bytes, without conversion.
    if (seen_ == Seen::Utf8) {
        for (std::size_t i = 0; i < row.values.size(); ++i)
            if (!isValidUtf8(row.values[i]))
                throw neither(i);
        return true;
    }
    // A UTF-8 row among Shift_JIS ones would read as other characters: refused, not garbled.
    if (looksLikeUtf8(row.values))
        throw neither(firstWide);
    for (std::size_t i = 0; i < row.values.size(); ++i) {
        // Strict decoding refuses the row at the first value holding bytes that are not CP932.
        auto decoded = decodeCp932Strict(row.values[i]);
        if (!decoded)
            throw neither(i);
        row.values[i] = std::move(*decoded);
    }
    return true;
}

bool Cp932CsvReader::next(CsvRow& row) {
    if (decoding_ == CsvDecoding::Detect)
        return nextDetected(row);
    // The two lenient modes let a CsvParseError from csv_ pass to the caller unchanged.
    if (decoding_ != CsvDecoding::Cp932Strict) {
        if (!csv_.next(row))
            return false;
        for (auto& v : row.values)
            if (decoding_ == CsvDecoding::Cp932 || !isValidUtf8(v))
                v = decodeCp932(v);
        return true;
    }
    try {
        if (!csv_.next(row))
            return false;
    } catch (const CsvParseError& e) {
        throw Refusal(e.tooLong ? (name_.empty() ? "" : name_ + " の ") + std::string(e.what())
                                : at(e.line) + "引用符（\"）が閉じていません。");
    }
    // UTF-8 text is refused as a whole first, before strict decoding could reject it value by
    // value.
    if (looksLikeUtf8(row.values))
        throw Refusal(at(row.line) + "UTF-8 で書かれています。ファイルはシフトJIS（CP932）で保存してください。");
    for (std::size_t i = 0; i < row.values.size(); ++i) {
        auto decoded = decodeCp932Strict(row.values[i]);
        if (!decoded)
            throw Refusal(at(row.line) + std::to_string(i + 1) +
                          "番目の項目にシフトJIS（CP932）でない文字があります。ファイルはシフトJIS（CP932）で保存してください。");
        row.values[i] = std::move(*decoded);
    }
    return true;
}

} // namespace koeki::util
