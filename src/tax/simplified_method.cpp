#include "tax/simplified_method.h"

#include "tax/local_tax.h"
#include "tax/tax_arith.h"
#include "util/errors.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace koeki::tax {

using core::TaxGeneration;
using core::TaxRate;
using store::Db;
using store::Store;
using store::Transaction;
using store::Value;

namespace {

// The column of a simplified class: 0 … 6, the reduced classes 21 … 26 in their base column; -1 none.
// Under the general method only 0 (非課税) and the sales classes 1 and 21 (first column) have one.
int columnOf(int c, int taxMethod = 1) {
    auto m = core::taxClassMeaning(c, taxMethod);
    if (taxMethod == 0)
        return m.base == 0 || (m.base == 1 && !m.noInvoice) ? m.base : -1;
    return m.base >= 0 && m.base <= 6 ? m.base : -1;
}

} // namespace

std::string simplifiedClassText(std::optional<int> c) {
    if (!c)
        return "";
    int col = columnOf(*c);
    if (col <= 0)
        return "";
    std::string t = "仕入率" + std::to_string((10 - col) * 10) + "％";
    if (core::taxClassMeaning(*c, 1).reduced)
        t += "（軽減）";
    return t;
}

SimplifiedAggregate aggregateSimplified(const std::vector<TaxPeriodLine>& lines, util::Date from, util::Date to,
                                        int taxMethod) {
    SimplifiedAggregate a;
    a.from = from;
    a.to = to;
    a.taxMethod = taxMethod;
    std::map<std::string, SimplifiedAccountRow> accounts;
    int sno = 0;
    for (const auto& l : lines) {
        auto side = [&](const TaxSide& s, bool debit) {
            std::int64_t v = s.amount.value_or(0);
            if ((debit && s.flgC != 0) || (!debit && s.flgC != 1))
                v = -v;
            if (s.taxClass) {
                auto& r = accounts[s.code];
                r.code = s.code;
                r.name = s.name;
                r.sales = s.flgC == 1 && s.flgB == 2;
                if (int col = columnOf(*s.taxClass, taxMethod); col >= 0) {
                    r.k[col] += v;
                    if (r.sales) {
                        const TaxRate& rate = core::rateForClass(*s.taxClass, taxMethod, l.date);
                        a.byGeneration[static_cast<int>(rate.generation)][col] += v;
                    }
                }
            }
            if (s.flgF) {
                SimplifiedLineRow r;
                r.sno = ++sno;
                r.date = l.date;
                r.code = s.code;
                r.name = s.name;
                r.description = l.description1;
                r.flgS = s.taxClass;
                r.kin = v;
                a.lines.push_back(std::move(r));
            }
        };
        // Both class columns first, then the list rows, as the two passes of a line do.
        side(l.debit, true);
        side(l.credit, false);
    }
    for (auto& [code, r] : accounts)
        a.accounts.push_back(std::move(r));
    return a;
}

namespace {

void writeWorkTables(Store& store, const SimplifiedAggregate& a) {
    using namespace store;
    TableDef t9{"WTBL9", {text("code", 5), text("kamoku", 40), money("kin")}, {"code"}, {}};
    for (int i = 0; i <= 6; ++i)
        t9.fields.push_back(money("kin" + std::to_string(i)));
    TableDef t9b{"WTBL9b",
                 {int32("SNo"), text("code", 5), text("kamoku", 40), text("FlgS", 5), text("tekiyo", 60), money("kin"),
                  date("hizuke")},
                 {"SNo"},
                 {}};
    Transaction tx(store);
    for (const auto* t : {&t9, &t9b}) {
        store.dropTable(Db::WWW, t->name);
        store.createTable(Db::WWW, *t);
    }
    auto i9 = store.prepare("INSERT INTO " + Store::qualified(Db::WWW, "WTBL9") + " VALUES (?,?,?,?,?,?,?,?,?,?)");
    for (const auto& r : a.accounts) {
        std::vector<Value> v{r.code, r.name, Value()};
        for (auto k : r.k)
            v.push_back(k ? Value(k) : Value());
        i9.rewind();
        i9.bindAll(v);
        i9.step();
    }
    auto ib = store.prepare("INSERT INTO " + Store::qualified(Db::WWW, "WTBL9b") + " VALUES (?,?,?,?,?,?,?)");
    for (const auto& r : a.lines) {
        ib.rewind();
        ib.bindAll({std::int64_t(r.sno), r.code, r.name, r.flgS ? Value(std::to_string(*r.flgS)) : Value(),
                    r.description, r.kin, std::int64_t(r.date.toInt())});
        ib.step();
    }
    tx.commit();
}

} // namespace

