#pragma once

// Comma-separated text. Pure text: callers read and write the files and convert with cp932.h.

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace koeki::util {

// Wraps in double quotes and doubles embedded quotes.
std::string csvQuote(std::string_view text);

// Builds CSV text line by line; lines end with CR LF.
class CsvWriter {
public:
    void add(std::string_view text, bool quoted);
    void addNumber(int64_t value);
    void endLine();
    const std::string& text() const { return text_; }

private:
    void separate();
    std::string text_;
    bool lineStarted_ = false;
};

struct CsvRow {
    int line = 0; // 1-based physical line where the row starts
    std::vector<std::string> values;
};

struct CsvParseError : std::runtime_error {
    CsvParseError(int line, const std::string& message, bool tooLong = false)
        : std::runtime_error(message), line(line), tooLong(tooLong) {}
    int line;     // where the offending value starts
    bool tooLong; // a row beyond the stream reader's limits, not an unclosed quote
};

// No file this program reads has rows near these: a row beyond them is refused where it stands,
// so a broken file (an unclosed quote, no line breaks, a run of commas) never fills the memory.
inline constexpr std::size_t kMaxCsvRowBytes = 4 << 20;
inline constexpr std::size_t kMaxCsvRowValues = 100000;

// RFC 4180 style: a quoted value may hold commas, doubled quotes and line breaks (kept as written);
// unquoted values are kept as written, blanks included. Lines end with CR LF, LF or CR.
// Empty lines make no row. Text after a closing quote is appended to the value, as spreadsheets do.
// Throws CsvParseError for a quoted value that is never closed.
std::vector<CsvRow> parseCsv(std::string_view text);

// The same rules over a stream, one row at a time, so a large file is never held whole.
// Values are the bytes as written (no decoding). A row over kMaxCsvRowBytes or kMaxCsvRowValues
// throws CsvParseError with tooLong set.
class CsvStreamReader {
public:
    explicit CsvStreamReader(std::istream& in) : in_(in) {}
    // The next row; false at the end. Throws CsvParseError as parseCsv does.
    bool next(CsvRow& row);

private:
    int get() {
        if (pos_ == len_ && !fill())
            return -1;
        return static_cast<unsigned char>(buf_[pos_++]);
    }
    int peek() {
        if (pos_ == len_ && !fill())
            return -1;
        return static_cast<unsigned char>(buf_[pos_]);
    }
    bool fill();

    std::istream& in_;
    char buf_[1 << 16];
    std::size_t pos_ = 0, len_ = 0;
    int line_ = 1;
};

// How a file's bytes become text.
enum class CsvDecoding {
    Cp932Strict, // CP932 only: invalid bytes or UTF-8 text refuse the row (Refusal naming file and line)
    Cp932,       // CP932, an invalid byte becoming U+FFFD
    Utf8OrCp932, // a row that is well-formed UTF-8 is taken as it is, any other as CP932
    Detect,      // Shift_JIS (CP932) or UTF-8 (a byte-order mark allowed), told by the first row that is
                 // not plain ASCII; a row in neither, or in the other one, is a Refusal naming the file,
                 // line and field, and so is an unclosed quote
};

// A file read one row at a time with each row's values decoded, so a large or broken file costs
// only the rows read before it is refused. With Cp932Strict an unclosed quote is a Refusal naming
// the file and line too; otherwise CsvParseError reaches the caller, which words it.
class Cp932CsvReader {
public:
    Cp932CsvReader(std::istream& in, std::string fileName, CsvDecoding decoding = CsvDecoding::Cp932Strict);
    bool next(CsvRow& row);
    // "kamoku.CSV の 12行目: " — the start of a message about a row of this file ("12行目: " when
    // the reader has no file name).
    std::string at(int line) const;
    const std::string& name() const { return name_; }

private:
    bool nextDetected(CsvRow& row);

    CsvStreamReader csv_;
    std::string name_;
    CsvDecoding decoding_;
    enum class Seen { Nothing, Cp932, Utf8 } seen_ = Seen::Nothing; // Detect: the file's encoding
};

} // namespace koeki::util
