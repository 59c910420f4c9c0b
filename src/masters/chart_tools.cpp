#include "masters/chart_tools.h"

#include "masters/cash_flow_classes.h"

#include "masters/chart.h"
#include "store/schema.h"
#include "store/table_csv.h"
#include "masters/activity_lines.h"
#include "masters/deduction_kinds.h"
#include "util/csv.h"
#include "util/cp932.h"
#include "util/errors.h"
#include "util/text.h"
#include "vouchers/history.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <optional>

namespace koeki::masters {

using store::Db;
using store::FieldDef;
using store::Store;
using store::Transaction;
using store::Value;

namespace {

// A file of the chart may hold no more rows than there are five-digit codes.
constexpr std::size_t kMaxChartRows = 100000;

std::string q(const char* table) {
    return Store::qualified(Db::AAA, table);
}

std::vector<FieldDef> chartFields(bool fund) {
    using namespace store;
    std::vector<FieldDef> f;
    if (fund)
        f.push_back(int32("SNo"));
    f.push_back(text("code", 5));
    f.push_back(text("科目名", 40));
    for (const char* n : Flags::names)
        f.push_back(int16(n));
    return f;
}

std::string fieldList(const std::vector<FieldDef>& fields) {
    std::string s;
    for (const auto& f : fields)
        s += (s.empty() ? "" : ", ") + Store::quoteIdent(f.name);
    return s;
}

} // namespace

std::vector<CheckRow> buildCheckTable(Store& store) {
    using namespace store;
    TableDef wtbl{"WTBL", {text("code", 5), text("kamoku", 40)}, {"code"}, {}};
    for (const char* prefix : {"", "L", "R"}) {
        if (*prefix) {
            wtbl.fields.push_back(text(std::string("code") + prefix, 5));
            wtbl.fields.push_back(text(std::string("kamoku") + prefix, 40));
        }
        for (const char* f : {"FlgA", "FlgB", "FlgC", "FlgE", "FlgD", "FlgG", "FlgH"})
            wtbl.fields.push_back(int32(std::string(prefix) + f));
    }
    wtbl.fields.push_back(text("Note", 100));

    // How many fund lines carry each link number.
    std::map<int, int> linkUse;
    for (const auto& r :
         store.query("SELECT FlgH, count(*) FROM " + q("kamoku2") + " WHERE FlgH BETWEEN 21 AND 50 GROUP BY FlgH"))
        linkUse[static_cast<int>(asInt(r.at(0)))] = static_cast<int>(asInt(r.at(1)));

    std::vector<CheckRow> rows;
    Transaction tx(store);
    store.dropTable(Db::WWW, "WTBL");
    store.createTable(Db::WWW, wtbl);
    auto fund = [&](int side, const std::string& code) -> std::optional<FundLine> {
        auto r = store.queryOne("SELECT SNo, code, \"科目名\", FlgA, FlgB, FlgC, FlgD, FlgE, FlgF, FlgG, FlgH FROM " +
                                    q("kamoku2") + " WHERE FlgC=? AND code=? ORDER BY SNo LIMIT 1",
                                {std::int64_t(side), code});
        if (!r)
            return std::nullopt;
        FundLine f;
        f.sno = static_cast<int>(r->getInt("SNo"));
        f.code = r->getText("code");
        f.name = r->getText("科目名");
        auto slots = f.flags.all();
        for (int i = 0; i < 8; ++i)
            if (!r->isNull(Flags::names[i]))
                *slots[i] = static_cast<int>(r->getInt(Flags::names[i]));
        return f;
    };
    auto flagsOf = [](const Flags& f) { return std::vector<std::optional<int>>{f.a, f.b, f.c, f.e, f.d, f.g, f.h}; };
    std::string marks;
    for (std::size_t i = 0; i < wtbl.fields.size(); ++i)
        marks += i ? ",?" : "?";
    auto insert = store.prepare("INSERT INTO " + Store::qualified(Db::WWW, "WTBL") + " VALUES (" + marks + ")");

    for (const auto& a : accounts(store)) {
        CheckRow row;
        row.code = a.code;
        row.name = a.name;
        row.flags = flagsOf(a.flags);
        std::optional<FundLine> left, right;
        if (a.flags.a == 0) {
            left = fund(0, a.code);
            int link = a.flags.h.value_or(0);
            if (link >= 21 && link <= 50) {
                right = linkedFundLine(store, link);
                if (!right)
                    row.note = "連携番号 " + std::to_string(link) + " の資金収支科目がありません";
                else if (linkUse[link] > 1)
                    row.note = "連携番号 " + std::to_string(link) + " の資金収支科目が " +
                               std::to_string(linkUse[link]) + " 行あります";
            } else {
                right = fund(1, a.code);
            }
        }
        std::vector<Value> v{row.code, row.name};
        for (auto& f : row.flags)
            v.push_back(f ? Value{std::int64_t(*f)} : Value{});
        for (auto* side : {&left, &right}) {
            std::vector<std::optional<int>> fl(7);
            if (*side) {
                (side == &left ? row.codeL : row.codeR) = (*side)->code;
                (side == &left ? row.nameL : row.nameR) = (*side)->name;
                fl = flagsOf((*side)->flags);
            }
            v.push_back(*side ? Value{(*side)->code} : Value{});
            v.push_back(*side ? Value{(*side)->name} : Value{});
            for (auto& f : fl)
                v.push_back(f ? Value{std::int64_t(*f)} : Value{});
        }
        v.push_back(row.note);
        insert.reset();
        insert.bindAll(v);
        insert.step();
        rows.push_back(std::move(row));
    }
    tx.commit();
    return rows;
}

namespace {

std::vector<FieldDef> flagFileFields() {
    return {store::text("コード", 5), store::text("科目名", 40), store::int16("財源区分"), store::int16("活動計算書区分"),
            store::int16(store::schema::kDeductionField)};
}

// A flag value of the file: empty, or digits only.
std::optional<std::optional<int>> flagValue(const std::string& text) {
    std::string t = util::trimBlanks(text);
    if (t.empty())
        return std::optional<int>();
    if (t.size() > 3 || !util::isDigits(t))
        return std::nullopt;
    return std::optional<int>(std::stoi(t));
}

// Reads kamoku-r6.CSV against the chart as it now stands and sets the flags it names. Every bad
// line is named; any of them refuses the file.
int applyFlagsFile(Store& store, const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Refusal(std::string(kChartFlagsFile) + " を読めません。");
    util::Cp932CsvReader reader(in, kChartFlagsFile);
    util::CsvRow first;
    if (!reader.next(first))
        return 0;
    if (first.values.empty() || util::trimBlanks(first.values.front()) != "コード")
        throw Refusal(std::string(kChartFlagsFile) + " の1行目は項目名（コード,科目名,財源区分,活動計算書区分,控除対象区分）にしてください。");

    std::vector<std::string> errors;
    std::set<std::string> seen;
    std::vector<Account> changes;
    std::vector<std::pair<std::string, std::optional<int>>> marks;
    // Reading stops once enough bad lines are known to show; a large broken file is not read through.
    util::CsvRow row;
    while (errors.size() <= 10 && reader.next(row)) {
        if (changes.size() + marks.size() >= 2 * kMaxChartRows)
            throw Refusal(reader.at(row.line) + "行が多すぎます。");
        auto bad = [&](const std::string& what) { errors.push_back(std::to_string(row.line) + "行目: " + what); };
        // Files written before the 控除対象区分 column have four items.
        if (row.values.size() != 4 && row.values.size() != 5) {
            bad("項目が " + std::to_string(row.values.size()) + " 個あります（5 個にしてください）。");
            continue;
        }
        const std::string code = util::trimBlanks(row.values[0]);
        auto a = account(store, code);
        if (!a) {
            bad("科目コード「" + code + "」は勘定科目にありません。");
            continue;
        }
        if (!seen.insert(code).second) {
            bad("科目コード「" + code + "」が重複しています。");
            continue;
        }
        auto source = flagValue(row.values[2]);
        auto line = flagValue(row.values[3]);
        if (!source) {
            bad("財源区分「" + row.values[2] + "」が正しくありません。");
            continue;
        }
        if (!line) {
            bad("活動計算書区分「" + row.values[3] + "」が正しくありません。");
            continue;
        }
        if (row.values.size() == 5) {
            std::optional<int> kind;
            try {
                kind = parseDeductionKind(row.values[4]);
            } catch (const Refusal& e) {
                bad(std::string("控除対象区分「") + row.values[4] + "」: " + e.what());
                continue;
            }
            if (auto refusal = deductionKindRefusal(store, code, kind)) {
                bad("科目コード「" + code + "」: " + *refusal);
                continue;
            }
            marks.emplace_back(code, kind);
        }
        // A balance-sheet account's row carries its 控除対象区分 only.
        if (a->flags.b.value_or(0) == 1 && !*source && !*line)
            continue;
        a->fundSource = *source;
        a->activityLine = *line;
        if (!takesActivityFlags(a->flags.b.value_or(0), a->flags.a.value_or(9))) {
            bad("科目コード「" + code + "」は活動計算書の仕訳科目ではありません。");
            continue;
        }
        if (auto refusal = activityFlagsRefusal(*a)) {
            bad("科目コード「" + code + "」: " + *refusal);
            continue;
        }
        changes.push_back(*a);
    }
    if (!errors.empty()) {
        std::string message = std::string(kChartFlagsFile) + " に誤りがあります。勘定科目は変更していません。";
        const std::size_t shown = std::min<std::size_t>(errors.size(), 10);
        for (std::size_t i = 0; i < shown; ++i)
            message += "\n" + errors[i];
        if (errors.size() > shown)
            message += "\n（ほかにも誤りがあります）";
        throw Refusal(message);
    }
    auto set = store.prepare("UPDATE " + q("kamoku") + " SET FlgI=?, FlgK=? WHERE code=?");
    for (const auto& a : changes) {
        set.reset();
        set.bindAll({a.fundSource ? Value{std::int64_t(*a.fundSource)} : Value{},
                     a.activityLine ? Value{std::int64_t(*a.activityLine)} : Value{}, a.code});
        set.step();
    }
    auto mark = store.prepare("UPDATE " + q("kamoku") + " SET " + Store::quoteIdent(store::schema::kDeductionField) +
                              "=? WHERE code=?");
    for (const auto& [code, kind] : marks) {
        mark.reset();
        mark.bindAll({kind ? Value{std::int64_t(*kind)} : Value{}, code});
        mark.step();
    }
    std::set<std::string> counted;
    for (const auto& a : changes)
        counted.insert(a.code);
    for (const auto& m : marks)
        counted.insert(m.first);
    return static_cast<int>(counted.size());
}

} // namespace

void exportChartCsv(Store& store, const std::string& folder) {
    std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    auto k = chartFields(false), k2 = chartFields(true);
    store::exportCsv(store, k, "SELECT " + fieldList(k) + " FROM " + q("kamoku") + " ORDER BY code", {},
                     dir + "kamoku.CSV");
    store::exportCsv(store, k2, "SELECT " + fieldList(k2) + " FROM " + q("kamoku2") + " ORDER BY SNo", {},
                     dir + "kamoku2.CSV");
    // The P/L posting accounts with their source and line, the balance-sheet ones with their 控除対象区分.
    const std::string mark = Store::quoteIdent(store::schema::kDeductionField);
    store::exportCsv(store, flagFileFields(),
                     "SELECT code, \"科目名\", FlgI, FlgK, " + mark + " FROM " + q("kamoku") +
                         " WHERE FlgA=0 AND (FlgB=2 OR (FlgB=1 AND NOT (FlgC=1 AND coalesce(FlgG, 0) >= 100)))"
                         " ORDER BY code",
                     {}, dir + kChartFlagsFile);
    exportCashFlowClasses(store, dir);
}

namespace {

std::string joined(const std::vector<FieldDef>& fields) {
    std::string s;
    for (const auto& f : fields)
        s += (s.empty() ? "" : ",") + f.name;
    return s;
}

// Every row of kamoku.CSV or kamoku2.CSV checked as it is read; the first bad line refuses the set.
std::vector<std::vector<Value>> readChartFile(const std::string& dir, bool fund) {
    const std::string name = fund ? "kamoku2.CSV" : "kamoku.CSV";
    const auto fields = chartFields(fund);
    std::ifstream in(dir + name, std::ios::binary);
    if (!in)
        throw Refusal(name + " が見つかりません: " + dir);
    util::Cp932CsvReader reader(in, name);
    const std::size_t codeAt = fund ? 1 : 0;
    std::vector<std::vector<Value>> rows;
    std::set<std::string> keys;
    util::CsvRow row;
    bool header = true;
    while (reader.next(row)) {
        const std::string at = reader.at(row.line);
        if (header) {
            header = false;
            if (row.values.empty() || util::trimBlanks(row.values.front()) != fields.front().name)
                throw Refusal(at + "項目名の行（" + joined(fields) + "）にしてください。");
            continue;
        }
        if (row.values.size() != fields.size())
            throw Refusal(at + "項目が " + std::to_string(row.values.size()) + " 個あります（" +
                          std::to_string(fields.size()) + " 個にしてください）。");
        if (rows.size() >= kMaxChartRows)
            throw Refusal(at + "行が多すぎます（" + std::to_string(kMaxChartRows) + " 行まで）。");
        std::vector<Value> values;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const FieldDef& f = fields[i];
            const std::string& text = row.values[i];
            const std::string shown = "「" + f.name + "」の値「" + text + "」";
            if (i == codeAt) {
                std::string code = util::trimBlanks(text);
                // Fund lines also carry "*****" (total lines) and "#" with four digits (sum lines).
                const bool fundMark = fund && code.size() == 5 &&
                                      (code == "*****" || (code[0] == '#' && util::isDigits(code.substr(1))));
                if (!fundMark && (code.size() != 5 || !util::isDigits(code)))
                    throw Refusal(at + shown + "は５桁の数字の科目コードではありません。");
                values.emplace_back(code);
                continue;
            }
            if (f.type == store::FieldType::Text) {
                for (const char c : text)
                    if (static_cast<unsigned char>(c) < 0x20)
                        throw Refusal(at + "「" + f.name + "」に制御文字があります。");
                const int width = util::cp932Width(text);
                if (width > f.width)
                    throw Refusal(at + shown + "が " + std::to_string(f.width) + " バイトを超えています（" +
                                  std::to_string(width) + " バイト）。");
                values.push_back(text.empty() ? Value{} : Value{text});
                continue;
            }
            auto v = store::csvValueFor(f, util::trimBlanks(text));
            if (!v)
                throw Refusal(at + shown + "が正しくありません。");
            if (f.name == "SNo" && (store::isNull(*v) || store::asInt(*v) <= 0))
                throw Refusal(at + shown + "は正の整数の連番ではありません。");
            values.push_back(*v);
        }
        const std::string key = fund ? std::to_string(store::asInt(values[0])) : store::asText(values[0]);
        if (!keys.insert(key).second)
            throw Refusal(at + (fund ? "連番「" : "科目コード「") + key + "」が重複しています。");
        rows.push_back(std::move(values));
    }
    if (rows.empty())
        throw Refusal(name + " に行がありません。空のファイルでは勘定科目を入れ替えません。");
    return rows;
}

// What a stored account or fund line still carries: voucher lines, openings, budgets.
struct Use {
    std::string what; // "科目コード 10120" / "連番 300"
    std::string by;
};

std::string nonZero(const std::vector<const char*>& fields) {
    std::string s;
    for (const char* f : fields)
        s += std::string(s.empty() ? "" : " OR ") + "ifnull(" + Store::quoteIdent(f) + ",0)<>0";
    return "(" + s + ")";
}

std::vector<Use> usesOfRemoved(Store& store, const std::set<std::string>& codes, const std::set<std::int64_t>& snos) {
    static const std::vector<const char*> budgets{"当初予算", "補正額１", "補正額２", "補正額３",
                                                  "補正額４", "補正額５", "予算",     "次年度予算"};
    std::vector<Use> uses;
    auto add = [&](const std::string& what, const std::string& by) {
        if (uses.empty() || uses.back().what != what)
            uses.push_back({what, by});
        else
            uses.back().by += "・" + by;
    };
    for (const auto& r : store.query("SELECT code FROM " + q("kamoku") + " ORDER BY code")) {
        const std::string code = r.getText("code");
        if (codes.count(code))
            continue;
        const std::string what = "科目コード " + code;
        if (store.tableExists(Db::AAA, "denpyou1")) {
            auto n = store.queryOne("SELECT count(*) FROM " + q("denpyou1") + " WHERE Lcode=?1 OR Rcode=?1", {code});
            if (n && store::asInt(n->at(0)) > 0)
                add(what, "伝票 " + std::to_string(store::asInt(n->at(0))) + " 行");
        }
        if (store.tableExists(Db::AAA, "Mkamoku")) {
            if (store.queryOne("SELECT 1 FROM " + q("Mkamoku") + " WHERE code=? AND ifnull(\"期首繰越\",0)<>0 LIMIT 1",
                               {code}) ||
                store.queryOne("SELECT 1 FROM " + q("Mhojokamoku") +
                                   " WHERE kamoku_CD=? AND ifnull(\"期首繰越\",0)<>0 LIMIT 1",
                               {code}))
                add(what, "期首繰越");
            if (store.queryOne("SELECT 1 FROM " + q("Mkamoku") + " WHERE code=? AND " + nonZero(budgets) + " LIMIT 1",
                               {code}) ||
                store.queryOne("SELECT 1 FROM " + q("Mhojokamoku") + " WHERE kamoku_CD=? AND ifnull(\"予算\",0)<>0 LIMIT 1",
                               {code}))
                add(what, "予算");
        }
    }
    if (store.tableExists(Db::AAA, "Mkamoku2"))
        for (const auto& r : store.query("SELECT SNo FROM " + q("kamoku2") + " ORDER BY SNo")) {
            const std::int64_t sno = store::asInt(r.at(0));
            if (snos.count(sno))
                continue;
            if (store.queryOne("SELECT 1 FROM " + q("Mkamoku2") + " WHERE SNo=? AND " + nonZero(budgets) + " LIMIT 1",
                               {sno}))
                add("資金収支科目の連番 " + std::to_string(sno), "予算");
        }
    return uses;
}

} // namespace

