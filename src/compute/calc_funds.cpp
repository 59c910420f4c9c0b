#include "compute/calc_funds.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace koeki::compute {

using store::Db;
using store::Store;
using store::Transaction;
using store::Value;
using util::Money;

namespace {

const std::array<const char*, kFundColumns> kFundColumnNames = {
    "当初予算", "補正額１", "補正額２", "補正額３", "補正額４", "補正額５", "予算", "前年度予算",
    "予算増減額", "期首繰越", "前残高", "借方", "貸方", "残高", "残高合計", "差異"};

std::optional<int> optInt(const store::Record& r, const char* f)
{
    return r.isNull(f) ? std::optional<int>() : std::optional<int>(static_cast<int>(r.getInt(f)));
}
std::string text(const std::optional<int>& v) { return v ? std::to_string(*v) : std::string(); }

struct AccountFlags {
    std::optional<int> a, b, c, g, h;
    Money broughtForward;
};

} // namespace

std::vector<WorkFundLine> loadWorkFundLines(Store& store)
{
    std::string cols = "SNo, code, \"科目名\", FlgA, FlgB, FlgC, FlgE, FlgH, \"比\"";
    for (const char* c : kFundColumnNames) cols += ", " + Store::quoteIdent(c);
    std::vector<WorkFundLine> out;
    for (const auto& r : store.query("SELECT " + cols + " FROM " + Store::qualified(Db::WWW, "kamoku2") + " ORDER BY SNo")) {
        WorkFundLine f;
        f.sno = static_cast<int>(r.getInt("SNo"));
        f.code = r.getText("code");
        f.name = r.getText("科目名");
        f.a = optInt(r, "FlgA");
        f.b = optInt(r, "FlgB");
        f.c = optInt(r, "FlgC");
        f.e = optInt(r, "FlgE");
        f.h = optInt(r, "FlgH");
        if (!r.isNull("比")) f.ratio = r.getReal("比");
        f.row.level = text(f.a);
        f.row.nature = text(f.c);
        f.row.smallMark = f.e.value_or(0);
        for (const char* c : kFundColumnNames) f.row.columns.push_back(r.isNull(c) ? Amount() : Amount(Money(r.getInt(c))));
        out.push_back(std::move(f));
    }
    return out;
}

void totalFundLines(std::vector<WorkFundLine>& lines)
{
    std::vector<TotalRow*> rows;
    for (auto& l : lines) rows.push_back(&l.row);
    auto is = [](const char* level) { return [level](const TotalRow& r) { return r.level == level; }; };
    auto posting = is("0");

    PassRules small{true, SignRule::ByNature, true, {}, {}};
    small.accumulators.push_back({[](const TotalRow& r) { return levelAfter(r, "1"); }, is("1"), is("1"),
                                  [](const TotalRow& r) { return r.level == "0" && r.smallMark == 1; }});
    totalPass(rows, small);

    auto blockLevels = [](const TotalRow& r) { return r.level != "9" && levelAfter(r, "3"); };
    PassRules major{false, SignRule::ByNature, true, {}, {}};
    major.accumulators.push_back({blockLevels, is("3"), is("3"), posting});
    major.accumulators.push_back(
        {blockLevels, is("2"), [](const TotalRow& r) { return r.level == "2" || r.level == "3"; }, posting});
    totalPass(rows, major);

    PassRules block{false, SignRule::ByNature, true, {}, {}};
    block.accumulators.push_back({{}, is("4"), is("4"), posting});
    totalPass(rows, block);

    // Running differences: receipts minus payments; level 10 rows count like posting lines, and
    // only the level-6 accumulator restarts.
    auto counted = [](const TotalRow& r) { return r.level == "0" || r.level == "10"; };
    PassRules running{false, SignRule::Running, true, {fDebit, fCredit}, {}};
    running.accumulators.push_back({{}, is("8"), {}, counted});
    running.accumulators.push_back({{}, is("7"), {}, counted});
    running.accumulators.push_back({{}, is("6"), is("6"), counted});
    totalPass(rows, running);
}

