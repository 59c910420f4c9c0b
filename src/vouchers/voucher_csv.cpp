#include "vouchers/voucher_csv.h"

#include "store/schema.h"
#include "store/table_csv.h"
#include "util/cp932.h"
#include "util/csv.h"
#include "util/errors.h"
#include "util/text.h"
#include "vouchers/history.h"
#include "vouchers/voucher_file.h"
#include "vouchers/voucher_import.h"
#include "vouchers/voucher_store.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace koeki::vouchers {

using store::Db;
using store::Statement;
using store::Store;
using store::Transaction;
using store::Value;

void exportVouchers(Store& store, const std::string& file, int first, int last) {
    store::exportCsv(store, Db::AAA, "denpyou1", file,
                     {"SNo BETWEEN ? AND ?", {std::int64_t(first), std::int64_t(last)}, "SNo, Sub_No"});
}

namespace {

std::string stopped(const std::string& text) {
    // A reason that ends without a full stop (an amount such as "貸借差額：2,000") gets a line of its own.
    const bool sentence = text.size() >= 3 && text.compare(text.size() - 3, 3, "。") == 0;
    return text + (sentence || text.empty() ? "" : "\n") + "取り込みを中止しました。";
}

// The numbers a unit's vouchers may carry when the file's numbers are kept (the ranges new
// vouchers are numbered in): one sequence 1 … 999999; per unit k × 10000 + 1 … k × 10000 + 9999,
// unit 0 990001 … 999999.
std::pair<std::int64_t, std::int64_t> numberRange(int numberingMode, int unit) {
    if (numberingMode == 0)
        return {1, 999999};
    if (unit == 0)
        return {990001, 999999};
    return {unit * 10000 + 1, unit * 10000 + 9999};
}

// Hands out the numbers of appended vouchers: the first from nextVoucherNumber, the rest counted
// on from there without asking the table again, never a number that is taken.
class AppendNumbers {
public:
    AppendNumbers(Store& store, int numberingMode)
        : store_(store), mode_(numberingMode),
          takenSql_("SELECT 1 FROM " + Store::qualified(Db::AAA, "denpyou1") + " WHERE SNo=? LIMIT 1") {
        auto r = store.queryOne("SELECT max(SNo) FROM " + Store::qualified(Db::AAA, "denpyou1"));
        highestBefore_ = r ? store::asInt(r->at(0)) : 0;
    }
    std::int64_t next(int unit) {
        int key = mode_ == 0 ? 0 : unit;
        auto it = last_.find(key);
        if (it == last_.end())
            return last_[key] = nextVoucherNumber(store_, mode_, unit);
        std::int64_t end = numberRange(mode_, unit).second;
        std::int64_t n = it->second + 1;
        // Above the highest number stored before the import only this import's own numbers could
        // be taken, and each unit (or the one sequence) counts upwards in a range of its own.
        if (n <= highestBefore_) {
            Statement& taken = store_.cached(takenSql_);
            for (; n <= end; ++n) {
                taken.rewind();
                taken.bind(1, Value{n});
                if (!taken.step())
                    break;
            }
            taken.rewind();
        }
        if (n > end)
            throw Refusal("伝票番号が上限の " + std::to_string(end) + " に達しましたので、新しい伝票を登録できません。");
        return it->second = n;
    }

private:
    Store& store_;
    int mode_;
    std::string takenSql_;
    std::int64_t highestBefore_ = 0;
    std::map<int, std::int64_t> last_;
};

// The stored lines of a voucher number, for a sync import that replaces some of them.
struct StoredLine {
    Line line;
    util::Date date;
    int unit = 0;
    bool adjusting = false, unsettled = false;
};

std::vector<StoredLine> storedLines(Store& store, std::int64_t number) {
    Statement& st = store.cached("SELECT Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, LflgS, "
                                 "RflgS, FlgT, FlgU, FlgV FROM " +
                                 Store::qualified(Db::AAA, "denpyou1") + " WHERE SNo=? ORDER BY Sub_No");
    st.bind(1, Value{number});
    std::vector<StoredLine> out;
    auto amount = [&](int i) {
        Value v = st.value(i);
        return store::isNull(v) ? std::optional<util::Money>() : std::optional<util::Money>(util::Money(store::asInt(v)));
    };
    auto opt = [&](int i) {
        Value v = st.value(i);
        return store::isNull(v) ? std::optional<int>() : std::optional<int>(static_cast<int>(store::asInt(v)));
    };
    while (st.step()) {
        StoredLine l;
        l.line.subNo = static_cast<int>(store::asInt(st.value(0)));
        l.date = util::Date::fromInt(static_cast<int>(store::asInt(st.value(1))));
        l.line.debit = {store::asText(st.value(2)), store::asText(st.value(4)), amount(6), opt(8)};
        l.line.credit = {store::asText(st.value(3)), store::asText(st.value(5)), amount(7), opt(9)};
        l.unit = static_cast<int>(store::asInt(st.value(10)));
        l.adjusting = store::asInt(st.value(11)) == 1;
        l.unsettled = store::asInt(st.value(12)) == 1;
        out.push_back(std::move(l));
    }
    st.rewind();
    return out;
}

// The voucher as the file gives it; lines keep the file's line numbers in sync mode, else 1, 2, ….
Voucher fromFile(FileVoucher& fv, bool sync, std::map<int, int>& fileLineOf) {
    Voucher v;
    v.date = fv.date;
    v.unit = fv.unit;
    v.adjusting = fv.adjusting;
    v.unsettled = fv.unsettled;
    for (std::size_t i = 0; i < fv.lines.size(); ++i) {
        Line l = std::move(fv.lines[i].content);
        l.subNo = sync ? static_cast<int>(fv.lines[i].subNo) : static_cast<int>(i + 1);
        fileLineOf[l.subNo] = fv.lines[i].line;
        v.lines.push_back(std::move(l));
    }
    if (sync)
        v.number = static_cast<int>(fv.number);
    return v;
}

// Sync mode: the file's voucher keeps its number, which must lie in its unit's range and may
// replace lines of that unit's voucher only. Returns the voucher as it will stand afterwards.
Voucher withStoredLines(Store& store, const FileVoucher& fv, const Voucher& v, int numbering,
                        const std::map<int, int>& fileLineOf) {
    const std::string at = std::to_string(fv.firstLine()) + "行目の伝票番号 " + std::to_string(fv.number);
    auto [lo, hi] = numberRange(numbering, fv.unit);
    if (fv.number < lo || fv.number > hi)
        throw Refusal(stopped(at + " は、この会計の伝票番号（" + std::to_string(lo) + "～" + std::to_string(hi) +
                              "）ではありません。"));
    Voucher whole = v;
    for (auto& stored : storedLines(store, fv.number)) {
        if (stored.unit != fv.unit)
            throw Refusal(stopped(at + " は、会計 " + std::to_string(stored.unit) +
                                  " の伝票として登録されていますので、置き換えられません。"));
        if (fileLineOf.count(stored.line.subNo))
            continue;
        if (stored.date != fv.date || stored.adjusting != fv.adjusting || stored.unsettled != fv.unsettled)
            throw Refusal(stopped(at + " は、登録済みの残りの行と日付・整理伝票・未決済伝票が違います。"));
        whole.lines.push_back(std::move(stored.line));
    }
    return whole;
}

} // namespace