ChartImport importChartCsv(Store& store, const std::string& folder) {
    std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    ChartImport result;
    // Both files are read and checked whole before anything changes.
    const auto accountRows = readChartFile(dir, false);
    const auto fundRows = readChartFile(dir, true);

    std::set<std::string> codes;
    for (const auto& r : accountRows)
        codes.insert(store::asText(r[0]));
    std::set<std::int64_t> snos;
    for (const auto& r : fundRows)
        snos.insert(store::asInt(r[0]));
    if (auto uses = usesOfRemoved(store, codes, snos); !uses.empty()) {
        std::string message = "次の科目は使われているため、なくすことができません。勘定科目は変更していません。";
        const std::size_t shown = std::min<std::size_t>(uses.size(), 10);
        for (std::size_t i = 0; i < shown; ++i)
            message += "\n" + uses[i].what + "（" + uses[i].by + "）";
        if (uses.size() > shown)
            message += "\n（ほか " + std::to_string(uses.size() - shown) + " 件、計 " + std::to_string(uses.size()) +
                       " 件）";
        throw Refusal(message);
    }

    // The exchanged layout has no room for FlgI / FlgK: an account that keeps its code keeps them.
    std::map<std::string, std::pair<Value, Value>> kept;
    for (const auto& r : store.query("SELECT code, FlgI, FlgK FROM " + q("kamoku") +
                                     " WHERE FlgI IS NOT NULL OR FlgK IS NOT NULL"))
        kept[r.getText("code")] = {r["FlgI"], r["FlgK"]};
    const std::string mark = Store::quoteIdent(store::schema::kDeductionField);
    std::map<std::string, Value> keptMarks;
    for (const auto& r : store.query("SELECT code, " + mark + " AS m FROM " + q("kamoku") + " WHERE " + mark +
                                     " IS NOT NULL"))
        keptMarks[r.getText("code")] = r["m"];
    Transaction tx(store);
    for (bool fund : {false, true}) {
        const auto fields = chartFields(fund);
        const char* table = fund ? "kamoku2" : "kamoku";
        store.emptyTable(Db::AAA, table);
        std::string marks;
        for (std::size_t i = 0; i < fields.size(); ++i)
            marks += i ? ",?" : "?";
        auto insert = store.prepare("INSERT INTO " + q(table) + " (" + fieldList(fields) + ") VALUES (" + marks + ")");
        for (const auto& r : fund ? fundRows : accountRows) {
            insert.reset();
            insert.bindAll(r);
            insert.step();
        }
        (fund ? result.fundLines : result.accounts) = static_cast<int>((fund ? fundRows : accountRows).size());
    }
    // Only where they still mean something: on the P/L posting accounts.
    auto restore = store.prepare("UPDATE " + q("kamoku") + " SET FlgI=?, FlgK=? WHERE code=? AND FlgB=2 AND FlgA=0");
    for (const auto& [code, flags] : kept) {
        restore.reset();
        restore.bindAll({flags.first, flags.second, code});
        restore.step();
    }
    auto restoreMark = store.prepare("UPDATE " + q("kamoku") + " SET " + mark + "=? WHERE code=? AND FlgB=1 AND FlgA=0");
    for (const auto& [code, m] : keptMarks) {
        restoreMark.reset();
        restoreMark.bindAll({m, code});
        restoreMark.step();
    }
    const std::string flagsFile = dir + kChartFlagsFile;
    std::error_code ec;
    if (std::filesystem::exists(flagsFile, ec)) {
        result.flagsFile = true;
        result.flagLines = applyFlagsFile(store, flagsFile);
    }
    result.cashFlowLines = importCashFlowClasses(store, dir);
    tx.commit();
    return result;
}