void calcFunds(Store& store, const Period& period)
{
    auto lines = loadWorkFundLines(store);
    for (auto& l : lines) {
        for (int c : {fOpening, fDebit, fCredit, fMovement, fClosing, fDifference}) l.row.columns[c].reset();
        l.ratio.reset();
    }
    // Lookups on (FlgC, code), the first line in SNo order; link numbers: the first in (FlgC, code) order.
    std::map<std::pair<int, std::string>, std::size_t> bySide;
    std::map<int, std::size_t> byLink;
    std::vector<std::size_t> order(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        order[i] = i;
        if (lines[i].c) bySide.emplace(std::make_pair(*lines[i].c, lines[i].code), i);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return std::make_tuple(lines[x].c.value_or(-1), lines[x].code) < std::make_tuple(lines[y].c.value_or(-1), lines[y].code);
    });
    for (std::size_t i : order)
        if (lines[i].h && *lines[i].h >= 21 && *lines[i].h <= 50) byLink.emplace(*lines[i].h, i);

    std::unordered_map<std::string, AccountFlags> accounts;
    for (const auto& r : store.query("SELECT code, FlgA, FlgB, FlgC, FlgG, FlgH, \"期首繰越\" FROM " +
                                     Store::qualified(Db::WWW, "kamoku"))) {
        AccountFlags f{optInt(r, "FlgA"), optInt(r, "FlgB"), optInt(r, "FlgC"), optInt(r, "FlgG"), optInt(r, "FlgH"),
                       Money(r.getInt("期首繰越"))};
        accounts[r.getText("code")] = f;
    }
    auto find = [&](int side, const std::string& code) -> std::optional<std::size_t> {
        auto it = bySide.find({side, code});
        if (it == bySide.end()) return std::nullopt;
        return it->second;
    };
    auto post = [&](std::size_t line, bool debitColumn, bool isPeriod, Money amount, bool addToOpening) {
        auto& col = lines[line].row.columns;
        if (isPeriod)
            col[debitColumn ? fDebit : fCredit] = valueOf(col[debitColumn ? fDebit : fCredit]) + amount;
        else
            col[fOpening] = valueOf(col[fOpening]) + (addToOpening ? amount : -amount);
    };

    auto st = store.prepare("SELECT hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgU, FlgV FROM " +
                            Store::qualified(Db::WWW, "denpyou1") + " ORDER BY SNo, Sub_No");
    while (st.step()) {
        util::Date date = util::Date::fromInt(static_cast<int>(store::asInt(st.value(0))));
        auto cls = classifyLine(period, date, store::asInt(st.value(5)) == 1, store::asInt(st.value(6)) == 1);
        if (cls == LineClass::Ignored) continue;
        bool isPeriod = cls == LineClass::Period;
        std::string d = store::asText(st.value(1)), c = store::asText(st.value(2));
        Money l(store::asInt(st.value(3))), r(store::asInt(st.value(4)));
        bool unequal = l != r;
        AccountFlags none;
        const AccountFlags& fd = accounts.count(d) ? accounts[d] : none;
        const AccountFlags& fc = accounts.count(c) ? accounts[c] : none;
        bool gl1 = fd.g == 1, gr1 = fc.g == 1;
        int bl = fd.b.value_or(0), br = fc.b.value_or(0);
        int hr = fc.h.value_or(0);

        // The side each account links on: the debit account's payment line first, the credit account's receipt line first.
        std::optional<std::size_t> dl, cl;
        std::string sl, sr;
        if (auto x = find(0, d)) { dl = x; sl = "0"; }
        else if (auto y = find(1, d)) { dl = y; sl = "1"; }
        if (auto x = find(1, c)) { cl = x; sr = "1"; }
        else if (auto y = find(0, c)) { cl = y; sr = "0"; }

        bool caseB = (bl == 2 || br == 2) && !sl.empty() && !sr.empty();
        if (caseB) {
            if (bl == 2 && br == 1) continue;
            if (sl == "0") post(*dl, true, isPeriod, l, true);
            if (sl == "1") post(*dl, true, isPeriod, l, false);
            if (sr == "1") post(*cl, false, isPeriod, r, true);
            if (sr == "0") post(*cl, false, isPeriod, r, false);
            continue;
        }
        if (sl == "0" && (gr1 || unequal)) post(*dl, true, isPeriod, l, true);
        if (sl == "1" && (gr1 || unequal)) post(*dl, true, isPeriod, l, false);
        bool linked = hr >= 21 && hr <= 50;
        if (linked) {
            // A link number without its fund line posts nowhere.
            auto it = byLink.find(hr);
            if (it == byLink.end()) continue;
            if (gl1 || unequal) post(it->second, false, isPeriod, r, true);
            continue;
        }
        if (sr == "1" && (gl1 || unequal)) post(*cl, false, isPeriod, r, true);
        if (sr == "0" && (gl1 || unequal)) post(*cl, false, isPeriod, r, false);
    }

    // The fund balance at the fiscal start goes to "#1020".
    if (auto opening = find(1, "#1020")) {
        auto& col = lines[*opening].row.columns;
        for (const auto& [code, f] : accounts) {
            if (f.g != 1 || f.a != 0) continue;
            if (f.c == 0) col[fOpening] = valueOf(col[fOpening]) + f.broughtForward;
            if (f.c == 1) col[fOpening] = valueOf(col[fOpening]) - f.broughtForward;
        }
    }

    for (auto& line : lines) {
        auto& col = line.row.columns;
        if (line.row.nature != "0" && line.row.nature != "1") continue;
        Money dr = valueOf(col[fDebit]), cr = valueOf(col[fCredit]);
        col[fMovement] = line.row.nature == "0" ? dr - cr : cr - dr;
        col[fClosing] = valueOf(col[fMovement]) + valueOf(col[fOpening]);
        col[fDifference] = line.b == 1 ? valueOf(col[fClosing]) - valueOf(col[fBroughtForward])
                                       : valueOf(col[fBudget]) - valueOf(col[fClosing]);
    }
    totalFundLines(lines);
    for (auto& line : lines) {
        Money budget = valueOf(line.row.columns[fBudget]);
        if (budget.isZero() || line.b != 2 || line.a == 5) continue;
        line.ratio = static_cast<double>(valueOf(line.row.columns[fClosing]).yen()) / static_cast<double>(budget.yen()) * 100;
        if (*line.ratio > 1000) line.ratio.reset();
    }

    std::string sets = "\"比\"=?";
    for (const char* c : kFundColumnNames) sets += ", " + Store::quoteIdent(c) + "=?";
    Transaction tx(store);
    auto update = store.prepare("UPDATE " + Store::qualified(Db::WWW, "kamoku2") + " SET " + sets + " WHERE SNo=?");
    for (const auto& l : lines) {
        std::vector<Value> v{l.ratio ? Value{*l.ratio} : Value{}};
        for (const auto& c : l.row.columns) v.push_back(c ? Value{c->yen()} : Value{});
        v.push_back(std::int64_t(l.sno));
        update.reset();
        update.bindAll(v);
        update.step();
    }
    tx.commit();
}

void cleanUpFunds(Store& store)
{
    std::string zero, clear;
    for (const char* c : kFundColumnNames) {
        std::string q = Store::quoteIdent(c);
        zero += (zero.empty() ? "" : ", ") + q + "=ifnull(" + q + ", 0)";
        clear += (clear.empty() ? "" : ", ") + q + "=NULL";
    }
    std::string table = Store::qualified(Db::WWW, "kamoku2");
    Transaction tx(store);
    store.exec("UPDATE " + table + " SET " + zero);
    store.exec("UPDATE " + table + " SET " + clear + " WHERE FlgA IS NULL OR FlgA=9");
    tx.commit();
}

} // namespace koeki::compute