SimplifiedAggregate runSimplified(Store& store, const core::Session& session, util::Date from, util::Date to) {
    prepareTaxRun(store, session);
    storeTaxPeriod(store, from, to);
    auto a = aggregateSimplified(periodTaxLines(store, from, to), from, to, session.taxMethod);
    writeWorkTables(store, a);
    return a;
}

bool twoTenthsAvailable(util::Date from, util::Date to) {
    return !(util::Date::fromYmd(2026, 9, 30) < from) && !(to < util::Date::fromYmd(2023, 10, 1));
}

namespace {

const char* kClassNames[] = {"非課税", "第一種", "第二種", "第三種", "第四種", "第五種", "第六種"};

int deemedPercent(int i) {
    return (10 - i) * 10;
}

// The deduction of one generation with each class's sales taken at the given ratio.
std::int64_t generationDeduction(std::int64_t t1, const std::array<std::int64_t, 7>& s, std::int64_t sales,
                                 const std::array<int, 7>& ratioPercent) {
    if (sales <= 0)
        return 0;
    Wide weighted = 0;
    for (int i = 1; i <= 6; ++i)
        weighted += Wide(s[i]) * ratioPercent[i];
    return truncT(frac(Wide(t1) * weighted, Wide(sales) * 100));
}

// a ≥ 75 % of total, both fractions with a positive denominator.
bool atLeast75(Fraction a, Fraction total) {
    return a.num * total.den * 4 >= total.num * a.den * 3;
}

} // namespace