void renumberFundSequence(Store& store) {
    Transaction tx(store);
    store.exec("DROP TABLE IF EXISTS temp.seq");
    store.exec("CREATE TEMP TABLE seq AS SELECT SNo AS old, 100 * row_number() OVER (ORDER BY SNo) AS new FROM " +
               q("kamoku2"));
    for (const char* t : {"kamoku2", "Mkamoku2"}) {
        if (!store.tableExists(Db::AAA, t))
            continue; // a template folder has no unit rows
        store.exec("UPDATE " + q(t) + " SET SNo = -(SELECT new FROM temp.seq WHERE old = SNo)");
        store.exec("UPDATE " + q(t) + " SET SNo = -SNo WHERE SNo < 0");
    }
    store.exec("DROP TABLE temp.seq");
    tx.commit();
}

void renumberAccountCodes(Store& store, int from, int to, int newStart) {
    std::vector<std::string> codes;
    for (const auto& r : store.query("SELECT code FROM " + q("kamoku") + " ORDER BY code")) {
        std::string c = r.getText("code");
        if (!util::isDigits(c))
            continue;
        int n = std::stoi(c);
        if (n >= from && n <= to && std::to_string(n) == c)
            codes.push_back(c);
    }
    if (codes.empty())
        return;
    std::map<std::string, std::string> renamed;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        int n = newStart + 10 * static_cast<int>(i);
        std::string code = std::to_string(n);
        if (code.size() != 5)
            throw Refusal("新しい科目コードが５桁になりません（" + code + "）。");
        renamed[codes[i]] = code;
    }
    for (const auto& [old, code] : renamed) {
        if (renamed.count(code))
            continue; // taken only by an account that moves away
        if (store.queryOne("SELECT 1 FROM " + q("kamoku") + " WHERE code=?", {code}))
            throw Refusal("新しい科目コード " + code + " はすでに使われています。");
    }

    struct Column {
        const char* table;
        const char* field;
    };
    const Column columns[] = {{"kamoku", "code"},    {"kamoku2", "code"},  {"hojokamoku", "kamoku_CD"},
                              {"Mkamoku", "code"},   {"Mkamoku2", "code"}, {"Mhojokamoku", "kamoku_CD"},
                              {"denpyou1", "Lcode"}, {"denpyou1", "Rcode"}};
    Transaction tx(store);
    // Two passes through temporary codes, so an account can take a code another one gives up.
    int t = 0;
    std::map<std::string, std::string> temporary;
    for (const auto& [old, code] : renamed)
        temporary[old] = "#" + std::to_string(++t);
    std::vector<Column> present; // a template folder has neither unit rows nor vouchers
    for (const auto& c : columns)
        if (store.tableExists(Db::AAA, c.table))
            present.push_back(c);
    // Vouchers change their codes too: their history shows it.
    std::optional<vouchers::HistoryWriter> history;
    if (store.tableExists(Db::AAA, "denpyou1")) {
        history.emplace(tx, "勘定科目：科目コードの付け直し");
        history->snapshotAll();
    }
    for (const auto& [old, tmp] : temporary)
        for (const auto& c : present)
            store.exec("UPDATE " + q(c.table) + " SET " + Store::quoteIdent(c.field) + "=? WHERE " +
                           Store::quoteIdent(c.field) + "=?",
                       {tmp, old});
    for (const auto& [old, code] : renamed)
        for (const auto& c : present)
            store.exec("UPDATE " + q(c.table) + " SET " + Store::quoteIdent(c.field) + "=? WHERE " +
                           Store::quoteIdent(c.field) + "=?",
                       {code, temporary[old]});
    if (history)
        history->recordChanges();
    tx.commit();
}

