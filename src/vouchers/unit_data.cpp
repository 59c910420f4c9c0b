/*
 * Moves one unit's data between this data path and a folder that holds a data path database of its
 * own. Export copies the common masters whole, plus each chosen unit's account rows and voucher
 * lines, into the folder in one transaction on the folder, then blanks passwords and the details
 * of unmarked units. Import first checks the whole folder: numbering mode, fiscal start, the
 * unit's mark, an identical chart, the voucher number range, foreign lines in that range, account
 * amounts, and every voucher under the voucher importers' rules. Only then does it replace the
 * unit's account rows and voucher lines in one transaction with a history snapshot. copyRows and
 * clearRows do the table work for both directions; rawText turns stored values into the text the
 * voucher reader expects.
 */
#include "vouchers/unit_data.h"

#include "store/schema.h"
#include "util/errors.h"
#include "util/import_values.h"
#include "vouchers/history.h"
#include "vouchers/voucher_file.h"
#include "vouchers/voucher_import.h"
#include "vouchers/voucher_store.h"

#include <cstdio>
#include <filesystem>
#include <set>

namespace koeki::vouchers {

using store::Db;
using store::Store;
using store::Transaction;
using store::Value;

namespace {

// Tables shared by every unit: export replaces them whole in the folder, and import refuses a
// folder that lacks any of them.
const char* const kCommonTables[] = {"hojokamoku", "kamoku", "kamoku2", "BUMON", "Head"};
// Per-unit account tables keyed by B_ID; both directions clear and copy only the one unit's rows
// here.
const char* const kUnitTables[] = {"Mkamoku", "Mkamoku2", "Mhojokamoku"};

std::string q(std::string_view t) {
    return Store::qualified(Db::AAA, t);
}

// Appends a trailing slash so that dir + kDatabaseFile forms a file path; an empty folder stays
// empty, which callers refuse beforehand.
std::string folderPath(const std::string& folder) {
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

// Column names of the AAA table, in the order the store reports them.
std::vector<std::string> columnNames(Store& s, const std::string& table) {
    std::vector<std::string> out;
    for (const auto& c : s.columns(Db::AAA, table))
        out.push_back(c.name);
    return out;
}

// Copies the rows of `table` that `where` takes from one store's data path to the other's, field
// by field by name. The destination table is made from the source's layout when missing; a table
// of another layout is refused.
int copyRows(Store& from, Store& to, const std::string& table, const std::string& where,
             const std::vector<Value>& params) {
    // A missing destination table is created from the source's definition together with its
    // indexes, so the first export into an empty folder works.
    if (!to.tableExists(Db::AAA, table)) {
        to.createTable(Db::AAA, from.tableDef(Db::AAA, table));
        to.createMissingIndexes(Db::AAA, from.tableDef(Db::AAA, table));
    }
    auto names = columnNames(from, table);
    auto destination = columnNames(to, table);
    // The column sets are compared as sets, so column order may differ between the two tables; a
    // missing or extra column anywhere refuses the copy before any row is written.
    if (std::set<std::string>(names.begin(), names.end()) != std::set<std::string>(destination.begin(), destination.end()))
        throw Refusal("データフォルダの " + table + " の構成が違いますので、処理を中断します。何も変更していません。");
    std::string list, marks;
    for (const auto& n : names) {
        list += (list.empty() ? "" : ",") + Store::quoteIdent(n);
        marks += marks.empty() ? "?" : ",?";
    }
    // Both statements use the source's name list, so selected value i always binds to the same
    // named column i regardless of the destination's own column order.
    auto insert = to.prepare("INSERT INTO " + q(table) + " (" + list + ") VALUES (" + marks + ")");
    auto select = from.prepare("SELECT " + list + " FROM " + q(table) + (where.empty() ? "" : " WHERE " + where));
    select.bindAll(params);
    int rows = 0;
    while (select.step()) {
        // The insert is reset before rebinding, so one prepared statement serves every row.
        insert.reset();
        for (int i = 0; i < static_cast<int>(names.size()); ++i)
            insert.bind(i + 1, select.value(i));
        insert.step();
        ++rows;
    }
    return rows;
}

// Does nothing when the table is missing, so clearing ahead of a copy never fails on a fresh
// folder.
void clearRows(Store& s, const std::string& table, const std::string& where, const std::vector<Value>& params) {
    if (s.tableExists(Db::AAA, table))
        s.exec("DELETE FROM " + q(table) + (where.empty() ? "" : " WHERE " + where), params);
}

// Each row becomes one key of its values joined by ':'; for example, SNo 3 and code "10100" give
// "3:10100", and pop_back drops the trailing colon.
std::set<std::string> keySet(Store& s, const std::string& sql) {
    std::set<std::string> out;
    for (const auto& r : s.query(sql)) {
        std::string key;
        for (const auto& v : r.values())
            key += store::asText(v) + ":";
        key.pop_back();
        out.insert(key);
    }
    return out;
}

// The first code one chart has and the other lacks, or empty when both are alike.
std::string chartDifference(Store& a, Store& b) {
    // Compares account codes, fund line SNo/code pairs and sub-account account/sub pairs in that
    // order; within each query, codes only in a are reported before codes only in b.
    const std::string queries[] = {
        "SELECT code FROM " + q("kamoku"),
        "SELECT SNo, code FROM " + q("kamoku2"),
        "SELECT kamoku_CD, hojo_CD FROM " + q("hojokamoku"),
    };
    for (const auto& sql : queries) {
        auto x = keySet(a, sql), y = keySet(b, sql);
        for (const auto& k : x)
            if (!y.count(k))
                return k;
        for (const auto& k : y)
            if (!x.count(k))
                return k;
    }
    return {};
}

// Filter for the B_ID-keyed unit tables, bound with the unit number.
std::string unitWhere() {
    return "B_ID=?";
}

// Appended to every refusal about the folder's contents.
constexpr const char* kFolderRefused = "インポートできません。何も変更していません。";

// A stored value as the text a voucher file would carry: what the voucher importers read.
std::string rawText(const Value& v) {
    // Null becomes empty text and integers print plainly; doubles use %.17g, so a value such as
    // 1.5 prints as "1.5" and no digits are lost.
    if (store::isNull(v))
        return {};
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", *d);
        return buf;
    }
    return std::get<std::string>(v);
}

// The unit's account rows hold amounts as the program writes them: whole yen of at most 13 digits.
void checkAccountRows(Store& in, int unit) {
    // The money fields come from the schema definitions, not from the folder, so extra folder
    // columns are never checked here.
    for (const auto& def : {store::schema::mkamoku(), store::schema::mkamoku2(), store::schema::mhojokamoku()}) {
        std::string list;
        std::vector<std::string> names;
        for (const auto& f : def.fields)
            if (f.type == store::FieldType::Money) {
                list += (list.empty() ? "" : ",") + Store::quoteIdent(f.name);
                names.push_back(f.name);
            }
        if (names.empty() || !in.tableExists(Db::AAA, def.name))
            continue;
        // The key shown in the message is SNo for Mkamoku2, account and sub code joined by '-' for
        // Mhojokamoku, and code otherwise.
        const std::string key = def.name == "Mkamoku2" ? "SNo" : def.name == "Mhojokamoku" ? "kamoku_CD || '-' || hojo_CD" : "code";
        auto select = in.prepare("SELECT " + key + "," + list + " FROM " + q(def.name) + " WHERE B_ID=?");
        select.bindAll({std::int64_t(unit)});
        while (select.step())
            for (std::size_t i = 0; i < names.size(); ++i) {
                Value v = select.value(static_cast<int>(i) + 1);
                if (store::isNull(v))
                    continue;
                const auto* yen = std::get_if<std::int64_t>(&v);
                std::string why = util::kWhyNotAnAmount;
                // Only an integer within ±kMaxVoucherAmount passes. A double or text gets
                // kWhyNotAnAmount, and an integer out of range gets kWhyAmountTooLong; nulls were
                // skipped above.
                if (yen && *yen <= util::kMaxVoucherAmount && *yen >= -util::kMaxVoucherAmount)
                    continue;
                if (yen)
                    why = util::kWhyAmountTooLong;
                throw Refusal("データフォルダの " + def.name + " のコード " + util::shownValue(rawText(select.value(0))) +
                              " の「" + names[i] + "」の値「" + util::shownValue(rawText(v)) + "」が正しくありません（" +
                              why + "）。" + kFolderRefused);
            }
    }
}

// The folder's voucher lines of the unit, read and checked one by one by the rules every voucher
// importer applies (voucher_import.h), judged by this data path's chart. Nothing is written here.
std::vector<Voucher> checkedFolderVouchers(Store& in, Store& store, const core::Session& session, int unit) {
    std::string list;
    for (int i = 0; i < kVoucherFileFields; ++i)
        list += (list.empty() ? "" : ",") + Store::quoteIdent(voucherFieldName(i));
    // Ordering by SNo, then Sub_No, hands the reader each voucher's lines together, as a voucher
    // file would.
    auto select = in.prepare("SELECT " + list + " FROM " + q("denpyou1") + " WHERE FlgT=? ORDER BY SNo, Sub_No");
    select.bindAll({std::int64_t(unit)});
    int count = 0;
    bool end = false; // a finished statement asked again would start over
    // Each row becomes one raw file line numbered from 1, with every field as text and a place
    // that names its voucher for messages.
    RawLineSource source = [&](RawVoucherLine& raw) {
        if (end || !select.step()) {
            end = true;
            return false;
        }
        raw.line = ++count;
        raw.values.clear();
        for (int i = 0; i < kVoucherFileFields; ++i)
            raw.values.push_back(rawText(select.value(i)));
        raw.place = "データフォルダの denpyou1 の伝票番号 " + util::shownValue(raw.values[0]) + "・番号 " +
                    util::shownValue(raw.values[1]);
        return true;
    };
    // The reader is fed the rows through the source; the built vouchers take their numbers from
    // fv.number.
    VoucherFileReader reader(source, FileEncoding::Utf8, /*keepNumbers=*/true);
    // Vouchers are judged by this data path's chart, which chartDifference has already shown to
    // match the folder's.
    const ChartFacts chart = ChartFacts::load(store);
    std::vector<Voucher> out;
    FileVoucher fv;
    try {
        while (reader.next(fv)) {
            Voucher v;
            v.number = static_cast<int>(fv.number);
            v.date = fv.date;
            v.unit = fv.unit;
            v.adjusting = fv.adjusting;
            v.unsettled = fv.unsettled;
            for (auto& l : fv.lines) {
                Line line = l.content;
                line.subNo = static_cast<int>(l.subNo);
                v.lines.push_back(std::move(line));
            }
            // A problem tied to a line already carries its location. Otherwise the voucher number,
            // and the row when there is one, is prefixed, and a newline separates a message that
            // does not end in "。".
            if (auto problem = importedVoucherProblem(chart, session, fv, v)) {
                if (problem->line)
                    throw Refusal(problem->message + kFolderRefused);
                throw Refusal("データフォルダの denpyou1 の伝票番号 " + std::to_string(fv.number) +
                              (problem->row ? "・番号 " + std::to_string(problem->row) : std::string()) +
                              " は登録できません：" + problem->message +
                              (problem->message.ends_with("。") ? "" : "\n") + kFolderRefused);
            }
            out.push_back(std::move(v));
        }
    } catch (const Refusal& r) {
        // The reader ends its refusals for a file; a folder is refused as a whole.
        std::string text = r.what();
        const std::string fileEnd = "取り込みを中止しました。";
        // The reader's closing "取り込みを中止しました。" is swapped for kFolderRefused, so every refusal ends
        // the same way.
        if (text.ends_with(fileEnd))
            text = text.substr(0, text.size() - fileEnd.size()) + kFolderRefused;
        throw Refusal(text);
    }
    return out;
}

} // namespace

UnitDataResult exportUnitData(Store& store, const core::Session& session, const std::string& folder,
                              const std::vector<int>& units) {
    // Mode 1 is the per-unit voucher sequence that this exchange requires.
    if (session.numberingMode != 1)
        throw Refusal(kMsgUnitDataNeedsUnitNumbering);
    if (folder.empty())
        throw Refusal(kMsgBadFolder);
    std::string dir = folderPath(folder);
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        throw Refusal(kMsgNoExportFolder);
    if (units.empty())
        throw Refusal("出力する部門が選択されていません。");
    // Each unit is range-checked before unitNames is indexed, so an out-of-range number refuses
    // instead of reading past the table.
    for (int u : units)
        if (u < 1 || u > core::kHighestUnit || session.unitNames[u].empty())
            throw Refusal("部門【" + std::to_string(u) + "】は登録されていません。");
    // With an error code, equivalent returns false when a path cannot be resolved, so only a real
    // match refuses here.
    if (std::filesystem::equivalent(dir, store.directory(Db::AAA), ec))
        throw Refusal("出力先が現在のデータパスと同じですので、エクスポートできません。");

    // A separate store on the folder; every write below goes through its transaction, and this
    // data path is only read.
    Store out;
    out.attach(Db::AAA, dir);
    UnitDataResult result;
    Transaction tx(out);
    // Clear-then-copy makes the folder's masters mirror the current data path exactly, even after
    // an earlier export.
    for (const char* table : kCommonTables) {
        clearRows(out, table, "", {});
        copyRows(store, out, table, "", {});
    }
    // Passwords stay at home: the exported unit table and head carry none.
    out.exec("UPDATE " + q("Head") + " SET PassWord=NULL");
    std::string unitList;
    for (int u : units)
        unitList += (unitList.empty() ? "" : ",") + std::to_string(u);
    out.exec("UPDATE " + q("BUMON") + " SET F2=NULL, " + Store::quoteIdent(store::schema::kUnitPassHash) + "=NULL");
    // Marks unit 0 and the exported units; for example, units {2,5} give "code=0 OR code IN
    // (2,5)". Import later requires F2=1 for its unit.
    out.exec("UPDATE " + q("BUMON") + " SET F2=1 WHERE code=0 OR code IN (" + unitList + ")");
    // Unmarked units keep their codes but lose their name, path and F1.
    out.exec("UPDATE " + q("BUMON") + " SET Bumonmei=NULL, Path=NULL, F1=NULL WHERE F2 IS NULL");
    // Only the exported units are cleared and copied, so lines and rows of units from an earlier
    // export stay in the folder, but their BUMON mark is now cleared.
    for (int u : units) {
        for (const char* table : kUnitTables) {
            clearRows(out, table, unitWhere(), {std::int64_t(u)});
            result.accountRows += copyRows(store, out, table, unitWhere(), {std::int64_t(u)});
        }
        clearRows(out, "denpyou1", "FlgT=?", {std::int64_t(u)});
        result.voucherLines += copyRows(store, out, "denpyou1", "FlgT=?", {std::int64_t(u)});
    }
    tx.commit();
    result.units = static_cast<int>(units.size());
    result.summary = "部門 " + std::to_string(result.units) + " 件を出力しました（科目 " +
                     std::to_string(result.accountRows) + " 行、仕訳 " + std::to_string(result.voucherLines) + " 行）";
    return result;
}

UnitDataResult importUnitData(Store& store, const core::Session& session, const std::string& folder, int unit) {
    if (session.numberingMode != 1)
        throw Refusal(kMsgUnitDataNeedsUnitNumbering);
    if (folder.empty())
        throw Refusal(kMsgBadFolder);
    if (unit < 1 || unit > core::kHighestUnit || session.unitNames[unit].empty())
        throw Refusal("部門【" + std::to_string(unit) + "】は登録されていません。");
    std::string dir = folderPath(folder);
    std::error_code ec;
    // The same refusal serves a missing database file and any missing table.
    const std::string noData = "指定したデータフォルダに部門データがありませんので、インポートできません。";
    if (!std::filesystem::is_regular_file(dir + store::kDatabaseFile, ec))
        throw Refusal(noData);
    if (std::filesystem::equivalent(dir, store.directory(Db::AAA), ec))
        throw Refusal("入力元が現在のデータパスと同じですので、インポートできません。");

    Store in;
    in.attach(Db::AAA, dir, /*mustExist=*/true);
    for (const char* table : kCommonTables)
        if (!in.tableExists(Db::AAA, table))
            throw Refusal(noData);
    for (const char* table : {"Mkamoku", "Mkamoku2", "Mhojokamoku", "denpyou1"})
        if (!in.tableExists(Db::AAA, table))
            throw Refusal(noData);

    // Everything is checked before anything changes.
    auto theirHead = in.queryOne("SELECT PM1, \"会計期首\" FROM " + q("Head"));
    auto ourHead = store.queryOne("SELECT PM1, \"会計期首\" FROM " + q("Head"));
    // The folder must itself be in mode 1 (PM1), as this session already is.
    if (!theirHead || store::asInt(theirHead->at(0)) != 1)
        throw Refusal(kMsgUnitDataNeedsUnitNumbering);
    // The fiscal start dates are compared as text.
    if (!ourHead || store::asText(theirHead->at(1)) != store::asText(ourHead->at(1)))
        throw Refusal("データフォルダの会計期首が違いますので、インポートできません。");
    // F2=1 is the mark that exportUnitData sets on the units it writes.
    auto mark = in.queryOne("SELECT F2 FROM " + q("BUMON") + " WHERE code=?", {std::int64_t(unit)});
    if (!mark || store::isNull(mark->at(0)) || store::asInt(mark->at(0)) != 1)
        throw Refusal("データフォルダには部門【" + session.unitNames[unit] + "】のデータがありません。");
    if (auto diff = chartDifference(store, in); !diff.empty())
        throw Refusal("勘定科目・資金科目・補助科目がデータフォルダと一致しません（" + diff +
                      "）。インポートできません。");
    // Each unit owns a block of 9999 numbers; for example, unit 3 gives 30001 … 39999.
    std::int64_t low = unit * 10000 + 1, high = unit * 10000 + 9999;
    if (auto r = in.queryOne("SELECT SNo FROM " + q("denpyou1") + " WHERE FlgT=? AND (SNo<? OR SNo>?) LIMIT 1",
                             {std::int64_t(unit), low, high}))
        throw Refusal("伝票番号【" + store::asText(r->at(0)) + "】は部門の番号範囲（" + std::to_string(low) + "～" +
                      std::to_string(high) + "）の外ですので、インポートできません。");
    // Any number in the unit's block already used by another unit here refuses at the first such
    // row.
    for (const auto& r : store.query("SELECT DISTINCT SNo FROM " + q("denpyou1") + " WHERE FlgT<>? AND SNo>=? AND SNo<=?",
                                     {std::int64_t(unit), low, high}))
        throw Refusal("伝票番号【" + store::asText(r.at(0)) +
                      "】は他の部門の伝票が使っていますので、インポートできません。");

    // A line of another unit inside this unit's range would be left behind: refused, not dropped.
    if (auto r = in.queryOne("SELECT SNo, Sub_No, FlgT FROM " + q("denpyou1") +
                                 " WHERE SNo>=? AND SNo<=? AND (FlgT IS NULL OR FlgT<>?) ORDER BY SNo, Sub_No LIMIT 1",
                             {low, high, std::int64_t(unit)}))
        throw Refusal("データフォルダの denpyou1 の伝票番号 " + util::shownValue(rawText(r->at(0))) + "・番号 " +
                      util::shownValue(rawText(r->at(1))) + " は会計「" + util::shownValue(rawText(r->at(2))) +
                      "」の行ですが、部門【" + session.unitNames[unit] + "】の番号範囲（" + std::to_string(low) + "～" +
                      std::to_string(high) + "）にあります。" + kFolderRefused);
    // Every line and every voucher of the unit keeps the rules of voucher entry.
    checkAccountRows(in, unit);
    // All vouchers are built and checked before the transaction opens, so a refusal leaves this
    // data path unchanged.
    std::vector<Voucher> vouchers = checkedFolderVouchers(in, store, session, unit);

    UnitDataResult result;
    Transaction tx(store);
    // The history title is the folder's last component: for "x/y/", parent_path gives "x/y" and
    // filename gives "y".
    HistoryWriter history(tx, "部門データの入力：" + std::filesystem::path(dir).parent_path().filename().string());
    std::set<int> touched;
    // The snapshot covers both the numbers being removed here and those arriving from the folder.
    for (Store* s : {&store, &in})
        for (const auto& r : s->query("SELECT DISTINCT SNo FROM " + q("denpyou1") + " WHERE FlgT=?", {std::int64_t(unit)}))
            touched.insert(static_cast<int>(store::asInt(r.at(0))));
    // Taken before any delete, so the history holds the unit's vouchers as they were.
    history.snapshot(touched);
    for (const char* table : kUnitTables) {
        clearRows(store, table, unitWhere(), {std::int64_t(unit)});
        result.accountRows += copyRows(in, store, table, unitWhere(), {std::int64_t(unit)});
    }
    // Counted before the delete, for the summary's "replaced" figure.
    auto removed = store.queryOne("SELECT count(*) FROM " + q("denpyou1") + " WHERE FlgT=?", {std::int64_t(unit)});
    result.removedLines = static_cast<int>(store::asInt(removed->at(0)));
    clearRows(store, "denpyou1", "FlgT=?", {std::int64_t(unit)});
    // The lines as checked (sub-account codes in three digits), not the folder's raw values.
    auto& insert = store.cached(voucherInsertSql(false));
    for (const auto& v : vouchers) {
        insertVoucherLines(insert, v);
        result.voucherLines += static_cast<int>(v.lines.size());
    }
    // Recorded after the new lines are inserted and before commit, inside the same transaction.
    history.recordChanges(HistoryOperation::Import);
    tx.commit();
    result.units = 1;
    result.summary = "部門【" + session.unitNames[unit] + "】を入力しました（科目 " + std::to_string(result.accountRows) +
                     " 行、仕訳 " + std::to_string(result.removedLines) + " 行を " +
                     std::to_string(result.voucherLines) + " 行に置き換え）";
    return result;
}

std::string lastUnitDataFolder(Store& store) {
    // Reads the first headM row of the HM database; returns empty text when there is no row.
    auto r = store.queryOne("SELECT PathName3 FROM " + Store::qualified(Db::HM, "headM") + " LIMIT 1");
    return r ? r->getText("PathName3") : std::string();
}

void saveUnitDataFolder(Store& store, const std::string& folder) {
    // Updates every headM row; with no row, nothing is saved.
    store.exec("UPDATE " + Store::qualified(Db::HM, "headM") + " SET PathName3=?", {folder});
}

} // namespace koeki::vouchers
