#include "masters/cash_flow_classes.h"

#include "store/table_csv.h"
#include "store/table_def.h"
#include "util/csv.h"
#include "util/errors.h"
#include "util/text.h"

#include <fstream>
#include <map>
#include <set>

namespace koeki::masters {

using store::Db;
using store::Store;
using store::Value;

namespace {

const char* const kNames[] = {"対象外", "現金及び現金同等物", "事業活動", "投資活動", "財務活動"};

std::string table() {
    return Store::qualified(Db::AAA, kCashFlowTable);
}

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

std::vector<CashFlowChartRow> chartRows(Store& store) {
    // Read without creating the table: a view-only login prints the statement too.
    const bool stored = store.tableExists(Db::AAA, kCashFlowTable);
    std::vector<CashFlowChartRow> rows;
    for (const auto& r : store.query("SELECT k.code, k.\"科目名\", k.FlgA, k.FlgB, k.FlgC, k.FlgE, k.FlgG, " +
                                     std::string(stored ? "c.\"区分\"" : "NULL AS \"区分\"") + " FROM " +
                                     Store::qualified(Db::AAA, "kamoku") + " AS k" +
                                     (stored ? " LEFT JOIN " + table() + " AS c ON c.code=k.code" : std::string()) +
                                     " WHERE k.FlgB=1 ORDER BY k.code")) {
        auto flag = [&](const char* f, int empty) { return r.isNull(f) ? empty : static_cast<int>(r.getInt(f)); };
        CashFlowChartRow c;
        c.code = r.getText("code");
        c.name = util::trimBlanks(r.getText("科目名"));
        c.level = flag("FlgA", 9);
        c.sheet = flag("FlgB", 0);
        c.nature = flag("FlgC", 0);
        c.small = flag("FlgE", 0);
        c.role = flag("FlgG", 0);
        if (!r.isNull("区分"))
            c.stored = static_cast<int>(r.getInt("区分"));
        rows.push_back(std::move(c));
    }
    return rows;
}

std::string fileName() {
    return kCashFlowFile;
}

std::vector<store::FieldDef> fileFields() {
    return {store::text("コード", 5), store::text("科目名", 40), store::int16("キャッシュ・フロー区分")};
}

} // namespace

const char* cashFlowClassName(int cls) {
    return cls >= kCashFlowNone && cls <= kCashFlowFinancing ? kNames[cls] : nullptr;
}

std::optional<int> parseCashFlowClass(const std::string& text) {
    const std::string t = util::trimBlanks(text);
    if (t.empty() || t == "既定")
        return std::nullopt;
    if (t.size() == 1 && t[0] >= '0' && t[0] <= '4')
        return t[0] - '0';
    for (int c = kCashFlowNone; c <= kCashFlowFinancing; ++c)
        if (t == kNames[c])
            return c;
    throw Refusal(kMsgBadCashFlowClass);
}

std::vector<ResolvedCashFlowClass> resolveCashFlowClasses(const std::vector<CashFlowChartRow>& chart) {
    std::vector<ResolvedCashFlowClass> out;
    bool netAssets = false; // past the liabilities' total
    for (const auto& r : chart) {
        if (r.sheet != 1)
            continue;
        if (r.nature == 1 && r.level >= 4 && r.level != 9) {
            netAssets = true;
            continue;
        }
        if (r.level != 0)
            continue;
        int cls;
        if (r.nature == 0) {
            const bool cashName = contains(r.name, "現金") || contains(r.name, "預金");
            if (r.role == 1)
                cls = r.small == 1 || cashName ? kCashFlowCash : kCashFlowOperating;
            else
                cls = kCashFlowInvesting;
        } else if (netAssets) {
            cls = kCashFlowNone;
        } else {
            cls = contains(r.name, "借入金") ? kCashFlowFinancing : kCashFlowOperating;
        }
        ResolvedCashFlowClass c{r.code, r.name, r.nature, cls, true};
        if (r.stored && cashFlowClassName(*r.stored)) {
            c.cls = *r.stored;
            c.isDefault = false;
        }
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<ResolvedCashFlowClass> cashFlowClasses(Store& store) {
    return resolveCashFlowClasses(chartRows(store));
}

void ensureCashFlowTable(Store& store) {
    if (store.tableExists(Db::AAA, kCashFlowTable))
        return;
    store::TableDef def{kCashFlowTable, {store::text("code", 5), store::int16("区分")}, {"code"}, {}};
    store::Transaction tx(store);
    store.createTable(Db::AAA, def);
    tx.commit();
}

std::optional<std::string> cashFlowClassRefusal(Store& store, const std::string& code, std::optional<int> cls) {
    auto r = store.queryOne("SELECT FlgA, FlgB FROM " + Store::qualified(Db::AAA, "kamoku") + " WHERE code=?", {code});
    std::string why;
    if (!r || r->isNull("FlgA") || r->getInt("FlgA") != 0 || r->isNull("FlgB") || r->getInt("FlgB") != 1) {
        why = kMsgCashFlowClassNotHere;
        why += "（";
        why += code;
        why += "）";
    } else if (cls && !cashFlowClassName(*cls)) {
        why = kMsgBadCashFlowClass;
    }
    if (why.empty())
        return std::nullopt;
    return why;
}

namespace {

void writeClass(Store& store, const std::string& code, std::optional<int> cls) {
    if (cls)
        store.exec("INSERT OR REPLACE INTO " + table() + " (code, \"区分\") VALUES (?,?)", {code, std::int64_t(*cls)});
    else
        store.exec("DELETE FROM " + table() + " WHERE code=?", {code});
}

} // namespace

void setCashFlowClass(Store& store, const std::string& code, std::optional<int> cls) {
    ensureCashFlowTable(store);
    if (auto refusal = cashFlowClassRefusal(store, code, cls))
        throw Refusal(*refusal);
    store::Transaction tx(store);
    writeClass(store, code, cls);
    tx.commit();
}

void setCashFlowClasses(Store& store, const std::vector<std::pair<std::string, std::optional<int>>>& classes) {
    ensureCashFlowTable(store);
    for (const auto& [code, cls] : classes)
        if (auto refusal = cashFlowClassRefusal(store, code, cls))
            throw Refusal(*refusal);
    store::Transaction tx(store);
    for (const auto& [code, cls] : classes)
        writeClass(store, code, cls);
    tx.commit();
}

void exportCashFlowClasses(Store& store, const std::string& folder) {
    std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    const bool stored = store.tableExists(Db::AAA, kCashFlowTable);
    store::exportCsv(store, fileFields(),
                     "SELECT k.code, k.\"科目名\", " + std::string(stored ? "c.\"区分\"" : "NULL") + " FROM " +
                         Store::qualified(Db::AAA, "kamoku") + " AS k" +
                         (stored ? " LEFT JOIN " + table() + " AS c ON c.code=k.code" : std::string()) +
                         " WHERE k.FlgB=1 AND k.FlgA=0 ORDER BY k.code",
                     {}, dir + kCashFlowFile);
}

int importCashFlowClasses(Store& store, const std::string& folder) {
    std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::ifstream in(dir + kCashFlowFile, std::ios::binary);
    if (!in)
        return -1;
    ensureCashFlowTable(store);
    util::Cp932CsvReader reader(in, kCashFlowFile);
    util::CsvRow row;
    if (!reader.next(row))
        return 0;
    if (row.values.empty() || util::trimBlanks(row.values.front()) != "コード")
        throw Refusal(fileName().append(" の1行目は項目名（コード,科目名,キャッシュ・フロー区分）にしてください。"));
    std::vector<std::string> errors;
    std::set<std::string> seen;
    std::vector<std::pair<std::string, std::optional<int>>> changes;
    while (errors.size() <= 10 && reader.next(row)) {
        auto bad = [&](const std::string& what) { errors.push_back(std::to_string(row.line) + "行目: " + what); };
        if (row.values.size() != 3) {
            bad("項目が " + std::to_string(row.values.size()) + " 個あります（3 個にしてください）。");
            continue;
        }
        const std::string code = util::trimBlanks(row.values[0]);
        if (!seen.insert(code).second) {
            bad("科目コード「" + code + "」が重複しています。");
            continue;
        }
        std::optional<int> cls;
        try {
            cls = parseCashFlowClass(row.values[2]);
        } catch (const Refusal&) {
            bad("キャッシュ・フロー区分「" + row.values[2] + "」が正しくありません。");
            continue;
        }
        if (auto refusal = cashFlowClassRefusal(store, code, cls)) {
            // A line left at the default for an account the chart no longer has asks for nothing.
            if (cls)
                bad(*refusal);
            continue;
        }
        changes.emplace_back(code, cls);
    }
    if (!errors.empty()) {
        std::vector<std::string> lines(1, fileName());
        lines.front().append(" に誤りがあります。勘定科目は変更していません。");
        const std::size_t shown = std::min<std::size_t>(errors.size(), 10);
        lines.insert(lines.end(), errors.begin(), errors.begin() + static_cast<std::ptrdiff_t>(shown));
        if (errors.size() > shown)
            lines.emplace_back("（ほかにも誤りがあります）");
        std::string message;
        for (const auto& l : lines)
            message.append(message.empty() ? "" : "\n").append(l);
        throw Refusal(message);
    }
    store::Transaction tx(store);
    for (const auto& [code, cls] : changes)
        writeClass(store, code, cls);
    tx.commit();
    return static_cast<int>(changes.size());
}

} // namespace koeki::masters