void copyFundNamesFromAccounts(Store& store) {
    auto clean = [](std::string name, int level, int small, bool receipt) {
        name = util::removeBlanks(name);
        if (auto slash = name.find("／"); slash != std::string::npos)
            name = name.substr(slash + std::string("／").size());
        for (const char* word : {"受取", "収益", "益"})
            if (auto p = name.find(word); p != std::string::npos) {
                name.erase(p, std::string(word).size());
                break;
            }
        std::string indent = level >= 2 ? "　　　" : "　　　　";
        if (level == 0 && small == 1)
            indent += "　";
        const char* ending = receipt ? "収入" : "支出";
        if (name.find(ending) == std::string::npos)
            name += ending;
        return indent + name;
    };
    Transaction tx(store);
    for (const auto& a : accounts(store)) {
        if (a.flags.b != 2 || a.code >= "90000")
            continue;
        for (int side : {0, 1}) {
            if (a.flags.h == (side == 0 ? 13 : 11))
                continue;
            store.exec("UPDATE " + q("kamoku2") +
                           " SET \"科目名\"=?, FlgA=?, FlgE=?, FlgB=2, FlgC=? WHERE FlgC=? AND code=?",
                       {clean(a.name, a.flags.level(), a.flags.e.value_or(0), side == 1),
                        a.flags.a ? Value{std::int64_t(*a.flags.a)} : Value{},
                        a.flags.e ? Value{std::int64_t(*a.flags.e)} : Value{}, std::int64_t(side), std::int64_t(side),
                        a.code});
        }
    }
    tx.commit();
}

