// libFuzzer target: the voucher CSV reader, the chart checks and the voucher rules must refuse
// any input with a Refusal, never crash, hang or read out of bounds. The streaming CSV reader must
// also agree with the whole-text parser row for row.
#include "util/csv.h"
#include "util/errors.h"
#include "vouchers/voucher_file.h"
#include "vouchers/voucher_store.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

using namespace koeki;

namespace {

// Builds the chart facts once, in a function-local static, so every fuzz input is checked against
// the same small chart without rebuilding it.
const vouchers::ChartFacts& chart() {
    static const vouchers::ChartFacts c = [] {
        vouchers::ChartFacts f;
        // Makes one account's facts; sub-account codes default to none, so only 10210 below has
        // any ("001" and "002").
        auto facts = [](int level, std::optional<int> hasSub, int ratioTotal, std::set<std::string> subs = {}) {
            vouchers::AccountFacts a;
            a.level = level;
            a.hasSub = hasSub;
            a.ratioTotal = ratioTotal;
            a.subCodes = std::move(subs);
            return a;
        };
        f.add("10110", facts(0, std::nullopt, 0));
        f.add("10210", facts(0, 1, 0, {"001", "002"}));
        f.add("50100", facts(0, std::nullopt, 100));
        f.add("40100", facts(0, std::nullopt, 0));
        f.add("90000", facts(9, std::nullopt, 0));
        auto internal = facts(0, std::nullopt, 0);
        internal.internal = true; // an internal-transaction account: equal sides
        f.add("61000", internal);
        return f;
    }();
    return c;
}

// Reads every voucher in the input, checks both sides of each line against the chart and then the
// whole voucher. The results are discarded because only crashes matter here; a thrown Refusal ends
// reading this input and is accepted as a normal outcome.
void readAll(const std::string& bytes, bool keepNumbers) {
    std::istringstream in(bytes);
    auto encoding = vouchers::detectEncoding(in);
    vouchers::VoucherFileReader reader(in, encoding, keepNumbers);
    vouchers::FileVoucher fv;
    try {
        while (reader.next(fv)) {
            vouchers::Voucher v;
            v.date = fv.date;
            v.unit = fv.unit;
            int subNo = 0;
            for (const auto& l : fv.lines) {
                for (const auto* side : {&l.content.debit, &l.content.credit})
                    (void)vouchers::chartRefusal(chart(), *side);
                v.lines.push_back(l.content);
                // With keepNumbers the line keeps the number from the file; without it lines are
                // renumbered 1, 2, 3 in file order.
                v.lines.back().subNo = keepNumbers ? static_cast<int>(l.subNo) : ++subNo;
            }
            (void)vouchers::validateVoucher(chart(), v, util::Date::fromYmd(2016, 4, 1));
        }
    } catch (const Refusal&) {
    }
}

// Both CSV parsers must either fail together or yield the same rows with the same values and line
// numbers. std::abort is how a mismatch is reported to the fuzzer.
void compareCsvReaders(const std::string& bytes) {
    std::vector<util::CsvRow> whole;
    bool wholeFailed = false;
    try {
        whole = util::parseCsv(bytes);
    } catch (const util::CsvParseError&) {
        wholeFailed = true;
    }
    std::istringstream in(bytes);
    util::CsvStreamReader stream(in);
    std::size_t i = 0;
    util::CsvRow row;
    try {
        while (stream.next(row)) {
            // When the whole-text parse failed, the stream's rows are skipped, but the stream must
            // still throw before it ends, or the check below aborts.
            if (wholeFailed)
                continue;
            if (i >= whole.size() || whole[i].values != row.values || whole[i].line != row.line)
                std::abort();
            ++i;
        }
    } catch (const util::CsvParseError&) {
        if (!wholeFailed)
            std::abort();
        return;
    }
    if (wholeFailed || i != whole.size())
        std::abort();
}

} // namespace

// The same bytes go through both reader checks and both numbering modes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    compareCsvReaders(bytes);
    readAll(bytes, false);
    readAll(bytes, true);
    return 0;
}
