#include "statements/convert_standard.h"

#include "masters/accounting_standard.h"
#include "masters/chart_propagation.h"
#include "masters/chart_tools.h"
#include "store/schema.h"
#include "util/cp932.h"
#include "util/csv.h"
#include "util/import_values.h"
#include "util/errors.h"
#include "util/text.h"
#include "vouchers/history.h"

#include <filesystem>
#include <fstream>
#include <set>

namespace koeki::statements {

using store::Db;
using store::FieldType;
using store::Store;
using store::Value;
using namespace masters;

namespace {

struct Account {
    std::string code, name;
    int level = 0, b = 0;
};

std::vector<Account> accounts(Store& store) {
    std::vector<Account> out;
    for (const auto& r : store.query("SELECT code, \"科目名\", FlgA, FlgB FROM " + Store::qualified(Db::AAA, "kamoku") +
                                     " ORDER BY code"))
        out.push_back({r.getText("code"), r.getText("科目名"), r.isNull("FlgA") ? 9 : static_cast<int>(r.getInt("FlgA")),
                       r.isNull("FlgB") ? 0 : static_cast<int>(r.getInt("FlgB"))});
    return out;
}

std::vector<Account> templateAccounts(const std::string& templateDir) {
    Store tmpl;
    tmpl.attach(Db::AAA, templateDir, /*mustExist=*/true);
    return accounts(tmpl);
}

// The name without its "事業費／" prefix and indentation.
std::string bareName(const std::string& name) {
    std::string n = name;
    auto slash = n.rfind("／");
    if (slash != std::string::npos)
        n = n.substr(slash + std::string("／").size());
    return util::trimBlanks(n);
}

bool isCode(const std::string& s) {
    return s.size() == 5 && util::isDigits(s) && s[0] != '0';
}

// Per-unit figure fields of a table definition, by kind.
struct FigureFields {
    std::vector<std::string> sums, firsts; // money fields add up; reals and texts: the first one set
};
FigureFields figureFields(const store::TableDef& def, const std::set<std::string>& keys) {
    FigureFields f;
    for (const auto& field : def.fields) {
        if (keys.count(field.name) || field.name == "科目名" || field.name == "補助科目名" ||
            field.name.rfind("Flg", 0) == 0)
            continue;
        if (field.type == FieldType::Money)
            f.sums.push_back(field.name);
        else
            f.firsts.push_back(field.name);
    }
    return f;
}

using Key = std::vector<Value>;
struct Aggregate {
    std::vector<Value> sums, firsts;
};

// Reads the figures of `table` keyed by the new key `keyOf` returns, and adds up the rows that meet
// on one key. nullopt: the row is dropped, and listed in `lost` when it holds a figure; an empty key:
// dropped (the figures of totals, which every run computes again).
std::map<Key, Aggregate> collect(Store& store, const char* table, const FigureFields& fields,
                                 const std::vector<std::string>& keyFields,
                                 const std::function<std::optional<Key>(const store::Record&)>& keyOf,
                                 std::vector<std::string>& lost) {
    std::string cols;
    for (const auto& k : keyFields)
        cols += (cols.empty() ? "" : ", ") + Store::quoteIdent(k);
    for (const auto& f : fields.sums)
        cols += ", " + Store::quoteIdent(f);
    for (const auto& f : fields.firsts)
        cols += ", " + Store::quoteIdent(f);
    std::map<Key, Aggregate> out;
    for (const auto& r : store.query("SELECT " + cols + " FROM " + Store::qualified(Db::AAA, table))) {
        auto key = keyOf(r);
        if (key && key->empty())
            continue;
        if (!key) {
            bool any = false;
            for (const auto& f : fields.sums)
                any = any || (!r.isNull(f) && r.getInt(f) != 0);
            if (any)
                lost.push_back(r.getText(keyFields[1]));
            continue;
        }
        auto& a = out[*key];
        if (a.sums.empty()) {
            a.sums.assign(fields.sums.size(), Value{});
            a.firsts.assign(fields.firsts.size(), Value{});
        }
        for (std::size_t i = 0; i < fields.sums.size(); ++i) {
            const auto& v = r[fields.sums[i]];
            if (store::isNull(v))
                continue;
            a.sums[i] = (store::isNull(a.sums[i]) ? 0 : store::asInt(a.sums[i])) + store::asInt(v);
        }
        for (std::size_t i = 0; i < fields.firsts.size(); ++i)
            if (store::isNull(a.firsts[i]) && !store::isNull(r[fields.firsts[i]]))
                a.firsts[i] = r[fields.firsts[i]];
    }
    return out;
}

void writeBack(Store& store, const char* table, const FigureFields& fields, const std::vector<std::string>& keyFields,
               const std::map<Key, Aggregate>& figures) {
    std::string clear, set;
    for (const auto& f : fields.sums)
        clear += std::string(clear.empty() ? "" : ", ") + Store::quoteIdent(f) + "=NULL";
    for (const auto& f : fields.firsts)
        clear += std::string(clear.empty() ? "" : ", ") + Store::quoteIdent(f) + "=NULL";
    store.exec("UPDATE " + Store::qualified(Db::AAA, table) + " SET " + clear);
    for (const auto& f : fields.sums)
        set += std::string(set.empty() ? "" : ", ") + Store::quoteIdent(f) + "=?";
    for (const auto& f : fields.firsts)
        set += std::string(set.empty() ? "" : ", ") + Store::quoteIdent(f) + "=?";
    std::string where;
    for (const auto& k : keyFields)
        where += std::string(where.empty() ? "" : " AND ") + Store::quoteIdent(k) + "=?";
    auto st = store.prepare("UPDATE " + Store::qualified(Db::AAA, table) + " SET " + set + " WHERE " + where);
    for (const auto& [key, a] : figures) {
        std::vector<Value> v = a.sums;
        v.insert(v.end(), a.firsts.begin(), a.firsts.end());
        v.insert(v.end(), key.begin(), key.end());
        st.reset();
        st.bindAll(v);
        st.step();
    }
}

std::string listed(const std::set<std::string>& codes) {
    std::string s;
    int n = 0;
    for (const auto& c : codes) {
        if (++n > 10) {
            s += " …";
            break;
        }
        s += (s.empty() ? "" : "、") + c;
    }
    return s;
}

} // namespace

void refuseConvertedChart(Store& store) {
    if (store.queryOne("SELECT 1 FROM " + Store::qualified(Db::AAA, "kamoku") + " WHERE FlgK IS NOT NULL LIMIT 1"))
        throw Refusal(kMsgAlreadyR6);
}

std::vector<MappingLine> proposeMapping(Store& store, const std::string& templateDir) {
    refuseConvertedChart(store);
    auto target = templateAccounts(templateDir);
    std::map<std::string, const Account*> byCode;
    std::map<std::pair<int, std::string>, const Account*> byName;
    for (const auto& a : target) {
        byCode[a.code] = &a;
        if (a.level == 0)
            byName.emplace(std::make_pair(a.b, bareName(a.name)), &a);
    }
    std::vector<MappingLine> out;
    for (const auto& a : accounts(store)) {
        MappingLine line{a.code, util::trimBlanks(a.name), "", ""};
        auto same = byCode.find(a.code);
        const Account* to = nullptr;
        // A posting account goes by its name first when the same code is another kind of account.
        if (same != byCode.end() && same->second->b == a.b &&
            (a.level != 0 || bareName(same->second->name) == bareName(a.name)))
            to = same->second;
        if (!to && a.level == 0)
            if (auto it = byName.find({a.b, bareName(a.name)}); it != byName.end())
                to = it->second;
        if (!to && same != byCode.end() && same->second->b == a.b)
            to = same->second;
        if (to) {
            line.newCode = to->code;
            line.newName = util::trimBlanks(to->name);
        }
        out.push_back(line);
    }
    return out;
}

std::map<std::string, std::string> readMappingFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Refusal("対応表のファイルを開けません: " + path);
    // Row by row, so a bad line ends the reading however large the file is; Shift_JIS or UTF-8.
    util::Cp932CsvReader reader(in, "対応表 " + std::filesystem::path(path).filename().string(),
                                util::CsvDecoding::Detect);
    std::map<std::string, std::string> out;
    bool first = true;
    util::CsvRow r;
    while (reader.next(r)) {
        // 旧コード,新コード and, as mappingCsv writes them, the two names.
        if (r.values.size() < 2 || r.values.size() > 4)
            throw Refusal(reader.at(r.line) + "項目の数が " + std::to_string(r.values.size()) +
                          " 個です。対応表は1行に 旧コード,新コード（と旧科目名,新科目名）の2～4個の項目です。");
        std::string from = r.values.empty() ? "" : util::trimBlanks(r.values[0]);
        std::string to = r.values.size() < 2 ? "" : util::trimBlanks(r.values[1]);
        if (first && !isCode(from)) {
            first = false;
            continue; // the header
        }
        first = false;
        if (!isCode(from) || (!to.empty() && !isCode(to)))
            throw Refusal(reader.at(r.line) + "科目コード「" + util::shownValue(isCode(from) ? to : from) +
                          "」が正しくありません。");
        if (out.count(from))
            throw Refusal(reader.at(r.line) + "旧科目 " + from + " が重複しています。");
        if (!to.empty())
            out[from] = to;
    }
    return out;
}