void copyTemplateChart(Store& store, const std::string& templateDir) {
    Store tmpl;
    tmpl.attach(Db::AAA, templateDir, /*mustExist=*/true);
    auto k = chartFields(false), k2 = chartFields(true);
    // The 令和6年 template's source of funds and activity-statement line ride along.
    k.push_back(store::int16("FlgI"));
    k.push_back(store::int16("FlgK"));
    std::vector<FieldDef> h{store::text("kamoku_CD", 5), store::text("hojo_CD", 3), store::text("補助科目名", 20)};
    struct Part {
        const char* table;
        std::vector<FieldDef> fields;
    };
    std::vector<Part> parts{{"kamoku", k}, {"kamoku2", k2}, {"hojokamoku", h}};
    Transaction tx(store);
    for (const auto& p : parts) {
        auto rows = tmpl.query("SELECT " + fieldList(p.fields) + " FROM " + Store::qualified(Db::AAA, p.table));
        std::string marks;
        for (std::size_t i = 0; i < p.fields.size(); ++i)
            marks += i ? ",?" : "?";
        auto ins = store.prepare("INSERT INTO " + q(p.table) + " (" + fieldList(p.fields) + ") VALUES (" + marks + ")");
        for (const auto& r : rows) {
            ins.reset();
            ins.bindAll(r.values());
            ins.step();
        }
    }
    tx.commit();
}

} // namespace koeki::masters
