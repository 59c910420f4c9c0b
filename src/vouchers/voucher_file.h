#pragma once
// Reading a voucher CSV file (the 17 fields of denpyou1 per line) into vouchers, one at a time,
// so a year's file is never held whole. Every value is checked as it is read; the first bad line
// stops the reading with a Refusal that names the line (and the field). No store is needed here:
// the chart checks and the voucher rules come after (voucher_store.h).
#include "util/csv.h"
#include "vouchers/voucher.h"

#include <cstdint>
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

// One line of the file with its values checked.
struct FileLine {
    int line = 0; // physical line in the file where the row starts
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

class VoucherFileReader {
public:
    // keepNumbers: the file's voucher and line numbers are stored as they are (sync mode), so
    // they must be valid numbers, unique, and a voucher's lines must stand together.
    VoucherFileReader(std::istream& in, FileEncoding encoding, bool keepNumbers);

    // The next voucher; false at the end of the file. Throws Refusal for a bad line.
    bool next(FileVoucher& out);

private:
    std::optional<FileLine> readLine(); // the next data line, header skipped
    FileLine parse(const util::CsvRow& row, const std::vector<std::string>& values) const;

    util::CsvStreamReader csv_;
    FileEncoding encoding_;
    bool keepNumbers_;
    bool first_ = true;
    std::optional<FileLine> pending_;
    std::set<std::int64_t> seen_; // voucher numbers already read (keepNumbers only)
};

// "N行目の「F」の値「V」が正しくありません（why）。取り込みを中止しました。" with a long value shortened.
std::string fieldRefusal(int line, const std::string& field, const std::string& value, const std::string& why);

} // namespace koeki::vouchers
