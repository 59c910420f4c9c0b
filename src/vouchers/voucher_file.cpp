/*
 * Reads voucher CSV rows and groups them into vouchers, checking every value as it goes.
 * VoucherFileReader::next keeps one parsed line in pending_ as lookahead and gathers consecutive
 * lines with the same voucher number. Each line comes either from the CSV stream or from a
 * RawLineSource. It then passes through three stages in a fixed order: checkedTexts (encoding and
 * NUL), fromValues (field count), and parseValues (each field). In keepNumbers mode, seen_ and a
 * per-voucher set of line numbers reject repeated numbers.
 */
#include "vouchers/voucher_file.h"

#include "core/tax_rates.h"
#include "util/cp932.h"
#include "util/errors.h"
#include "util/import_values.h"
#include "util/money.h"
#include "util/text.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace koeki::vouchers {

namespace {

// Same order as the Field enum, so kFields[f] names the value v[f]; reordering either one breaks
// messages and header detection.
const char* const kFields[kVoucherFileFields] = {"SNo",      "Sub_No",   "hizuke", "Lcode", "Rcode", "LHcode",
                                                 "RHcode",   "Lkingaku", "Rkingaku", "tekiyou1", "tekiyou2",
                                                 "LflgS",    "RflgS",    "FlgT",   "FlgU",  "FlgV",  "FlgW"};
// Used directly as indices into the 17 values, so it must match the file's column order.
enum Field { SNo, SubNo, Hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, Tekiyou1, Tekiyou2, LflgS, RflgS,
             FlgT, FlgU, FlgV, FlgW };

// The UTF-8 byte-order mark bytes.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// "。" is three bytes in UTF-8, so the last three bytes are compared. A text ending in "。" is
// followed directly by the stop notice; an empty text gives the notice alone.
std::string done(const std::string& text) {
    // A reason that ends without a full stop (an amount such as "貸借差額：2,000") gets a line of its own.
    const bool sentence = text.size() >= 3 && text.compare(text.size() - 3, 3, "。") == 0;
    return text + (sentence || text.empty() ? "" : "\n") + "取り込みを中止しました。";
}

// "-123" or "123" in ASCII, up to 18 digits: what the export writes, read without copying.
std::optional<std::int64_t> plainInteger(std::string_view s) {
    std::string_view digits = s;
    if (!digits.empty() && digits[0] == '-')
        digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 18)
        return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    std::int64_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// Checks whether an ASCII space or an ideographic space sits at either end.
bool hasBlankAtAnEnd(std::string_view s) {
    constexpr std::string_view kWide = "\xE3\x80\x80"; // U+3000
    return !s.empty() && (s.front() == ' ' || s.back() == ' ' || s.starts_with(kWide) || s.ends_with(kWide));
}

// Copies through trimBlanks only when hasBlankAtAnEnd finds something to trim.
std::string trimmed(const std::string& s) {
    return hasBlankAtAnEnd(s) ? util::trimBlanks(s) : s;
}

// A whole number as people write it: blanks around, full-width digits, a leading minus.
std::optional<std::int64_t> integer(const std::string& raw) {
    if (auto v = plainInteger(raw))
        return v;
    std::string t = util::toHalfWidthDigits(util::trimBlanks(raw));
    std::string_view digits = t;
    if (!digits.empty() && digits[0] == '-')
        digits.remove_prefix(1);
    if (!util::isDigits(digits) || digits.size() > 18)
        return std::nullopt;
    std::int64_t v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

// A row is the header only if all 17 trimmed values equal the field names in order.
bool isHeader(const std::vector<std::string>& values) {
    if (values.size() != kVoucherFileFields)
        return false;
    for (int i = 0; i < kVoucherFileFields; ++i)
        if (util::trimBlanks(values[i]) != kFields[i])
            return false;
    return true;
}

} // namespace

// An index outside 0 … 16 gives an empty name rather than reading past the table.
const char* voucherFieldName(int i) {
    return i >= 0 && i < kVoucherFileFields ? kFields[i] : "";
}

std::string fieldRefusal(const std::string& place, const std::string& field, const std::string& value,
                         const std::string& why) {
    return done(place + "の「" + field + "」の値「" + util::shownValue(value) + "」が正しくありません（" + why + "）。");
}

std::string fieldRefusal(int line, const std::string& field, const std::string& value, const std::string& why) {
    return fieldRefusal(std::to_string(line) + "行目", field, value, why);
}

// Reads 64 KiB at a time. When the first chunk starts with a BOM, the loop stops at once;
// otherwise the detector sees the whole stream.
FileEncoding detectEncoding(std::istream& in) {
    char buf[1 << 16];
    util::Utf8Detector detector;
    bool firstChunk = true, bom = false;
    while (in) {
        in.read(buf, sizeof buf);
        std::string_view chunk(buf, static_cast<std::size_t>(in.gcount()));
        if (firstChunk && chunk.substr(0, 3) == kBom)
            bom = true;
        firstChunk = false;
        detector.feed(chunk);
        if (bom)
            break;
    }
    // Reading to the end sets eofbit and failbit; without clear() the seekg(0) would fail and the
    // reader would see nothing.
    in.clear();
    in.seekg(0);
    return bom || detector.looksLikeUtf8() ? FileEncoding::Utf8 : FileEncoding::Cp932;
}

// Lines from a source carry no header row, so first_ starts false and the header check never runs.
VoucherFileReader::VoucherFileReader(RawLineSource source, FileEncoding encoding, bool keepNumbers)
    : source_(std::move(source)), encoding_(encoding), keepNumbers_(keepNumbers), first_(false) {}

// detectEncoding may report UTF-8 without any BOM, so the first three bytes are checked here. If
// they are not a BOM, or the stream is shorter, the stream is rewound to its start.
VoucherFileReader::VoucherFileReader(std::istream& in, FileEncoding encoding, bool keepNumbers)
    : encoding_(encoding), keepNumbers_(keepNumbers) {
    csv_.emplace(in);
    // A byte-order mark is no part of the first value: skip it before the CSV reader sees it.
    if (encoding == FileEncoding::Utf8) {
        char head[3] = {};
        in.read(head, 3);
        if (in.gcount() != 3 || std::string_view(head, 3) != kBom) {
            in.clear();
            in.seekg(0);
        }
    }
}

namespace {

// Text first: every value must be readable in the encoding and free of NUL.
std::vector<std::string> checkedTexts(RawVoucherLine& raw, FileEncoding encoding) {
    std::vector<std::string> values;
    values.reserve(raw.values.size());
    for (std::size_t i = 0; i < raw.values.size(); ++i) {
        std::string& text = raw.values[i];
        // Extra values beyond the 17 fields are named by position, for example "18番目".
        auto field = [&] { return i < kVoucherFileFields ? std::string(kFields[i]) : std::to_string(i + 1) + "番目"; };
        bool ascii = true;
        for (char ch : text) {
            if (ch == '\0')
                throw Refusal(done(raw.place + "の「" + field() + "」に NUL 文字（\\0）があります。"));
            ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
        }
        if (ascii) { // the same in either encoding
            values.push_back(std::move(text));
            continue;
        }
        if (encoding == FileEncoding::Utf8) {
            if (!util::isValidUtf8(text))
                throw Refusal(done(raw.place + "の「" + field() + "」に UTF-8 として読めない文字があります。"));
            values.push_back(std::move(text));
        } else {
            auto decoded = util::decodeCp932Strict(text);
            if (!decoded)
                throw Refusal(done(raw.place + "の「" + field() + "」に Shift_JIS として読めない文字があります。"));
            values.push_back(std::move(*decoded));
        }
    }
    return values;
}

FileLine parseValues(int ln, const std::string& place, const std::vector<std::string>& v, FileEncoding encoding,
                     bool keepNumbers);

// The count is checked first because parseValues indexes v[0] … v[16] without bounds checks.
FileLine fromValues(const RawVoucherLine& raw, const std::vector<std::string>& values, FileEncoding encoding,
                    bool keepNumbers) {
    if (values.size() != kVoucherFileFields)
        throw Refusal(done(raw.place + "の項目の数が " + std::to_string(values.size()) + " 個です。伝票のCSVは1行に " +
                           std::to_string(kVoucherFileFields) + " 個の項目です。"));
    return parseValues(raw.line, raw.place, values, encoding, keepNumbers);
}

} // namespace

// Lines from elsewhere go through here with no header skipping.
FileLine readVoucherLine(RawVoucherLine& raw, FileEncoding encoding, bool keepNumbers) {
    std::vector<std::string> values = checkedTexts(raw, encoding);
    return fromValues(raw, values, encoding, keepNumbers);
}

// The loop repeats only to skip a header; any other row returns or throws.
std::optional<FileLine> VoucherFileReader::readLine() {
    RawVoucherLine raw;
    for (;;) {
        if (source_) {
            if (!source_(raw))
                return std::nullopt;
        } else {
            util::CsvRow row;
            try {
                if (!csv_->next(row))
                    return std::nullopt;
            } catch (const util::CsvParseError& e) {
                throw Refusal(done(e.tooLong ? std::string(e.what())
                                             : std::to_string(e.line) + "行目の引用符が閉じられていません。"));
            }
            raw.line = row.line;
            raw.place = std::to_string(row.line) + "行目";
            raw.values = std::move(row.values);
        }
        std::vector<std::string> values = checkedTexts(raw, encoding_);
        // Only the very first row may be a header; a header-like row later in the file is parsed
        // as data and refused.
        const bool firstRow = first_;
        first_ = false;
        if (firstRow && isHeader(values))
            continue; // the field-name line the export writes
        return fromValues(raw, values, encoding_, keepNumbers_);
    }
}

namespace {

// Fields are read in column order, so the first bad field from SNo onward is the one reported.
FileLine parseValues(int ln, const std::string& place, const std::vector<std::string>& v, FileEncoding encoding,
                     bool keepNumbers) {
    auto refuse = [&](Field f, const std::string& why) -> Refusal {
        return Refusal(fieldRefusal(place, kFields[f], v[f], why));
    };
    auto wholeNumber = [&](Field f, std::int64_t lo, std::int64_t hi, const char* why) {
        auto n = integer(v[f]);
        if (!n || *n < lo || *n > hi)
            throw refuse(f, why);
        return *n;
    };
    auto optionalSmall = [&](Field f, std::int64_t lo, std::int64_t hi, const char* why) -> std::optional<int> {
        // An empty value or one made only of blanks counts as absent.
        if (v[f].empty() || trimmed(v[f]).empty())
            return std::nullopt;
        return static_cast<int>(wholeNumber(f, lo, hi, why));
    };
    // Text read from a CP932 file can always be written back; a UTF-8 file may hold more.
    const bool mayLackCp932 = encoding == FileEncoding::Utf8;
    auto code = [&](Field f) {
        std::string c = trimmed(v[f]);
        // Width is measured in CP932 bytes. Text from a UTF-8 file must also be encodable in
        // CP932, so it can be stored.
        if (util::cp932Width(c) > 5 || (mayLackCp932 && !util::encodeCp932(c).ok))
            throw refuse(f, "科目コードは5文字までです");
        return c;
    };
    // Blank stays blank; digits are zero-padded to three, so "７" becomes "7" and then "007".
    auto subCode = [&](Field f) -> std::string {
        if (v[f].empty())
            return {};
        std::string t = util::toHalfWidthDigits(trimmed(v[f]));
        if (t.empty())
            return t;
        if (!util::isDigits(t) || t.size() > 3)
            throw refuse(f, "補助科目コードは3桁までの数字です");
        char buf[8];
        std::snprintf(buf, sizeof buf, "%03d", std::stoi(t));
        return buf;
    };
    // Values within ±kMaxVoucherAmount in plain export form skip the general importer rule.
    auto amount = [&](Field f) -> std::optional<util::Money> {
        if (v[f].empty() || trimmed(v[f]).empty())
            return std::nullopt;
        // What the export writes is read without copying; anything else by the rule of every importer.
        if (auto plain = plainInteger(v[f]);
            plain && *plain <= util::kMaxVoucherAmount && *plain >= -util::kMaxVoucherAmount)
            return util::Money(*plain);
        std::string why;
        auto m = util::readImportedAmount(v[f], why);
        if (!m)
            throw refuse(f, why);
        return m;
    };
    auto description = [&](Field f) {
        if (util::cp932Width(v[f]) > 40)
            throw refuse(f, "摘要は40バイト（全角20文字）までです");
        if (mayLackCp932) {
            auto enc = util::encodeCp932(v[f]);
            if (!enc.ok)
                throw refuse(f, "Shift_JIS で保存できない文字 " + util::describeCodePoint(enc.badChar) + " があります");
        }
        return v[f];
    };
    // A blank mark gives nullopt, which compares unequal to 1, so a blank flag reads as false.
    auto mark = [&](Field f) { return optionalSmall(f, 0, 1, "空欄、0、1 のいずれかです"); };

    FileLine l;
    l.line = ln;
    l.place = place;
    // The importer narrows numbers to int, so no number above the int32 maximum is accepted.
    constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
    // In append mode numbers are replaced, so any integer up to that limit only groups lines. In
    // sync mode numbers are stored, so they must be at least 1, and line numbers must be 1 … 20.
    l.number = keepNumbers ? wholeNumber(SNo, 1, kInt32Max, "伝票番号は1以上の整数です")
                            : wholeNumber(SNo, std::numeric_limits<std::int64_t>::min(), kInt32Max,
                                          "伝票番号は整数です");
    l.subNo = keepNumbers ? wholeNumber(SubNo, 1, kMaxVoucherLines, "行番号は1から20までです")
                           : wholeNumber(SubNo, std::numeric_limits<std::int64_t>::min(), kInt32Max,
                                         "行番号は整数です");
    auto date = util::Date::parse(trimmed(v[Hizuke]));
    if (!date || !date->isValid())
        throw refuse(Hizuke, "日付は yyyy/mm/dd で書いてください");
    l.date = *date;
    l.content.debit.code = code(Lcode);
    l.content.credit.code = code(Rcode);
    l.content.debit.subCode = subCode(LHcode);
    l.content.credit.subCode = subCode(RHcode);
    l.content.debit.amount = amount(Lkingaku);
    l.content.credit.amount = amount(Rkingaku);
    l.content.description1 = description(Tekiyou1);
    l.content.description2 = description(Tekiyou2);
    l.content.debit.taxClass = optionalSmall(LflgS, 0, 99, "税区分は0から99までの整数です");
    l.content.credit.taxClass = optionalSmall(RflgS, 0, 99, "税区分は0から99までの整数です");
    // Reduced-rate tax classes are refused on dates before kReducedRateStart.
    for (Field f : {LflgS, RflgS}) {
        auto c = f == LflgS ? l.content.debit.taxClass : l.content.credit.taxClass;
        if (c && core::isReducedRateClass(*c) && l.date < core::kReducedRateStart)
            throw refuse(f, "軽減税率の税区分は、2019年10月1日より前の日付には使えません");
    }
    // A blank unit gets its own message rather than the range message from wholeNumber.
    if (trimmed(v[FlgT]).empty())
        throw refuse(FlgT, "会計の番号がありません");
    l.unit = static_cast<int>(wholeNumber(FlgT, 0, 19, "会計の番号は0から19までです"));
    l.adjusting = mark(FlgU) == 1;
    l.unsettled = mark(FlgV) == 1;
    l.content.internalMark = mark(FlgW);
    return l;
}

} // namespace

// After the loop, pending_ holds the first line of the next voucher, or nothing at the end of
// input.
bool VoucherFileReader::next(FileVoucher& out) {
    if (!pending_)
        pending_ = readLine();
    if (!pending_)
        return false;
    out = FileVoucher{};
    out.number = pending_->number;
    out.date = pending_->date;
    out.unit = pending_->unit;
    out.adjusting = pending_->adjusting;
    out.unsettled = pending_->unsettled;
    const std::string numberText = "伝票番号 " + std::to_string(out.number);
    // Only in keepNumbers mode is a number that comes back later in the file refused. Otherwise
    // each separate run of lines becomes its own voucher.
    if (keepNumbers_ && !seen_.insert(out.number).second)
        throw Refusal(done(pending_->place + "の" + numberText +
                           " は、ファイルの前の方にもあります。同じ伝票の行はまとめて並べてください。"));
    std::set<std::int64_t> subNos;
    // The first line is compared with values copied from itself, so it always passes.
    while (pending_ && pending_->number == out.number) {
        FileLine& l = *pending_;
        if (l.date != out.date || l.unit != out.unit || l.adjusting != out.adjusting ||
            l.unsettled != out.unsettled)
            throw Refusal(done(l.place + ": " + numberText +
                               " の行で日付・会計・整理伝票・未決済伝票が違います。"));
        if (keepNumbers_ && !subNos.insert(l.subNo).second)
            throw Refusal(done(l.place + ": " + numberText + " の行番号 " +
                               std::to_string(l.subNo) + " がファイルの中で重なっています。"));
        // Checked before adding a line, so the 21st line of a voucher is refused.
        if (out.lines.size() >= static_cast<std::size_t>(kMaxVoucherLines))
            throw Refusal(done(l.place + ": " + numberText + " の行が " +
                               std::to_string(kMaxVoucherLines) + " 行を超えています。1枚の伝票は " +
                               std::to_string(kMaxVoucherLines) + " 行までです。"));
        out.lines.push_back(std::move(l));
        pending_ = readLine();
    }
    return true;
}

} // namespace koeki::vouchers