std::string mappingCsv(const std::vector<MappingLine>& lines) {
    util::CsvWriter w;
    for (const char* h : {"旧コード", "新コード", "旧科目名", "新科目名"})
        w.add(h, true);
    w.endLine();
    for (const auto& l : lines) {
        w.add(l.oldCode, true);
        w.add(l.newCode, true);
        w.add(l.oldName, true);
        w.add(l.newName, true);
        w.endLine();
    }
    return w.text();
}

ConversionResult convertToR6(Store& store, const core::Session& session, const std::string& templateDir,
                             const std::map<std::string, std::string>& mapping) {
    refuseConvertedChart(store);
    auto target = templateAccounts(templateDir);
    std::map<std::string, const Account*> targetByCode;
    for (const auto& a : target)
        targetByCode[a.code] = &a;
    auto old = accounts(store);
    if (old.empty())
        throw Refusal("データパスに勘定科目がありません。");

    // Every old account's new code.
    ConversionResult result;
    std::map<std::string, std::string> to;
    std::set<std::string> badTargets;
    for (const auto& a : old) {
        std::string code;
        if (auto m = mapping.find(a.code); m != mapping.end()) {
            auto t = targetByCode.find(m->second);
            if (t == targetByCode.end() || t->second->b != a.b || (a.level == 0 && t->second->level != 0)) {
                badTargets.insert(a.code + "→" + m->second);
                continue;
            }
            code = m->second;
        } else if (auto t = targetByCode.find(a.code); t != targetByCode.end() && t->second->b == a.b) {
            code = a.code;
        }
        if (!code.empty()) {
            to[a.code] = code;
            result.applied.push_back({a.code, util::trimBlanks(a.name), code, util::trimBlanks(targetByCode[code]->name)});
        }
    }
    for (const auto& [from, code] : mapping)
        if (std::none_of(old.begin(), old.end(), [&](const Account& a) { return a.code == from; }))
            badTargets.insert(from + "→" + code);
    if (!badTargets.empty())
        throw Refusal("対応表に令和6年基準の科目と合わない行があります（旧科目がない、新科目がない、または貸借対照表と"
                      "活動計算書の区分が違う）: " + listed(badTargets));

    // Accounts that are used must have somewhere to go.
    std::set<std::string> unmapped;
    for (const auto& r : store.query("SELECT Lcode AS c FROM " + Store::qualified(Db::AAA, "denpyou1") +
                                     " UNION SELECT Rcode FROM " + Store::qualified(Db::AAA, "denpyou1"))) {
        std::string c = r.getText("c");
        if (!c.empty() && !to.count(c))
            unmapped.insert(c);
    }

    const auto mk = store::schema::mkamoku(), mk2 = store::schema::mkamoku2(), mh = store::schema::mhojokamoku();
    auto fk = figureFields(mk, {"B_ID", "code"});
    auto fk2 = figureFields(mk2, {"B_ID", "SNo", "code"});
    auto fh = figureFields(mh, {"B_ID", "kamoku_CD", "hojo_CD"});
    std::set<std::string> posting;
    for (const auto& a : old)
        if (a.level == 0)
            posting.insert(a.code);
    std::vector<std::string> lost;
    auto accountFigures = collect(
        store, "Mkamoku", fk, {"B_ID", "code"},
        [&](const store::Record& r) -> std::optional<Key> {
            auto it = to.find(r.getText("code"));
            if (it == to.end())
                return posting.count(r.getText("code")) ? std::nullopt : std::optional<Key>(Key{});
            return Key{r["B_ID"], it->second};
        },
        lost);
    auto subFigures = collect(
        store, "Mhojokamoku", fh, {"B_ID", "kamoku_CD", "hojo_CD"},
        [&](const store::Record& r) -> std::optional<Key> {
            auto it = to.find(r.getText("kamoku_CD"));
            if (it == to.end())
                return std::nullopt;
            return Key{r["B_ID"], it->second, r["hojo_CD"]};
        },
        lost);
    for (const auto& c : lost)
        unmapped.insert(c);
    if (!unmapped.empty())
        throw Refusal("令和6年基準の科目が対応付けられていない、使用中の科目があります: " + listed(unmapped));

    // Fund lines: by side and the new account code; the #-lines keep theirs.
    std::map<std::pair<std::int64_t, std::string>, std::int64_t> newFundLine;
    {
        Store tmpl;
        tmpl.attach(Db::AAA, templateDir, /*mustExist=*/true);
        for (const auto& r : tmpl.query("SELECT SNo, FlgC, code FROM " + Store::qualified(Db::AAA, "kamoku2")))
            if (!r.isNull("FlgC"))
                newFundLine.emplace(std::make_pair(r.getInt("FlgC"), r.getText("code")), r.getInt("SNo"));
    }
    std::map<std::int64_t, std::pair<std::int64_t, std::string>> oldFundLine;
    for (const auto& r : store.query("SELECT SNo, FlgC, code FROM " + Store::qualified(Db::AAA, "kamoku2")))
        if (!r.isNull("FlgC"))
            oldFundLine[r.getInt("SNo")] = {r.getInt("FlgC"), r.getText("code")};
    std::vector<std::string> lostFunds;
    auto fundFigures = collect(
        store, "Mkamoku2", fk2, {"B_ID", "SNo"},
        [&](const store::Record& r) -> std::optional<Key> {
            auto it = oldFundLine.find(r.getInt("SNo"));
            if (it == oldFundLine.end())
                return std::nullopt;
            std::string code = it->second.second;
            if (!code.empty() && code[0] != '#') {
                auto m = to.find(code);
                if (m == to.end())
                    return std::nullopt;
                code = m->second;
            }
            auto n = newFundLine.find({it->second.first, code});
            if (n == newFundLine.end())
                return std::nullopt;
            return Key{r["B_ID"], n->second};
        },
        lostFunds);
    // Totals of fund lines are recomputed; only figures on posting lines would be lost.
    (void)lostFunds;

    // The chart's own per-account settings that are not figures: apportionment ratios and marks.
    std::vector<std::string> settingFields;
    for (int i = 0; i <= 25; ++i) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "A%02d", i);
        settingFields.push_back(buf);
        std::snprintf(buf, sizeof buf, "B%02d", i);
        settingFields.push_back(buf);
    }
    std::map<std::string, std::vector<Value>> settings; // new code → the first old account's values
    {
        std::string cols = "code";
        for (const auto& f : settingFields)
            cols += ", " + Store::quoteIdent(f);
        for (const auto& r : store.query("SELECT " + cols + " FROM " + Store::qualified(Db::AAA, "kamoku") +
                                         " ORDER BY code")) {
            auto it = to.find(r.getText("code"));
            if (it == to.end() || settings.count(it->second))
                continue;
            std::vector<Value> v;
            for (const auto& f : settingFields)
                v.push_back(r[f]);
            settings[it->second] = v;
        }
    }
    // Sub-accounts the new chart lacks keep their names under the new account.
    std::vector<std::vector<Value>> subAccounts;
    for (const auto& r : store.query("SELECT kamoku_CD, hojo_CD, \"補助科目名\" FROM " +
                                     Store::qualified(Db::AAA, "hojokamoku"))) {
        auto it = to.find(r.getText("kamoku_CD"));
        if (it != to.end())
            subAccounts.push_back({it->second, r["hojo_CD"], r["補助科目名"]});
    }

    store::Transaction tx(store);
    for (const char* t : {"kamoku", "kamoku2", "hojokamoku"})
        store.exec("DELETE FROM " + Store::qualified(Db::AAA, t));
    copyTemplateChart(store, templateDir);
    for (const auto& s : subAccounts)
        store.exec("INSERT OR IGNORE INTO " + Store::qualified(Db::AAA, "hojokamoku") +
                       " (kamoku_CD, hojo_CD, \"補助科目名\") VALUES (?,?,?)",
                   s);
    // An account that receives sub-accounts is marked as having them, or the chart would drop them.
    store.exec("UPDATE " + Store::qualified(Db::AAA, "kamoku") + " SET FlgD=1 WHERE code IN (SELECT kamoku_CD FROM " +
               Store::qualified(Db::AAA, "hojokamoku") + ")");
    {
        std::string set;
        for (const auto& f : settingFields)
            set += std::string(set.empty() ? "" : ", ") + Store::quoteIdent(f) + "=?";
        auto st = store.prepare("UPDATE " + Store::qualified(Db::AAA, "kamoku") + " SET " + set + " WHERE code=?");
        for (const auto& [code, v] : settings) {
            auto values = v;
            values.push_back(code);
            st.reset();
            st.bindAll(values);
            st.step();
        }
    }

    // The voucher lines onto the new codes (through a scratch table, so chains of codes cannot meet).
    store.exec("DROP TABLE IF EXISTS \"WWW\".\"koeki_code_map\"");
    store.exec("CREATE TABLE \"WWW\".\"koeki_code_map\" (old TEXT PRIMARY KEY, new TEXT)");
    {
        auto st = store.prepare("INSERT INTO \"WWW\".\"koeki_code_map\" (old, new) VALUES (?, ?)");
        for (const auto& [from, code] : to)
            if (from != code) {
                st.reset();
                st.bindAll({from, code});
                st.step();
            }
    }
    const std::string d = Store::qualified(Db::AAA, "denpyou1");
    // The vouchers that change keep their history.
    vouchers::HistoryWriter history(tx, "会計基準の移行");
    {
        std::set<int> numbers;
        for (const auto& r : store.query("SELECT DISTINCT SNo FROM " + d +
                                         " WHERE Lcode IN (SELECT old FROM \"WWW\".\"koeki_code_map\") OR Rcode IN "
                                         "(SELECT old FROM \"WWW\".\"koeki_code_map\")"))
            numbers.insert(static_cast<int>(r.getInt("SNo")));
        history.snapshot(numbers);
    }
    auto changed = store.queryOne("SELECT count(*) AS n FROM " + d +
                                  " WHERE Lcode IN (SELECT old FROM \"WWW\".\"koeki_code_map\") OR Rcode IN (SELECT old "
                                  "FROM \"WWW\".\"koeki_code_map\")");
    result.voucherLines = changed ? changed->getInt("n") : 0;
    for (const char* side : {"Lcode", "Rcode"})
        store.exec("UPDATE " + d + " SET " + side + "=(SELECT new FROM \"WWW\".\"koeki_code_map\" WHERE old=" + side +
                   ") WHERE " + side + " IN (SELECT old FROM \"WWW\".\"koeki_code_map\")");
    store.exec("DROP TABLE \"WWW\".\"koeki_code_map\"");
    history.recordChanges();

    // Every unit's rows for the new chart, then their figures.
    propagateChart(store, session, /*perUnitNames=*/true);
    writeBack(store, "Mkamoku", fk, {"B_ID", "code"}, accountFigures);
    writeBack(store, "Mkamoku2", fk2, {"B_ID", "SNo"}, fundFigures);
    writeBack(store, "Mhojokamoku", fh, {"B_ID", "kamoku_CD", "hojo_CD"}, subFigures);
    setAccountingStandard(store, Standard::R6);
    tx.commit();
    return result;
}

} // namespace koeki::statements
