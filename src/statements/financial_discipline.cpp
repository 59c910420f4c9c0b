#include "statements/financial_discipline.h"

#include "core/data_paths.h"
#include "core/directories.h"
#include "masters/activity_lines.h"
#include "masters/deduction_kinds.h"
#include "store/schema.h"
#include "util/errors.h"
#include "util/files.h"
#include "util/money.h"
#include "util/text.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace koeki::statements {

using store::Db;
using store::Store;

std::array<std::optional<std::int64_t>, 3> parseEarlierAmounts(const std::string& text, const char* option) {
    std::array<std::optional<std::int64_t>, 3> out;
    std::size_t i = 0, from = 0;
    for (;;) {
        auto comma = text.find(',', from);
        std::string item = util::trimBlanks(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (i >= out.size())
            throw Refusal(std::string(option) + " には 2 年前から 4 年前までの 3 つの金額をカンマで区切って指定してください。");
        if (!item.empty()) {
            bool negative = item[0] == '-';
            std::string digits = negative ? item.substr(1) : item;
            if (digits.empty() || digits.size() > 15 || !util::isDigits(digits))
                throw Refusal(std::string(option) + " の金額が正しくありません: " + item);
            out[i] = (negative ? -1 : 1) * std::stoll(digits);
        }
        ++i;
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    return out;
}

std::int64_t parseAdjustmentAmount(const std::string& text, const char* option) {
    const std::string item = util::trimBlanks(text);
    const bool negative = !item.empty() && item[0] == '-';
    const std::string digits = negative ? item.substr(1) : item;
    if (digits.empty() || digits.size() > 15 || !util::isDigits(digits))
        throw Refusal(std::string(option) + " の金額が正しくありません: " + item);
    return (negative ? -1 : 1) * std::stoll(digits);
}

namespace {

// One earlier year from another data path's previous-year figures: the 公 units' general change and
// their expenses, by the chart and activity classes of that path.
std::optional<std::pair<std::int64_t, std::int64_t>> previousYearOf(const std::string& dir) {
    Store other;
    try {
        other.attach(Db::AAA, dir, /*mustExist=*/true);
        std::set<int> publicUnits;
        if (!other.hasField(Db::AAA, "BUMON", store::schema::kActivityField))
            return std::nullopt;
        for (const auto& r : other.query("SELECT code, " + Store::quoteIdent(store::schema::kActivityField) +
                                         " AS a FROM " + Store::qualified(Db::AAA, "BUMON") + " WHERE code BETWEEN 1 AND 19"))
            if (auto a = r.isNull("a") ? std::nullopt : masters::parseActivity(r.getText("a")); a && a->kind == 'K')
                publicUnits.insert(static_cast<int>(r.getInt("code")));
        if (publicUnits.empty())
            return std::nullopt;
        // That path's own chart decides each account's source and line.
        std::vector<masters::ActivityChartRow> chart;
        auto flag = [](const store::Record& r, const char* f) {
            return r.isNull(f) ? std::optional<int>() : std::optional<int>(static_cast<int>(r.getInt(f)));
        };
        const bool hasFlags = other.hasField(Db::AAA, "kamoku", "FlgK");
        for (const auto& r : other.query(std::string("SELECT code, FlgA, FlgB, FlgC, FlgG") +
                                         (hasFlags ? ", FlgI, FlgK" : "") + " FROM " +
                                         Store::qualified(Db::AAA, "kamoku") + " ORDER BY code")) {
            masters::ActivityChartRow c;
            c.code = r.getText("code");
            c.level = flag(r, "FlgA").value_or(9);
            c.sheet = flag(r, "FlgB").value_or(0);
            c.nature = flag(r, "FlgC").value_or(0);
            c.role = flag(r, "FlgG").value_or(0);
            if (hasFlags) {
                c.source = flag(r, "FlgI");
                c.line = flag(r, "FlgK");
            }
            chart.push_back(std::move(c));
        }
        std::map<std::string, masters::ResolvedActivityFlags> resolved;
        for (auto& a : masters::resolveActivityFlags(chart))
            resolved[a.code] = a;
        std::int64_t balance = 0, expenses = 0;
        for (const auto& r : other.query("SELECT m.B_ID, m.code, m.FlgC, m.\"前年実績\" AS v FROM " +
                                         Store::qualified(Db::AAA, "Mkamoku") + " AS m WHERE m.FlgB=2 AND m.FlgA=0")) {
            if (!publicUnits.count(static_cast<int>(r.getInt("B_ID"))) || r.isNull("v"))
                continue;
            auto it = resolved.find(r.getText("code"));
            if (it == resolved.end())
                continue;
            const std::int64_t v = r.getInt("v");
            const bool debit = !r.isNull("FlgC") && r.getInt("FlgC") == 0;
            const bool designated = it->second.source == masters::kSourceDesignated;
            if (it->second.line == kLineOrdinaryExpense)
                expenses += v;
            if (!designated)
                balance += debit ? -v : v;
        }
        return std::make_pair(balance, expenses);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

EarlierYears earlierYearsFromRegistry(Store& store, const core::Session& session, const EarlierYears& typed) {
    EarlierYears out = typed;
    auto head = store.queryOne("SELECT \"会計期首\" FROM " + Store::qualified(Db::AAA, "head") + " LIMIT 1");
    if (!head || head->isNull("会計期首"))
        return out;
    const int start = static_cast<int>(head->getInt("会計期首"));
    for (const auto& row : core::pathRecRows(store)) {
        const std::string dir = core::absoluteDataPath(session.programDirectory, row.folder);
        if (util::withTrailingSlash(dir) == util::withTrailingSlash(session.dataPathDirectory()))
            continue;
        Store other;
        int otherStart = 0;
        try {
            other.attach(Db::AAA, dir, /*mustExist=*/true);
            auto h = other.queryOne("SELECT \"会計期首\" FROM " + Store::qualified(Db::AAA, "head") + " LIMIT 1");
            if (!h || h->isNull("会計期首"))
                continue;
            otherStart = static_cast<int>(h->getInt("会計期首"));
        } catch (const std::exception&) {
            continue;
        }
        // Years between the two fiscal starts (same month and day: whole years).
        const int years = start / 10000 - otherStart / 10000;
        if (otherStart % 10000 != start % 10000 || years < 1 || years > 3)
            continue;
        const std::size_t k = static_cast<std::size_t>(years - 1); // path −1 holds year −2 (index 0)
        if (out.publicBalance[k] && out.publicExpenses[k])
            continue;
        if (auto figures = previousYearOf(dir)) {
            if (!out.publicBalance[k])
                out.publicBalance[k] = figures->first;
            if (!out.publicExpenses[k])
                out.publicExpenses[k] = figures->second;
        }
    }
    return out;
}

namespace {

std::int64_t expensesOf(const ActivityFigures& f, char kind, bool previous) {
    std::int64_t t = 0;
    for (std::size_t c = 0; c < f.columns.size(); ++c) {
        const auto& col = f.columns[c];
        if (col.elimination || !col.activity || col.activity->kind != kind)
            continue;
        for (const auto& a : f.accounts)
            if (a.line == kLineOrdinaryExpense)
                t -= (previous ? a.previous : a.current)[c];
    }
    return t;
}

// The 公益目的事業's balance: the change of the general net assets of the 公 units (revenues of
// either source count once released to the general net assets).
std::int64_t publicBalance(const ActivityFigures& f, bool previous) {
    std::vector<int> columns;
    for (std::size_t c = 0; c < f.columns.size(); ++c)
        if (!f.columns[c].elimination && f.columns[c].activity && f.columns[c].activity->kind == 'K')
            columns.push_back(static_cast<int>(c));
    if (columns.empty())
        return 0;
    auto rows = activityRows(f, {ValueColumn{"", columns, 1, previous}}, true);
    for (const auto& r : rows)
        if (r.name == "　　当期純資産増減額")
            return r.values[0];
    return 0;
}

std::string percent(double r) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f%%", r * 100);
    return buf;
}

} // namespace

namespace {

// The marked balance-sheet accounts of the last run by kind; an unmarked 基本財産 or 特定資産 account
// (role 11) is deducted as property of no stated kind, as before the accounts could be marked.
std::vector<DeductionGroup> deductionGroups(Store& store) {
    const bool marked = store.hasField(Db::AAA, "kamoku", store::schema::kDeductionField);
    const std::string mark = marked ? "k." + Store::quoteIdent(store::schema::kDeductionField) : "NULL";
    std::map<int, DeductionGroup> groups;
    for (const auto& r : store.query("SELECT w.code, w.\"科目名\" AS n, w.FlgC, w.FlgG, w.\"残高合計\" AS v, " + mark +
                                     " AS kind FROM " + Store::qualified(Db::WWW, "kamoku") + " AS w LEFT JOIN " +
                                     Store::qualified(Db::AAA, "kamoku") +
                                     " AS k ON k.code=w.code WHERE w.FlgB=1 AND w.FlgA=0 ORDER BY w.code")) {
        const std::int64_t v = r.isNull("v") ? 0 : r.getInt("v");
        const bool credit = !r.isNull("FlgC") && r.getInt("FlgC") == 1;
        const std::int64_t role = r.isNull("FlgG") ? 0 : r.getInt("FlgG");
        if (v == 0 || (credit && role >= 100)) // net-asset accounts are what the deduction is taken from
            continue;
        int kind;
        if (!r.isNull("kind"))
            kind = static_cast<int>(r.getInt("kind"));
        else if (!credit && role == 11)
            kind = -1;
        else
            continue;
        if (kind == masters::kDeductionNone || kind > masters::kDeductionKindCount)
            continue;
        auto& g = groups[kind < 0 ? masters::kDeductionKindCount + 1 : kind];
        g.kind = kind;
        (credit ? g.liabilities : g.assets).emplace_back(r.getText("code"), v);
        (credit ? g.liabilityNames : g.assetNames).push_back(util::trimBlanks(r.getText("n")));
    }
    std::vector<DeductionGroup> out;
    for (auto& [order, g] : groups) {
        std::int64_t net = 0;
        for (const auto& a : g.assets)
            net += a.second;
        for (const auto& l : g.liabilities)
            net -= l.second;
        g.amount = std::max<std::int64_t>(0, net);
        out.push_back(std::move(g));
    }
    return out;
}

std::string groupTitle(int kind) {
    if (kind < 0)
        return "基本財産・特定資産（控除対象区分の指定なし）";
    if (kind == masters::kDeductionReserve)
        return masters::deductionKindName(kind);
    return "第" + std::to_string(kind) + "号　" + masters::deductionKindName(kind);
}

} // namespace

DisciplineFigures financialDiscipline(Store& store, const ActivityFigures& f, const EarlierYears& earlier,
                                      const RatioAdjustments& adjustments) {
    for (const auto& c : f.columns)
        if (!c.elimination && !c.activity)
            throw Refusal("事業区分（公1…、収1…、法人）が設定されていない会計があります: " + c.name);
    DisciplineFigures d;
    d.publicExpenses = expensesOf(f, 'K', false);
    d.profitExpenses = expensesOf(f, 'S', false);
    d.managementExpenses = expensesOf(f, 'H', false);
    d.adjustments = adjustments;
    d.adjustedPublic =
        d.publicExpenses + adjustments.provisions + adjustments.enrichmentFund + adjustments.deemedCosts;
    const std::int64_t all = d.adjustedPublic + d.profitExpenses + d.managementExpenses;
    d.publicRatio = all == 0 ? 0.0 : static_cast<double>(d.adjustedPublic) / static_cast<double>(all);

    d.balances[0] = publicBalance(f, false);
    d.balances[1] = publicBalance(f, true);
    for (std::size_t i = 0; i < 3; ++i)
        d.balances[i + 2] = earlier.publicBalance[i].value_or(0);
    for (auto b : d.balances)
        d.balanceTotal += b;

    auto one = [&](const std::string& where) {
        auto r = store.queryOne("SELECT sum(\"残高合計\") AS v FROM " + Store::qualified(Db::WWW, "kamoku") + " WHERE " +
                                where);
        return r && !r->isNull("v") ? r->getInt("v") : std::int64_t(0);
    };
    d.netAssets = one("FlgB=1 AND FlgG=140");
    d.deductions = deductionGroups(store);
    for (const auto& g : d.deductions)
        d.restrictedAssets += g.amount;
    d.unrestricted = d.netAssets - d.restrictedAssets;

    std::int64_t sum = d.adjustedPublic;
    d.limitYears = 1;
    std::int64_t last = expensesOf(f, 'K', true);
    if (last != 0) {
        sum += last;
        ++d.limitYears;
    }
    for (const auto& e : earlier.publicExpenses)
        if (e) {
            sum += *e;
            ++d.limitYears;
        }
    d.limit = sum / d.limitYears; // whole yen, truncated

    auto heading = [&](const std::string& t) { d.lines.push_back({"", t, std::nullopt, std::nullopt, true, false}); };
    auto amount = [&](const std::string& t, std::int64_t v, bool total = false, const std::string& code = {}) {
        d.lines.push_back({code, t, v, std::nullopt, false, total});
    };
    auto text = [&](const std::string& t) { d.lines.push_back({"", t, std::nullopt, std::nullopt, false, false}); };
    heading("１．公益目的事業比率");
    amount("　①公益目的事業費（帳簿）", d.publicExpenses);
    amount("　②引当金の調整額", adjustments.provisions);
    amount("　③公益充実資金の積立額", adjustments.enrichmentFund);
    amount("　④みなし費用額", adjustments.deemedCosts);
    amount("　⑤公益実施費用額（①＋②＋③＋④）", d.adjustedPublic, true);
    amount("　⑥収益事業等費用", d.profitExpenses);
    amount("　⑦管理費", d.managementExpenses);
    amount("　⑧合計（⑤＋⑥＋⑦）", all, true);
    d.lines.push_back({"", "　公益目的事業比率（⑤÷⑧）", std::nullopt, d.publicRatio, false, true});
    text(d.publicRatio >= 0.5 ? "　判定：50％以上" : "　判定：50％未満");
    heading("２．中期的収支均衡（公益目的事業の収支差額）");
    const char* years[] = {"　当事業年度", "　前事業年度", "　２年前の事業年度", "　３年前の事業年度",
                           "　４年前の事業年度"};
    for (std::size_t i = 0; i < 5; ++i)
        amount(years[i], d.balances[i]);
    amount("　５年間の合計", d.balanceTotal, true);
    text(d.balanceTotal <= 0 ? "　判定：収支均衡" : "　判定：剰余あり（公益充実資金等での解消が必要）");
    heading("３．使途不特定財産額");
    amount("　①純資産額", d.netAssets);
    text("　②控除対象財産");
    for (const auto& g : d.deductions) {
        text("　　" + groupTitle(g.kind));
        for (std::size_t i = 0; i < g.assets.size(); ++i)
            amount("　　　" + g.assetNames[i], g.assets[i].second, false, g.assets[i].first);
        for (std::size_t i = 0; i < g.liabilities.size(); ++i)
            amount("　　　（対応する負債）" + g.liabilityNames[i], -g.liabilities[i].second, false, g.liabilities[i].first);
        const bool floored = !g.liabilities.empty() && g.amount == 0;
        amount(floored ? "　　　小計（負債が上回るため0）" : "　　　小計", g.amount, true);
    }
    amount("　　控除対象財産の合計", d.restrictedAssets, true);
    amount("　③使途不特定財産額（①－②）", d.unrestricted, true);
    amount("　④保有上限額（公益目的事業費の" + std::to_string(d.limitYears) + "年平均）", d.limit);
    amount("　⑤超過額（③－④、超過しないときは0）", std::max<std::int64_t>(0, d.unrestricted - d.limit), true);
    return d;
}

reports::Report financialDisciplineReport(Store& store, const core::Session& session, const DisciplineFigures& d) {
    reports::Report r;
    r.jobTitle = "財務規律適合性に関する明細";
    r.heading = statementHeading(store, session, "財務規律適合性に関する明細");
    r.columns = {reports::Column{"項目", 50, reports::Align::Left, false},
                 reports::Column{"金額", 20, reports::Align::Right, true}};
    for (const auto& l : d.lines) {
        reports::Row row;
        row.code = l.code;
        row.cells.push_back(reports::Cell{l.item, {}, {}, 0});
        reports::Cell c;
        if (l.amount) {
            c.value = *l.amount;
            c.text = util::formatAmount(util::Money(*l.amount), util::NegativeStyle::Triangle);
        } else if (l.ratio) {
            c.rate = *l.ratio;
            c.text = percent(*l.ratio);
        }
        row.cells.push_back(c);
        row.bold = l.heading || l.total;
        row.heading = l.heading;
        r.rows.push_back(std::move(row));
    }
    return r;
}

} // namespace koeki::statements