SimplifiedComputation computeSimplified(const SimplifiedAggregate& a, bool twoTenths) {
    if (twoTenths && !twoTenthsAvailable(a.from, a.to))
        throw Refusal(kMsgTwoTenthsUnavailable);
    if (!twoTenths && a.taxMethod == 0)
        throw Refusal(kMsgGeneralPathNeedsTwoTenths);
    SimplifiedComputation c;
    c.twoTenths = twoTenths;
    std::array<Fraction, 7> excluded{}, base{}, tax{};
    std::vector<int> generationIndex; // the generation of each entry of c.generations
    for (int g = 0; g < core::kTaxGenerationCount; ++g) {
        const auto& s = a.byGeneration[g];
        const TaxRate& rate = core::generationRate(static_cast<TaxGeneration>(g));
        SimplifiedComputation::Generation gen;
        gen.generation = static_cast<TaxGeneration>(g);
        bool any = false;
        for (int i = 0; i <= 6; ++i) {
            c.included[i] += s[i];
            any = any || s[i] != 0;
            if (i == 0)
                continue;
            Fraction ex = frac(Wide(s[i]) * 100, rate.factorPercent);
            excluded[i] = plus(excluded[i], ex);
            base[i] = plus(base[i], times(ex, frac(i, 10)));
            tax[i] = plus(tax[i], times(ex, frac(Wide(i) * (rate.factorPercent - 100), 1000)));
            gen.sales += s[i];
        }
        if (!any)
            continue;
        // 課税標準額 of the generation, cut to whole thousands, and the tax on it.
        auto exTax = roundM(frac(Wide(gen.sales) * 100, rate.factorPercent));
        gen.base = 1000 * truncT(frac(exTax.num, exTax.den * 1000));
        gen.t1 = truncT(frac(Wide(gen.base) * rate.nationalNum, rate.nationalDen));
        c.base += gen.base;
        c.t1 += gen.t1;
        c.generations.push_back(gen);
        generationIndex.push_back(g);
    }

    // The shares of the business classes in the period's taxable sales without tax.
    Fraction total = frac(0);
    int classes = 0;
    for (int i = 1; i <= 6; ++i) {
        total = plus(total, excluded[i]);
        c.salesExTax[i] = roundYen(excluded[i]);
        if (excluded[i].num > 0)
            ++classes;
    }
    if (total.num > 0)
        for (int i = 1; i <= 6; ++i)
            c.shareOfSales[i] = static_cast<std::int64_t>(roundM(over(excluded[i], total)).num);

    auto deductions = [&](const std::array<int, 7>& ratios) {
        std::vector<std::int64_t> out;
        for (std::size_t k = 0; k < c.generations.size(); ++k) {
            const auto& gen = c.generations[k];
            out.push_back(generationDeduction(gen.t1, a.byGeneration[generationIndex[k]], gen.sales, ratios));
        }
        return out;
    };
    std::vector<std::int64_t> chosen(c.generations.size(), 0);
    if (twoTenths) {
        for (std::size_t k = 0; k < c.generations.size(); ++k)
            chosen[k] = truncT(frac(Wide(c.generations[k].t1) * 80, 100));
    } else {
        std::array<int, 7> weighted{};
        for (int i = 1; i <= 6; ++i)
            weighted[i] = deemedPercent(i);
        chosen = deductions(weighted);
        if (classes >= 2 && total.num > 0) {
            // Every way the law allows; the most favourable is used.
            std::vector<std::pair<DeemedRatioWay, std::vector<std::int64_t>>> ways;
            auto add = [&](std::string caption, const std::array<int, 7>& ratios) {
                DeemedRatioWay w;
                w.caption = std::move(caption);
                w.ratioPercent = ratios;
                auto d = deductions(ratios);
                for (auto v : d)
                    w.deduction += v;
                ways.emplace_back(std::move(w), std::move(d));
            };
            add("原則計算（みなし仕入率の加重平均）", weighted);
            for (int i = 1; i <= 6; ++i)
                if (excluded[i].num > 0 && atLeast75(excluded[i], total)) {
                    std::array<int, 7> r{};
                    r.fill(deemedPercent(i));
                    add(std::string("特例計算：") + kClassNames[i] + "事業が75%以上（全体に" +
                            std::to_string(deemedPercent(i)) + "%）",
                        r);
                }
            // Two classes together: the higher ratio for the sales of its own class, the lower of
            // the two for all other sales.
            for (int i = 1; i <= 6; ++i)
                for (int j = i + 1; j <= 6; ++j)
                    if (excluded[i].num > 0 && excluded[j].num > 0 &&
                        atLeast75(plus(excluded[i], excluded[j]), total)) {
                        std::array<int, 7> r{};
                        r.fill(deemedPercent(j));
                        r[i] = deemedPercent(i);
                        add(std::string("特例計算：") + kClassNames[i] + "と" + kClassNames[j] + "で75%以上（" +
                                kClassNames[i] + "に" + std::to_string(deemedPercent(i)) + "%、その他に" +
                                std::to_string(deemedPercent(j)) + "%）",
                            r);
                    }
            std::size_t best = 0;
            for (std::size_t k = 1; k < ways.size(); ++k)
                if (ways[k].first.deduction > ways[best].first.deduction)
                    best = k;
            ways[best].first.chosen = true;
            chosen = ways[best].second;
            for (auto& w : ways)
                c.ways.push_back(std::move(w.first));
        }
    }

    LocalRatioSums byLocalRatio;
    for (std::size_t k = 0; k < c.generations.size(); ++k) {
        auto& gen = c.generations[k];
        gen.deduction = chosen[k];
        c.deduction += gen.deduction;
        const TaxRate& rate = core::generationRate(gen.generation);
        byLocalRatio[{rate.localNum, rate.localDen}] += gen.t1 - gen.deduction;
    }
    for (int i = 1; i <= 6; ++i) {
        auto toDouble = [](Fraction f) { return static_cast<double>(f.num) / static_cast<double>(f.den); };
        c.excluded[i] = toDouble(excluded[i]);
        c.taxableBase[i] = toDouble(base[i]);
        c.tax[i] = toDouble(tax[i]);
        c.excludedYen[i] = roundYen(excluded[i]);
        c.taxableBaseYen[i] = roundYen(base[i]);
        c.taxYen[i] = roundYen(tax[i]);
    }
    c.t6 = 100 * truncT(frac(c.t1 - c.deduction, 100));
    c.t7 = localTax(c.t6, byLocalRatio,
                    c.generations.empty() ? core::taxRateFor(a.from)
                                          : core::generationRate(c.generations.front().generation));
    c.t8 = c.t6 + c.t7;
    return c;
}

