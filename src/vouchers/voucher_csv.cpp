#include "vouchers/voucher_csv.h"

#include "store/schema.h"
#include "store/table_csv.h"
#include "util/cp932.h"
#include "util/csv.h"
#include "util/errors.h"
#include "util/text.h"
#include "vouchers/voucher_store.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace koeki::vouchers {

using store::Db;
using store::Store;
using store::Transaction;
using store::Value;

void exportVouchers(Store& store, const std::string& file, int first, int last) {
    store::exportCsv(store, Db::AAA, "denpyou1", file,
                     {"SNo BETWEEN ? AND ?", {std::int64_t(first), std::int64_t(last)}, "SNo, Sub_No"});
}

namespace {

std::string threeDigits(const std::string& value) {
    std::string t = util::toHalfWidthDigits(util::trimBlanks(value));
    long n = util::isDigits(t) && t.size() < 10 ? std::stol(t) : 0;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.3ld", n);
    return buf;
}

bool isNumber(const std::string& s) {
    std::string t = util::trimBlanks(s);
    if (!t.empty() && t[0] == '-')
        t = t.substr(1);
    return util::isDigits(t);
}

} // namespace

ImportResult importVouchers(Store& store, const core::Session& session, const std::string& file, ImportMode mode,
                            int unit) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Refusal("ファイルを開けません: " + file);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<util::CsvRow> rows;
    try {
        rows = util::parseCsv(util::decodeCp932(bytes));
    } catch (const util::CsvParseError& e) {
        throw Refusal(std::to_string(e.line) + "行目の引用符が閉じられていません。取り込みを中止しました。");
    }
    if (!rows.empty() && (rows.front().values.empty() || !isNumber(rows.front().values.front())))
        rows.erase(rows.begin()); // the export's own field-name line

    auto fields = store::schema::denpyou1().fields;
    struct Parsed {
        int line;
        std::vector<Value> values; // the 17 fields
    };
    std::vector<Parsed> taken;
    std::string unitText = std::to_string(unit);
    for (const auto& row : rows) {
        std::vector<std::string> v = row.values;
        v.resize(std::max<std::size_t>(v.size(), 17));
        std::string rowUnit = util::trimBlanks(v[13]);
        if (session.numberingMode == 0 ? rowUnit.empty() : rowUnit != unitText)
            continue;
        Parsed p{row.line, {}};
        for (std::size_t i = 0; i < 17; ++i) {
            std::string text = v[i];
            if ((fields[i].name == "LHcode" || fields[i].name == "RHcode") && !util::trimBlanks(text).empty())
                text = threeDigits(text);
            auto converted = store::csvValueFor(fields[i], text);
            if (!converted || ((i == 0 || i == 1 || i == 2) && store::isNull(*converted)))
                throw Refusal(std::to_string(row.line) + "行目の「" + fields[i].name + "」の値「" + v[i] +
                              "」が正しくありません。取り込みを中止しました。");
            p.values.push_back(*converted);
        }
        taken.push_back(std::move(p));
    }

    ImportResult result;
    Transaction tx(store);
    std::string target = Store::qualified(Db::AAA, "denpyou1");
    std::string cols, marks;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        cols += (i ? ", " : "") + Store::quoteIdent(fields[i].name);
        marks += i ? ", ?" : "?";
    }
    std::map<std::int64_t, int> firstLineOf; // voucher number → file line, for messages
    std::int64_t previousFileNumber = 0, number = 0, lineNo = 0;
    bool first = true;
    for (auto& p : taken) {
        if (mode == ImportMode::Append) {
            std::int64_t fileNumber = store::asInt(p.values[0]);
            if (first || fileNumber != previousFileNumber) {
                number = nextVoucherNumber(store, session.numberingMode, static_cast<int>(store::asInt(p.values[13])));
                lineNo = 1;
                ++result.vouchers;
            } else {
                ++lineNo;
            }
            first = false;
            previousFileNumber = fileNumber;
            p.values[0] = number;
            p.values[1] = lineNo;
            store.exec("INSERT INTO " + target + " (" + cols + ") VALUES (" + marks + ")", p.values);
        } else {
            store.exec("INSERT OR REPLACE INTO " + target + " (" + cols + ") VALUES (" + marks + ")", p.values);
        }
        firstLineOf.emplace(store::asInt(p.values[0]), p.line);
        ++result.lines;
    }
    if (mode == ImportMode::Sync)
        result.vouchers = static_cast<int>(firstLineOf.size());

    // Every voucher touched must still be a voucher the program could have saved.
    for (const auto& [sno, line] : firstLineOf)
        if (auto why = voucherRuleViolation(store, readVoucher(store, static_cast<int>(sno))))
            throw Refusal(std::to_string(line) + "行目からの伝票（伝票番号 " + std::to_string(sno) +
                          "）は登録できません：" + *why + "。取り込みを中止しました。");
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