// No voucher line of a CSV file is shorter than this (its fields and commas alone).
constexpr std::uintmax_t kShortestLineBytes = 40;

ImportResult importVouchers(Store& store, const core::Session& session, const std::string& file, ImportMode mode,
                            int unit) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Refusal("ファイルを開けません: " + file);
    const FileEncoding encoding = detectEncoding(in);
    const bool sync = mode == ImportMode::Sync;
    VoucherFileReader reader(in, encoding, /*keepNumbers=*/sync);
    const ChartFacts chart = ChartFacts::load(store);
    const int numbering = session.numberingMode;

    ImportResult result;
    Transaction tx(store);
    // One statement for every line; a sync import overwrites the line with the same numbers.
    const std::string insertSql = voucherInsertSql(sync);
    // A file that brings at least as many lines as are stored fills the table faster without its
    // secondary indexes, built again in one pass at the end (the lines are only looked up by
    // number meanwhile). A small file into a large year keeps them: rebuilding would cost more.
    const store::TableDef lineTable = store::schema::denpyou1();
    std::error_code sizeError;
    const auto fileSize = std::filesystem::file_size(file, sizeError);
    const auto stored = store::asInt(store.queryOne("SELECT count(*) FROM " + Store::qualified(Db::AAA, "denpyou1"))->at(0));
    const bool rebuildIndexes = !sizeError && static_cast<std::int64_t>(fileSize / kShortestLineBytes) >= stored;
    if (rebuildIndexes)
        for (const auto& ix : lineTable.indexes)
            store.exec("DROP INDEX IF EXISTS " + Store::quoteIdent(store::dbName(Db::AAA)) + "." +
                       Store::quoteIdent(lineTable.name + "_" + ix.name));
    AppendNumbers numbers(store, numbering);
    HistoryWriter history(tx, importSource(file));
    FileVoucher fv;
    while (reader.next(fv)) {
        const int first = fv.firstLine();
        const std::string numberText = "伝票番号 " + std::to_string(fv.number);
        // With one sequence per unit the file may hold other units' vouchers: they are not ours.
        if (numbering == 1 && fv.unit != unit) {
            result.skippedLines += static_cast<int>(fv.lines.size());
            continue;
        }
        std::map<int, int> fileLineOf; // line number in the voucher → line in the file
        Voucher v = fromFile(fv, sync, fileLineOf);
        // What the voucher will be once written: in sync mode the stored lines the file does not
        // replace stay, so they are checked with it.
        std::optional<Voucher> merged;
        if (sync) {
            // The stored voucher may be another unit's; its unit is checked before the lines.
            if (fv.unit != 0 && session.unitNames[static_cast<std::size_t>(fv.unit)].empty())
                throw Refusal(stopped(std::to_string(first) + "行目の会計 " + std::to_string(fv.unit) +
                                      " は登録されていません。"));
            merged = withStoredLines(store, fv, v, numbering, fileLineOf);
        }
        if (auto problem = importedVoucherProblem(chart, session, fv, merged ? *merged : v)) {
            if (problem->line)
                throw Refusal(stopped(problem->message));
            auto at = fileLineOf.find(problem->row);
            int line = at != fileLineOf.end() ? at->second : first;
            throw Refusal(stopped(std::to_string(line) + "行目からの" + numberText + " は登録できません：" +
                                  problem->message));
        }
        if (!sync) {
            try {
                v.number = static_cast<int>(numbers.next(fv.unit));
            } catch (const Refusal& r) {
                throw Refusal(stopped(std::to_string(first) + "行目: " + r.what()));
            }
        }

        // One history entry per voucher, from what is at hand: only a sync import reads the
        // voucher it replaces.
        std::optional<Voucher> before = sync ? storedVoucher(store, v.number) : std::nullopt;
        insertVoucherLines(store.cached(insertSql), v);
        if (merged) {
            merged->number = v.number;
            std::sort(merged->lines.begin(), merged->lines.end(),
                      [](const Line& a, const Line& b) { return a.subNo < b.subNo; });
        }
        history.record(before ? HistoryOperation::Correct : HistoryOperation::Import, before ? &*before : nullptr,
                       merged ? &*merged : &v);
        ++result.vouchers;
        result.lines += static_cast<int>(v.lines.size());
    }
    if (result.lines == 0)
        throw Refusal(result.skippedLines > 0
                          ? "ファイルにこの会計の伝票がありませんので、何も読み込みませんでした。"
                          : "ファイルに伝票の行がありませんので、何も読み込みませんでした。");
    if (rebuildIndexes)
        store.createMissingIndexes(Db::AAA, lineTable);
    tx.commit();
    return result;
}

ImportMode lastImportMode(Store& store) {
    auto r = store.queryOne("SELECT P1 FROM " + Store::qualified(Db::HM, "Regist") + " WHERE ID=501");
    if (!r || r->isNull("P1"))
        return ImportMode::Append;
    return r->getInt("P1") == 0 ? ImportMode::Sync : ImportMode::Append;
}

void setLastImportMode(Store& store, ImportMode mode) {
    Transaction tx(store);
    std::string regist = Store::qualified(Db::HM, "Regist");
    if (!store.queryOne("SELECT 1 FROM " + regist + " WHERE ID=501"))
        store.exec("INSERT INTO " + regist + " (ID) VALUES (501)");
    store.exec("UPDATE " + regist + " SET P1=? WHERE ID=501", {std::int64_t(static_cast<int>(mode))});
    tx.commit();
}

} // namespace koeki::vouchers