namespace {

using reports::Align;
using reports::Cell;
using reports::Column;
using reports::Row;

Cell yen(std::int64_t v) {
    return Cell{yenText(v), v, {}, 0};
}
Cell text(const std::string& t) {
    return Cell{t, {}, {}, 0};
}

} // namespace

reports::Report simplifiedSummaryReport(const SimplifiedAggregate& a, const SimplifiedComputation& c,
                                        const reports::Heading& heading) {
    reports::Report r;
    r.heading = heading;
    r.jobTitle = heading.title;
    r.orientation = reports::Orientation::Landscape;
    r.columns = {Column{"科目名", 28, Align::Left, false}, Column{"コード", 9, Align::Left, false}};
    for (const char* caption : {"課税対象外", "非課税", "仕入率90%", "仕入率80%", "仕入率70%", "仕入率60%",
                                "仕入率50%", "仕入率40%"})
        r.columns.push_back(Column{caption, 14, Align::Right, true});
    auto accountRow = [&](const SimplifiedAccountRow& acc) {
        Row row;
        row.code = acc.code;
        row.cells = {text(acc.name), text(acc.code), yen(0)};
        for (auto k : acc.k)
            row.cells.push_back(yen(k));
        return row;
    };
    for (const auto& acc : a.accounts)
        if (acc.sales)
            r.rows.push_back(accountRow(acc));
    auto summary = [&](const std::string& caption, const std::array<std::int64_t, 7>& v, bool firstColumns) {
        Row row;
        row.bold = true;
        row.cells = {text(caption), Cell{}, firstColumns ? yen(0) : Cell{}, firstColumns ? yen(v[0]) : Cell{}};
        for (int i = 1; i <= 6; ++i)
            row.cells.push_back(yen(v[i]));
        return row;
    };
    auto first = summary("合計（税込）", c.included, true);
    first.ruleAbove = true;
    r.rows.push_back(first);
    r.rows.push_back(summary("合計（税抜）", c.excludedYen, false));
    r.rows.push_back(summary("課税対象額（税抜）", c.taxableBaseYen, false));
    r.rows.push_back(summary("消費税", c.taxYen, false));
    // Classed sides of expense and balance-sheet accounts are no sales: shown apart, outside the sums.
    bool firstReference = true;
    for (const auto& acc : a.accounts) {
        if (acc.sales)
            continue;
        if (firstReference) {
            Row head;
            head.bold = true;
            head.ruleAbove = true;
            head.cells = {text(kReferenceCaption)};
            head.cells.resize(r.columns.size());
            r.rows.push_back(std::move(head));
            firstReference = false;
        }
        r.rows.push_back(accountRow(acc));
    }
    return r;
}

reports::Report simplifiedListReport(const SimplifiedAggregate& a, const reports::Heading& heading) {
    reports::Report r;
    r.heading = heading;
    r.jobTitle = heading.title;
    r.columns = {Column{"科目名", 24, Align::Left, false}, Column{"コード", 9, Align::Left, false},
                 Column{"日付", 11, Align::Left, false},   Column{"摘要名", 36, Align::Left, false},
                 Column{"課税区分", 16, Align::Left, false}, Column{"税込金額", 15, Align::Right, true}};
    std::vector<const SimplifiedLineRow*> rows;
    for (const auto& l : a.lines)
        rows.push_back(&l);
    std::stable_sort(rows.begin(), rows.end(), [](auto* x, auto* y) {
        return std::make_pair(x->code, x->date.toInt()) < std::make_pair(y->code, y->date.toInt());
    });
    std::int64_t sum = 0;
    for (const auto* l : rows) {
        Row row;
        row.code = l->code;
        row.cells = {text(l->name), text(l->code), text(l->date.toSlashString()), text(l->description),
                     text(simplifiedClassText(l->flgS)), yen(l->kin)};
        sum += l->kin;
        r.rows.push_back(std::move(row));
    }
    Row total;
    total.bold = true;
    total.ruleAbove = true;
    total.cells = {text("合　　計"), Cell{}, Cell{}, Cell{}, Cell{}, yen(sum)};
    r.rows.push_back(std::move(total));
    return r;
}

