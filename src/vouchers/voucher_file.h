#pragma once
// Reading a voucher CSV file (the 17 fields of denpyou1 per line) into vouchers, one at a time,
// so a year's file is never held whole. Every value is checked as it is read; the first bad line
// stops the reading with a Refusal that names the line (and the field). No store is needed here:
// the chart checks and the voucher rules come after (voucher_store.h).
#include "util/csv.h"
#include "vouchers/voucher.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace koeki::vouchers {

inline constexpr int kVoucherFileFields = 17;
inline constexpr int kMaxVoucherLines = 20; // the rows of the entry grid

enum class FileEncoding { Cp932, Utf8 };

// UTF-8 when the stream starts with a byte-order mark, or when all of it is well-formed UTF-8 with
// at least one character outside ASCII; CP932 otherwise. Reads the stream once and rewinds it.
FileEncoding detectEncoding(std::istream& in);

// The name of value i (0 … 16) of a voucher line: the field of denpyou1 it goes to.
const char* voucherFieldName(int i);

// One line of the file with its values checked.
struct FileLine {
    int line = 0; // physical line in the file where the row starts
    std::string place; // where it is, for messages: "12行目" (a stored line names its voucher)
    std::int64_t number = 0, subNo = 0;
    util::Date date;
    int unit = 0;
    bool adjusting = false, unsettled = false;
    Line content; // sides, descriptions, FlgW (content.subNo is left 0)
};

// The consecutive lines that share one voucher number in the file.
struct FileVoucher {
    std::int64_t number = 0;
    util::Date date;
    int unit = 0;
    bool adjusting = false, unsettled = false;
    std::vector<FileLine> lines;
    int firstLine() const { return lines.empty() ? 0 : lines.front().line; }
};

// A voucher line's 17 values as bytes, from a file or a table of another installation.
struct RawVoucherLine {
    int line = 0;      // the file's line, or a running count
    std::string place; // "12行目", or the stored line's voucher and line number
    std::vector<std::string> values;
};
// Gives the next raw line; false at the end.
using RawLineSource = std::function<bool(RawVoucherLine&)>;

// One checker for every voucher line that comes from outside: the text of every value readable in
// the encoding and free of NUL, then every field read and checked (numbers, date, codes, amounts
// of at most 13 digits, descriptions, tax classes, unit, marks). Throws Refusal naming the place
// and the field.
FileLine readVoucherLine(RawVoucherLine& raw, FileEncoding encoding, bool keepNumbers);

class VoucherFileReader {
public:
    // keepNumbers: the file's voucher and line numbers are stored as they are (sync mode), so
    // they must be valid numbers, unique, and a voucher's lines must stand together.
    VoucherFileReader(std::istream& in, FileEncoding encoding, bool keepNumbers);
    // The same rules over lines from elsewhere (a folder's voucher table), with no header line.
    VoucherFileReader(RawLineSource source, FileEncoding encoding, bool keepNumbers);

    // The next voucher; false at the end of the file. Throws Refusal for a bad line.
    bool next(FileVoucher& out);

private:
    std::optional<FileLine> readLine(); // the next data line, header skipped

    std::optional<util::CsvStreamReader> csv_;
    RawLineSource source_;
    FileEncoding encoding_;
    bool keepNumbers_;
    bool first_ = true;
    std::optional<FileLine> pending_;
    std::set<std::int64_t> seen_; // voucher numbers already read (keepNumbers only)
};

// "N行目の「F」の値「V」が正しくありません（why）。取り込みを中止しました。" with a long value shortened
// and control characters written out (\0).
std::string fieldRefusal(int line, const std::string& field, const std::string& value, const std::string& why);
// The same at any place ("伝票番号 10005 の番号 2").
std::string fieldRefusal(const std::string& place, const std::string& field, const std::string& value,
                         const std::string& why);

} // namespace koeki::vouchers