reports::Report simplifiedFiguresReport(const SimplifiedAggregate& a, const SimplifiedComputation& c,
                                        const reports::Heading& heading) {
    reports::Report r;
    r.heading = heading;
    r.jobTitle = heading.title;
    r.columns = {Column{"項目", 70, Align::Left, false}, Column{"金額", 24, Align::Right, true}};
    auto row = [](const std::string& caption, std::int64_t v) {
        Row x;
        x.cells = {text(caption), yen(v)};
        return x;
    };
    auto heading1 = [](const std::string& caption) {
        Row x;
        x.cells = {text(caption), Cell{}};
        x.bold = true;
        x.ruleAbove = true;
        return x;
    };
    r.rows.push_back(heading1("事業区分別の集計"));
    r.rows.push_back(row("非課税 合計（税込）", c.included[0]));
    for (int i = 1; i <= 6; ++i) {
        std::string p = std::string(kClassNames[i]) + "(仕入率" + std::to_string((10 - i) * 10) + "%) ";
        r.rows.push_back(row(p + "合計（税込）", c.included[i]));
        r.rows.push_back(row(p + "合計（税抜）", c.excludedYen[i]));
        r.rows.push_back(row(p + "課税対象額（税抜）", c.taxableBaseYen[i]));
        r.rows.push_back(row(p + "消費税", c.taxYen[i]));
    }
    if (!c.ways.empty()) {
        r.rows.push_back(heading1("みなし仕入率の計算方法（有利な方法を採用）"));
        for (int i = 1; i <= 6; ++i) {
            if (!c.salesExTax[i])
                continue;
            char share[32];
            std::snprintf(share, sizeof share, "%.2f%%", static_cast<double>(c.shareOfSales[i]) / 100.0);
            Row x;
            x.cells = {text(std::string(kClassNames[i]) + " 課税売上高（税抜）　割合 " + share), yen(c.salesExTax[i])};
            r.rows.push_back(x);
        }
        for (const auto& w : c.ways)
            r.rows.push_back(row(w.caption + (w.chosen ? "　【採用】" : ""), w.deduction));
    }
    for (const auto& g : c.generations) {
        const TaxRate& rate = core::generationRate(g.generation);
        std::string p = std::string("[") + rate.name + "] ";
        r.rows.push_back(heading1(std::string("税率") + rate.name + "適用分"));
        r.rows.push_back(row(p + "課税売上（税込）", g.sales));
        r.rows.push_back(row(p + "課税標準額", g.base));
        r.rows.push_back(row(p + "課税標準額に対する消費税額", g.t1));
        r.rows.push_back(row(p + "控除対象仕入税額", g.deduction));
    }
    r.rows.push_back(heading1("納税額の計算"));
    {
        Row x;
        x.cells = {text("控除対象仕入税額の計算"), text(c.twoTenths ? "2割特例" : "みなし仕入率")};
        r.rows.push_back(x);
    }
    r.rows.push_back(row("課税標準額(1000未満切捨て)", c.base));
    r.rows.push_back(row("①課税標準額に対する消費税額", c.t1));
    r.rows.push_back(row(c.twoTenths ? "②控除対象仕入税額（①×80%）" : "②控除対象仕入税額（みなし仕入率）",
                         c.deduction));
    r.rows.push_back(row("⑥　消費税額①-②　100未満切捨て", c.t6));
    r.rows.push_back(row("⑦　地方消費税　⑥", c.t7));
    r.rows.push_back(row("⑧　消費税合計額　　⑥+⑦", c.t8));
    bool first = true;
    for (const auto& acc : a.accounts) {
        if (acc.sales)
            continue;
        for (int i = 0; i <= 6; ++i) {
            if (!acc.k[i])
                continue;
            if (first) {
                r.rows.push_back(heading1(kReferenceCaption));
                first = false;
            }
            Row x = row(acc.name + "　" + (i ? "仕入率" + std::to_string(deemedPercent(i)) + "%" : "非課税"), acc.k[i]);
            x.code = acc.code;
            r.rows.push_back(x);
        }
    }
    return r;
}

} // namespace koeki::tax
