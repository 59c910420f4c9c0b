/*
 * Computes consumption tax under the general method from a period's journal lines.
 * aggregateGeneral signs each side's amount in its account's direction and collects it three ways:
 * per account by class column, per line, and per taxable side with its tax. It also collects
 * per-generation sums of sales, specific income and purchases by deductible share, and runGeneral
 * stores the three lists in work tables. computeGeneral turns the aggregate into the return's
 * figures: the ratios X, Y and Z, each generation's tax base and deductible purchase tax, then the
 * national tax ⑥ and the local tax ⑦. The report functions lay these out as rows, and
 * computationFormula explains a row from its caption prefix.
 */
#include "tax/general_method.h"

#include "tax/local_tax.h"
#include "tax/tax_arith.h"
#include "util/cp932.h"

#include <algorithm>
#include <cstdio>

namespace koeki::tax {

using core::TaxGeneration;
using core::TaxRate;
using store::Db;
using store::Store;
using store::Transaction;
using store::Value;

// True when any sum of the generation is non-zero; computeGeneral skips generations for which this
// is false.
bool GenerationSums::any() const {
    if (sales || specificTaxableOnly || specificSpecified)
        return true;
    for (const auto& [share, p] : purchases)
        if (p[0] || p[1])
            return true;
    return false;
}

namespace {

// The per-account and line tables' column of a class: kin0 … kin9, kin11, kin12; the reduced and
// transitional classes count in their base class's column. -1: the total only.
int columnOf(int c) {
    if (c >= 0 && c < 10)
        return c;
    if (c == 11 || c == 12)
        return c;
    auto m = core::taxClassMeaning(c, 0);
    if (m.base != c && m.base >= 1 && m.base <= 2)
        return m.base;
    return -1;
}

// Class 11 is always taxable. Otherwise the base class must be 1 or 2, and a class of 10 or more
// qualifies only when it counts in its base class's column.
bool taxable(int c) {
    if (c == 11)
        return true;
    int b = core::taxClassMeaning(c, 0).base;
    return (b == 1 || b == 2) && (c < 10 || columnOf(c) == b);
}

// Example: with factorPercent 110, a = 11000 gives 11000 × 10 / 110 = 1000, and a = 1005 gives 91.
std::int64_t sideTax(std::int64_t a, const TaxRate& r) {
    // a − a / f, truncated toward zero.
    return truncT(frac(Wide(a) * (r.factorPercent - 100), r.factorPercent)) ;
}

// The precision pads with zeros, so sno 123 and sub 4 give "00123-04".
std::string voucherNo(std::int64_t sno, std::int64_t sub) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.5lld-%.2lld", static_cast<long long>(sno), static_cast<long long>(sub));
    return buf;
}

// Classes 11 and 12, and classes without a column, stay out of the generation sums. The generation
// is that of the rate in force for the class on the line's date.
void addGeneration(GeneralAggregate& a, const TaxSide& s, int c, std::int64_t v, util::Date date) {
    if (c == 11 || c == 12 || (c >= 10 && columnOf(c) < 0))
        return;
    auto m = core::taxClassMeaning(c, 0);
    const TaxRate& rate = core::rateForClass(c, 0, date);
    auto& g = a.generations[static_cast<int>(rate.generation)];
    // A side with flgC 1 adds to sales or specific income by base class, with base 0 and 4 going
    // into aggregate-wide totals. Any other side adds to purchases only for base 1 or 2, at the
    // date's transitional share when the class has no invoice, otherwise at 100.
    if (s.flgC == 1) {
        switch (m.base) {
        case 0: a.nonTaxable += v; break;
        case 1: g.sales += v; break;
        case 2: g.specificTaxableOnly += v; break;
        case 3: g.specificSpecified += v; break;
        case 4: a.specificUnspecified += v; break;
        default: break;
        }
    } else if (m.base == 1 || m.base == 2) {
        int share = m.noInvoice ? core::transitionalSharePercent(date) : 100;
        g.purchases[share][m.base - 1] += v;
    }
}

} // namespace

GeneralAggregate aggregateGeneral(const std::vector<TaxPeriodLine>& lines, util::Date from, util::Date to) {
    GeneralAggregate a;
    a.from = from;
    a.to = to;
    std::map<std::string, AccountTaxRow> accounts;
    int lineNo = 0, listNo = 0;
    for (const auto& l : lines) {
        // Per account: the debit side, then the credit side, each in the account's own direction.
        auto perAccount = [&](const TaxSide& s, bool debit) {
            // A side counts per account only when it has an account code, a found account and a
            // positive flgB.
            if (s.code.empty() || !s.found || s.flgB <= 0)
                return;
            // A side without a class counts as class 6.
            int c = s.taxClass.value_or(6);
            auto& r = accounts[s.code];
            r.code = s.code;
            r.flgC = s.flgC;
            r.name = s.name;
            r.flgF = s.flgF;
            // An account's class comes from the latest debit side seen for it.
            if (debit)
                r.kubun = c;
            std::int64_t v = s.amount.value_or(0);
            // Amounts are signed in the account's own direction: a debit is positive only on an
            // account with flgC 0, and a credit only on one with flgC 1. So crediting 1000 to a
            // flgC 0 account adds −1000.
            if ((debit && s.flgC != 0) || (!debit && s.flgC != 1))
                v = -v;
            r.kin += v;
            if (int col = columnOf(c); col >= 0)
                r.k[col] += v;
            addGeneration(a, s, c, v, l.date);
        };
        perAccount(l.debit, true);
        perAccount(l.credit, false);

        // Line list: every side with a class.
        auto perLine = [&](const TaxSide& s, bool debit) {
            // The line list takes every side with a class, even one that the per-account sums
            // skip.
            if (!s.taxClass)
                return;
            LineTaxRow r;
            r.sno = ++lineNo;
            r.date = l.date;
            r.voucherNo = voucherNo(l.sno, l.subNo);
            r.code = s.code;
            // The name is cut to 20 CP932 bytes, the width of WTBL9b's kamoku field.
            r.name = util::cutToCp932Width(s.name, 20);
            r.kubun = *s.taxClass;
            r.flgC = s.flgC;
            r.description = l.description1 + " " + l.description2;
            std::int64_t v = s.amount.value_or(0);
            if ((debit && s.flgC != 0) || (!debit && s.flgC != 1))
                v = -v;
            r.kin = v;
            // Only the class's own column is set; the other columns stay empty and are written as
            // null.
            if (int col = columnOf(*s.taxClass); col >= 0 && col < 13)
                r.k[col] = v;
            a.lines.push_back(std::move(r));
        };
        perLine(l.debit, true);
        perLine(l.credit, false);

        // Tax list: every taxable side at the rate of the line's date; an old-rate class on either
        // side taxes both at 5 %.
        const int d = l.debit.taxClass.value_or(0), k = l.credit.taxClass.value_or(0);
        // The test spans both sides of the line, so the other side's own class then only decides
        // whether it is taxable.
        const bool old = d == 11 || k == 11;
        auto perTax = [&](const TaxSide& s, int c, bool debit) {
            if (!taxable(c))
                return;
            const TaxRate& rate = old ? core::generationRate(TaxGeneration::Rate5) : core::rateForClass(c, 0, l.date);
            std::int64_t amount = s.amount.value_or(0);
            // The tax is taken from the unsigned amount and signed afterwards. A share below 100
            // only labels the row and does not reduce this tax.
            std::int64_t tax = sideTax(amount, rate);
            TaxListRow r;
            r.sno = ++listNo;
            r.date = l.date;
            r.code = s.code;
            r.name = s.name;
            r.description = l.description1 + " " + l.description2;
            r.rateName = rate.name;
            auto m = core::taxClassMeaning(c, 0);
            r.share = m.noInvoice ? core::transitionalSharePercent(l.date) : 100;
            const bool plus = debit ? s.flgC == 0 : s.flgC == 1;
            const std::int64_t v = plus ? amount : -amount;
            // Class 11 amounts go to kin5 and base-1 amounts to kin2, so base-2 sides fill only a
            // tax column.
            if (c == 11)
                r.kin5 = v;
            else if (m.base == 1)
                r.kin2 = v;
            // Input tax on an expense account, output tax on an income account, each signed in the
            // account's own direction.
            if (s.flgC == 0)
                r.kin3 = plus ? tax : -tax;
            else
                r.kin4 = plus ? tax : -tax;
            a.taxList.push_back(std::move(r));
        };
        perTax(l.debit, d, true);
        perTax(l.credit, k, false);
    }
    // std::map keeps the accounts ordered by code.
    for (auto& [code, r] : accounts)
        a.accounts.push_back(std::move(r));
    return a;
}

namespace {

// Drops and recreates the three work tables in Db::WWW on every run, then fills them in one
// transaction. The inserts bind by position, so each vector must follow its table's field order:
// WTBL9a takes 20 values, WTBL9b 22 and WTBL9 10.
void writeWorkTables(Store& store, const GeneralAggregate& a) {
    using namespace store;
    TableDef t9a{"WTBL9a", {text("code", 5), int32("flgC"), text("kamoku", 40), int32("flgF"), money("kin")}, {"code"}, {}};
    for (int i = 0; i <= 13; ++i)
        t9a.fields.push_back(money("kin" + std::to_string(i)));
    t9a.fields.push_back(int32("kubun"));
    TableDef t9b{"WTBL9b",
                 {int32("SNo"), text("denpyoNo", 8), text("code", 5), text("kamoku", 20), int32("flgC"),
                  text("tekiyo", 80), money("kin")},
                 {"SNo"},
                 {}};
    for (int i = 0; i <= 12; ++i)
        t9b.fields.push_back(money("kin" + std::to_string(i)));
    t9b.fields.push_back(date("hizuke"));
    t9b.fields.push_back(int32("kubun"));
    TableDef t9{"WTBL9",
                {int32("SNo"), text("code", 5), text("kamoku", 40), text("tekiyo", 80), money("kin1"), money("kin2"),
                 money("kin3"), money("kin4"), money("kin5"), date("hizuke")},
                {"SNo"},
                {}};
    // opt and optI write an absent value as null; nz also writes zero as null, so WTBL9a shows
    // empty columns instead of zeros.
    auto opt = [](const std::optional<std::int64_t>& v) { return v ? Value(*v) : Value(); };
    auto optI = [](const std::optional<int>& v) { return v ? Value(std::int64_t(*v)) : Value(); };
    auto nz = [](std::int64_t v) { return v ? Value(v) : Value(); };
    Transaction tx(store);
    for (const auto* t : {&t9a, &t9b, &t9}) {
        store.dropTable(Db::WWW, t->name);
        store.createTable(Db::WWW, *t);
    }
    auto insert = [&](const TableDef& t) {
        std::string sql = "INSERT INTO " + Store::qualified(Db::WWW, t.name) + " VALUES (";
        for (std::size_t i = 0; i < t.fields.size(); ++i)
            sql += i ? ",?" : "?";
        return store.prepare(sql + ")");
    };
    auto ia = insert(t9a);
    for (const auto& r : a.accounts) {
        std::vector<Value> v{r.code, std::int64_t(r.flgC), r.name, optI(r.flgF), nz(r.kin)};
        for (int i = 0; i <= 13; ++i)
            v.push_back(nz(r.k[i]));
        v.push_back(optI(r.kubun));
        ia.rewind();
        ia.bindAll(v);
        ia.step();
    }
    auto ib = insert(t9b);
    for (const auto& r : a.lines) {
        std::vector<Value> v{std::int64_t(r.sno), r.voucherNo, r.code, r.name, std::int64_t(r.flgC), r.description,
                             r.kin};
        for (int i = 0; i <= 12; ++i)
            v.push_back(opt(r.k[i]));
        v.push_back(std::int64_t(r.date.toInt()));
        v.push_back(std::int64_t(r.kubun));
        ib.rewind();
        ib.bindAll(v);
        ib.step();
    }
    auto i9 = insert(t9);
    for (const auto& r : a.taxList) {
        i9.rewind();
        // The fifth value fills kin1, which stays null for every row.
        i9.bindAll({std::int64_t(r.sno), r.code, r.name, r.description, Value(), opt(r.kin2), opt(r.kin3),
                    opt(r.kin4), opt(r.kin5), std::int64_t(r.date.toInt())});
        i9.step();
    }
    tx.commit();
}

} // namespace

// Preparation and storing the period run before the lines are read. The work tables are rewritten
// only after the aggregation has returned.
GeneralAggregate runGeneral(Store& store, const core::Session& session, util::Date from, util::Date to) {
    prepareTaxRun(store, session);
    storeTaxPeriod(store, from, to);
    auto a = aggregateGeneral(periodTaxLines(store, from, to), from, to);
    writeWorkTables(store, a);
    return a;
}

// Adds up one side's accounts; the returned row carries only flgC, kin and the class columns.
AccountTaxRow accountSums(const GeneralAggregate& a, int flgC) {
    AccountTaxRow s;
    s.flgC = flgC;
    for (const auto& r : a.accounts)
        if (r.flgC == flgC) {
            s.kin += r.kin;
            for (int i = 0; i <= 13; ++i)
                s.k[i] += r.k[i];
        }
    return s;
}

namespace {

// T(M(a × n / f × share)): the purchase tax (national part) in a tax-included amount, of which the
// share in percent is deductible, in one step as the return's attached table computes it.
std::int64_t nationalPart(std::int64_t a, const TaxRate& r, int share = 100) {
    return truncT(roundM(frac(Wide(a) * r.nationalNum * share, Wide(r.nationalDen) * r.factorPercent)));
}

// T(v × ratio) with the ratio as an exact fraction: a ratio rounded to four decimals would move
// the deduction by yen on large purchases.
std::int64_t byRatio(std::int64_t v, Fraction ratio) {
    return truncT(times(frac(v), ratio));
}

// num / den exactly, 0 when the denominator is not above 0.
Fraction ratioOf(std::int64_t num, std::int64_t den) {
    return den > 0 ? frac(num, den) : frac(0);
}

// The deductible national purchase tax of a generation's purchases: column 0 (5), 1 (6), 2 both;
// purchases without a qualified invoice count at their transitional share, from the summed amount
// of each share, cut to the yen once.
std::int64_t purchaseTax(const GenerationSums& g, int column, const TaxRate& r) {
    std::int64_t sum = 0;
    for (const auto& [share, p] : g.purchases) {
        // Column 2 sums both purchase kinds before the conversion, so each share is cut to the yen
        // once rather than once per column.
        std::int64_t amount = column == 2 ? p[0] + p[1] : p[static_cast<std::size_t>(column)];
        sum += nationalPart(amount, r, share);
    }
    return sum;
}

// The months of a period, a part month counting as a whole one.
int periodMonths(util::Date from, util::Date to) {
    // Example: 1 April to 31 March of the next year gives 11 + 1 = 12 months. 15 April to 10 June
    // gives 2, since the end day falls before the start day.
    int months = (to.year() - from.year()) * 12 + (to.month() - from.month());
    if (to.day() >= from.day())
        ++months;
    return std::max(1, months);
}

// Annualized sales above this amount lose the full deduction, but only for periods starting on or
// after kFullDeductionLimitFrom.
constexpr std::int64_t kFullDeductionSalesLimit = 500'000'000;
const util::Date kFullDeductionLimitFrom = util::Date::fromYmd(2012, 4, 1);

} // namespace

GeneralComputation computeGeneral(const GeneralAggregate& a, DeductionMethod method) {
    GeneralComputation c;
    c.method = method;
    // Income columns 0 to 4 give the sales and specific-income figures (0) to (4). Expense columns
    // 1 and 2 give the purchases (5) and (6).
    const auto income = accountSums(a, 1), expense = accountSums(a, 0);
    c.f0 = income.k[0];
    c.f1 = income.k[1];
    c.f2 = income.k[2];
    c.f3 = income.k[3];
    c.f4 = income.k[4];
    c.f5 = expense.k[1];
    c.f6 = expense.k[2];
    for (int g = 0; g < core::kTaxGenerationCount; ++g) {
        const auto& sums = a.generations[g];
        if (!sums.any())
            continue;
        GenerationResult r;
        r.generation = static_cast<TaxGeneration>(g);
        r.sums = sums;
        const TaxRate& rate = core::generationRate(r.generation);
        // Tax-exclusive sales are truncated per generation and summed into f1b, the numerator of
        // X.
        r.salesExTax = truncT(frac(Wide(sums.sales) * 100, rate.factorPercent));
        c.f1b += r.salesExTax;
        c.generations.push_back(r);
    }

    // X, Y and Z are ratio4 values for display only; the deduction below uses exact fractions.
    c.x = ratio4(c.f1b, c.f0 + c.f1b);
    c.y = ratio4(c.f2 + c.f3 + c.f4, c.f0 + c.f1b + c.f2 + c.f3 + c.f4);
    c.z = ratio4(c.f4, c.f0 + c.f1b + c.f4);
    c.annualSales = c.f1b;
    // A period under 12 months is scaled up: 200,000,000 over 6 months gives annual sales of
    // 400,000,000.
    if (int months = periodMonths(a.from, a.to); months < 12)
        c.annualSales = c.f1b * 12 / months;
    c.over500m = a.from >= kFullDeductionLimitFrom && c.annualSales > kFullDeductionSalesLimit;
    // The thresholds compare the exact quotients: 94.996 % is below 95 %, 5.0004 % above 5 %.
    const std::int64_t xDen = c.f0 + c.f1b, yDen = c.f0 + c.f1b + c.f2 + c.f3 + c.f4;
    c.x95 = xDen > 0 && Wide(c.f1b) * 100 >= Wide(xDen) * 95 && !c.over500m;
    c.yOver5 = yDen > 0 && Wide(c.f2 + c.f3 + c.f4) * 100 > Wide(yDen) * 5;
    // X counts as 1 at 95 % or more unless annual sales exceed the limit. Z applies only when Y is
    // over 5 %.
    const Fraction x = c.x95 ? frac(1) : ratioOf(c.f1b, xDen);
    const Fraction z = c.yOver5 ? ratioOf(c.f4, c.f0 + c.f1b + c.f4) : frac(0);

    for (auto& r : c.generations) {
        const TaxRate& rate = core::generationRate(r.generation);
        const auto& s = r.sums;
        // 課税標準額: the tax-exclusive sales cut to whole thousands.
        auto exTax = roundM(frac(Wide(s.sales) * 100, rate.factorPercent));
        r.base = 1000 * truncT(frac(exTax.num, exTax.den * 1000));
        r.t1 = truncT(frac(Wide(r.base) * rate.nationalNum, rate.nationalDen));
        // Proportional applies X to all purchases and to all specific-income purchase tax.
        // ItemBased applies X only to purchases in column 0 and to specified income, and counts
        // column-1 purchases and taxable-only specific income in full.
        if (method == DeductionMethod::Proportional) {
            r.t2 = byRatio(purchaseTax(s, 2, rate), x);
            r.t3 = byRatio(nationalPart(s.specificTaxableOnly + s.specificSpecified, rate), x);
        } else {
            r.t2a = byRatio(purchaseTax(s, 0, rate), x);
            r.t2b = purchaseTax(s, 1, rate);
            r.t2 = r.t2a + r.t2b;
            r.t3a = byRatio(nationalPart(s.specificSpecified, rate), x);
            r.t3b = nationalPart(s.specificTaxableOnly, rate);
            r.t3 = r.t3a + r.t3b;
        }
        // With a specified-income ratio of 5 % or less the purchase tax is not adjusted at all.
        if (!c.yOver5)
            r.t3 = r.t3a = r.t3b = 0;
        // With Y at 5 % or less both t3 and z are 0, so t4 is 0 and t5 equals t2.
        r.t4 = byRatio(r.t2 - r.t3, z);
        r.t5 = r.t2 - r.t3 - r.t4;
        c.base += r.base;
        c.t1 += r.t1;
        c.t2a += r.t2a;
        c.t2b += r.t2b;
        c.t2 += r.t2;
        c.t3a += r.t3a;
        c.t3b += r.t3b;
        c.t3 += r.t3;
        c.t4 += r.t4;
        c.t5 += r.t5;
    }
    // The national tax is cut to hundreds: t1 − t5 = 123,456 gives 123,400.
    c.t6 = 100 * truncT(frac(c.t1 - c.t5, 100));

    // Local tax: by the local ratio of each generation's national tax; one ratio alone is taken on ⑥.
    LocalRatioSums byRatioGroup;
    for (const auto& r : c.generations) {
        const TaxRate& rate = core::generationRate(r.generation);
        // Groups t1 − t5 by each generation's local ratio before passing the groups to localTax.
        byRatioGroup[{rate.localNum, rate.localDen}] += r.t1 - r.t5;
    }
    // When there is no generation, the rate for the period's start is passed instead of a
    // generation's rate.
    c.t7 = localTax(c.t6, byRatioGroup,
                    c.generations.empty() ? core::taxRateFor(a.from)
                                          : core::generationRate(c.generations.front().generation));
    c.t8 = c.t6 + c.t7;
    return c;
}

// --- Reports ------------------------------------------------------------------------------------

namespace {

using reports::Align;
using reports::Cell;
using reports::Column;
using reports::Row;

// The code ties the row to an account; the amount cell carries both the yen text and the number.
Row amountRow(const std::string& caption, std::int64_t v, const std::string& code = {}) {
    Row r;
    r.code = code;
    r.cells = {Cell{caption, {}, {}, 0}, Cell{yenText(v), v, {}, 0}};
    return r;
}

Row textRow(const std::string& caption, const std::string& text) {
    Row r;
    r.cells = {Cell{caption, {}, {}, 0}, Cell{text, {}, {}, 0}};
    return r;
}

Row headingRow(const std::string& caption) {
    Row r;
    r.cells = {Cell{caption, {}, {}, 0}, Cell{}};
    r.bold = true;
    r.ruleAbove = true;
    return r;
}

// Example: 9512 prints as "95.12000%", with a cell value of 0.9512.
Row ratioRow(const std::string& caption, std::int64_t ratio) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.5f", static_cast<double>(ratio) / 100.0);
    Row r;
    r.cells = {Cell{caption, {}, {}, 0}, Cell{std::string(buf) + "%", {}, static_cast<double>(ratio) / 10000.0, 0}};
    return r;
}

std::string shareText(int share) {
    return "適格請求書なし（控除" + std::to_string(share) + "%）";
}

// Each caption starts with "[rate name] ", which computationFormula strips to find the
// generation's rate. Rows (5) and (6) show the total over all shares, then one row for each share
// other than 100 that has a non-zero amount.
void generationRows(std::vector<Row>& rows, const GenerationResult& r, DeductionMethod method) {
    const TaxRate& rate = core::generationRate(r.generation);
    const std::string p = std::string("[") + rate.name + "] ";
    rows.push_back(headingRow(std::string("税率") + rate.name + "適用分"));
    rows.push_back(amountRow(p + "(1) 課税売上（税込）", r.sums.sales));
    rows.push_back(amountRow(p + "(1b) 課税売上（税抜）", r.salesExTax));
    rows.push_back(amountRow(p + "(2) 特定収入（課税仕入のみに使用）", r.sums.specificTaxableOnly));
    rows.push_back(amountRow(p + "(3) 特定収入（使途特定）", r.sums.specificSpecified));
    std::int64_t p5 = 0, p6 = 0;
    for (const auto& [share, v] : r.sums.purchases) {
        p5 += v[0];
        p6 += v[1];
    }
    rows.push_back(amountRow(p + "(5) 課税仕入（税込）", p5));
    for (const auto& [share, v] : r.sums.purchases)
        if (share != 100 && v[0])
            rows.push_back(amountRow(p + "(5) うち" + shareText(share), v[0]));
    rows.push_back(amountRow(p + "(6) 課税仕入（課税売上のみに使用）", p6));
    for (const auto& [share, v] : r.sums.purchases)
        if (share != 100 && v[1])
            rows.push_back(amountRow(p + "(6) うち" + shareText(share), v[1]));
    rows.push_back(amountRow(p + "課税標準額", r.base));
    rows.push_back(amountRow(p + "①課税売上に係る税額", r.t1));
    if (method == DeductionMethod::ItemBased) {
        rows.push_back(amountRow(p + "②a 課税割合での配分の部分", r.t2a));
        rows.push_back(amountRow(p + "②b 個別対応の部分", r.t2b));
    }
    rows.push_back(amountRow(p + "②通常の控除仕入税額", r.t2));
    if (method == DeductionMethod::ItemBased) {
        rows.push_back(amountRow(p + "③a 課税割合での配分の部分", r.t3a));
        rows.push_back(amountRow(p + "③b 個別対応の部分", r.t3b));
    }
    rows.push_back(amountRow(p + "③使途特定の特定収入に係る仕入税額", r.t3));
    rows.push_back(amountRow(p + "④使途不特定の特定収入に係る仕入税額", r.t4));
    rows.push_back(amountRow(p + "⑤控除仕入税額", r.t5));
}

// computationFormula matches on the starts of these captions, so changing how a caption begins
// changes its formula. The a and b rows appear only for ItemBased.
std::vector<Row> sheetRows(const GeneralComputation& c) {
    const bool b = c.method == DeductionMethod::ItemBased;
    const std::string kind = b ? "（個別対応）" : "（一括比例）";
    std::vector<Row> rows;
    rows.push_back(headingRow("売上及び特定収入等"));
    rows.push_back(amountRow("(0) 非課税売上", c.f0));
    rows.push_back(amountRow("(1) 課税売上（税込）", c.f1));
    rows.push_back(amountRow("(1b) 課税売上（税抜）", c.f1b));
    rows.push_back(amountRow("(2) 特定収入（課税仕入のみに使用）", c.f2));
    rows.push_back(amountRow("(3) 特定収入（使途特定）", c.f3));
    rows.push_back(amountRow("(4) 特定収入（使途不特定）", c.f4));
    rows.push_back(headingRow("仕　　入"));
    rows.push_back(amountRow("(5) 課税仕入（税込）", c.f5));
    rows.push_back(amountRow("(6) 課税仕入（課税売上のみに使用）", c.f6));
    rows.push_back(headingRow("課税売上割合・特定収入割合・調整割合"));
    rows.push_back(ratioRow("課税売上割合(X)", c.x));
    rows.push_back(amountRow("課税売上割合(X) 分子 (1b)", c.f1b));
    rows.push_back(amountRow("課税売上割合(X) 分母 (0+1b)", c.f0 + c.f1b));
    rows.push_back(ratioRow("特定収入割合(Y)", c.y));
    rows.push_back(amountRow("特定収入割合(Y) 分子 (2+3+4)", c.f2 + c.f3 + c.f4));
    rows.push_back(amountRow("特定収入割合(Y) 分母 (0+1b+2+3+4)", c.f0 + c.f1b + c.f2 + c.f3 + c.f4));
    rows.push_back(ratioRow("調整割合(Z)", c.z));
    rows.push_back(amountRow("調整割合(Z) 分子 (4)", c.f4));
    rows.push_back(amountRow("調整割合(Z) 分母 (0+1b+4)", c.f0 + c.f1b + c.f4));
    rows.push_back(textRow("課税売上割合95%以上（X=1として計算）", c.x95 ? "該当" : "非該当"));
    if (c.over500m)
        rows.push_back(amountRow("課税売上高5億円超（全額控除なし）　年換算課税売上高", c.annualSales));
    rows.push_back(textRow("特定収入割合5%超（仕入税額の調整）", c.yOver5 ? "該当" : "非該当"));
    rows.push_back(headingRow("納税額の計算"));
    rows.push_back(textRow("課税売上割合が95％未満の場合の選択", b ? kMethodCaptionB : kMethodCaptionA));
    rows.push_back(amountRow("課税標準額(1000未満切捨て)", c.base));
    rows.push_back(amountRow("①課税売上に係る税額", c.t1));
    rows.push_back(amountRow("②通常の控除仕入税額" + kind, c.t2));
    if (b) {
        rows.push_back(amountRow("②a 課税割合での配分の部分", c.t2a));
        rows.push_back(amountRow("②b 個別対応の部分", c.t2b));
    }
    rows.push_back(amountRow("③使途特定の特定収入に係る仕入税額" + kind, c.t3));
    if (b) {
        rows.push_back(amountRow("③a 課税割合での配分の部分", c.t3a));
        rows.push_back(amountRow("③b 個別対応の部分", c.t3b));
    }
    rows.push_back(amountRow("④使途不特定の特定収入に係る仕入税額（調整割合）", c.t4));
    rows.push_back(amountRow("⑤控除仕入税額　②-③-④", c.t5));
    rows.push_back(headingRow("納税額"));
    rows.push_back(amountRow("⑥　消費税額①-⑤　100未満切捨て", c.t6));
    rows.push_back(amountRow("⑦　地方消費税　⑥", c.t7));
    rows.push_back(amountRow("⑧　消費税合計額　　⑥+⑦", c.t8));
    for (const auto& g : c.generations)
        generationRows(rows, g, c.method);
    return rows;
}

// A rate as the formulas print it: 0.063, 0.0624, 1.08.
std::string rateText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    std::string s = buf;
    while (s.size() > 4 && s.back() == '0')
        s.pop_back();
    return s;
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

// Returns the formula text for a sheet caption, or an empty string when none applies. A "[name] "
// prefix picks that generation's rate; a name matching no generation leaves no rate, and a prefix
// missing its closing "] " yields an empty result. Without a prefix the rate is known only when
// there is a single generation; otherwise the rows computed by rate read as the sum of the rates'
// rows.
std::string computationFormula(const GeneralComputation& c, const std::string& caption) {
    std::string row = caption;
    const TaxRate* rate = nullptr;
    if (startsWith(row, "[")) {
        auto end = row.find("] ");
        if (end == std::string::npos)
            return {};
        const std::string name = row.substr(1, end - 1);
        for (const auto& g : c.generations)
            if (core::generationRate(g.generation).name == name)
                rate = &core::generationRate(g.generation);
        // The rest of the caption, without its prefix, is then matched like a sheet caption.
        row = row.substr(end + 2);
    } else if (c.generations.size() == 1) {
        rate = &core::generationRate(c.generations.front().generation);
    }
    const bool b = c.method == DeductionMethod::ItemBased;
    // Rows computed from the purchases and sales at a rate: with several rates the sheet's own
    // rows add up the rates' rows below.
    auto atRate = [&](const std::string& amounts, bool byX) -> std::string {
        if (!rate)
            return "各税率適用分の合計";
        std::string f = amounts + " / " + rateText(rate->factor) + " * " + rateText(rate->nationalRate);
        return byX ? f + " * [X]" : f;
    };
    const std::string noAdjustment = c.yOver5 ? "" : "（特定収入割合5%以下のため0）";
    // Prefixes are tested from the most specific down, with "②a" and "②b" before "②", so
    // reordering these checks changes the answers.
    if (row == "課税売上割合(X)")
        return c.x95 ? "95%以上のため [X] = 1" : c.over500m ? "課税売上高5億円超のため全額控除なし" : "";
    if (startsWith(row, "課税標準額"))
        return "(1b) の1000円未満切捨て";
    if (startsWith(row, "①"))
        return rate ? "課税標準額 * " + rateText(rate->nationalRate) : "各税率適用分の合計";
    if (startsWith(row, "②a"))
        return atRate("( 5 )", true);
    if (startsWith(row, "②b"))
        return atRate("( 6 )", false);
    if (startsWith(row, "②"))
        return b ? "②a + ②b" : atRate("( 5 + 6 )", true);
    if (startsWith(row, "③a"))
        return atRate("( 3 )", true) + noAdjustment;
    if (startsWith(row, "③b"))
        return atRate("( 2 )", false) + noAdjustment;
    if (startsWith(row, "③"))
        return (b ? "③a + ③b" : atRate("( 2 + 3 )", true)) + noAdjustment;
    if (startsWith(row, "④"))
        return "( ② - ③ ) * [Z]" + noAdjustment;
    if (startsWith(row, "⑤"))
        return "② - ③ - ④";
    return {};
}

namespace {

// The two-column caption-and-amount layout shared by the computation and figures reports.
reports::Report figuresShell(const reports::Heading& heading) {
    reports::Report r;
    r.jobTitle = heading.title;
    r.heading = heading;
    r.columns = {Column{"項目", 70, Align::Left, false}, Column{"金額", 24, Align::Right, true}};
    r.rowHeight = 15;
    r.nameFont = 9;
    return r;
}

} // namespace

reports::Report generalComputationReport(const GeneralComputation& c, const reports::Heading& heading) {
    auto r = figuresShell(heading);
    r.rows = sheetRows(c);
    return r;
}

// After the sheet, appends the income accounts and then the expense accounts, each with its
// settled total and one row per non-zero class column from the list.
reports::Report generalFiguresReport(const GeneralAggregate& a, const GeneralComputation& c,
                                     const reports::Heading& heading) {
    auto r = figuresShell(heading);
    r.rows = sheetRows(c);
    static const std::pair<int, const char*> columns[] = {{0, "0.非課税"},   {1, "1.課税"},
                                                          {2, "2.課税個別対応"}, {3, "3.特定（使途特定）"},
                                                          {4, "4.特定（不特定）"}, {5, "5.その他特定"},
                                                          {6, "課税対象外"}, {11, "旧課税"}};
    for (int side : {1, 0}) {
        r.rows.push_back(headingRow(side == 1 ? "収入科目の集計" : "支出科目の集計"));
        for (const auto& acc : a.accounts) {
            if (acc.flgC != side)
                continue;
            r.rows.push_back(amountRow(acc.name + "　決済金額", acc.kin, acc.code));
            for (const auto& [col, caption] : columns)
                if (acc.k[col])
                    r.rows.push_back(amountRow(acc.name + "　" + caption, acc.k[col], acc.code));
        }
    }
    return r;
}

// Income and Expense list the accounts of that side, Lines lists the line rows, and any other page
// lists the tax rows; each page ends with a bold total row.
reports::Report generalPageReport(const GeneralAggregate& a, GeneralPage page, const reports::Heading& heading) {
    reports::Report r;
    r.heading = heading;
    r.jobTitle = heading.title;
    r.orientation = reports::Orientation::Landscape;
    auto money = [](const std::string& caption) { return Column{caption, 14, Align::Right, true}; };
    auto cellOf = [](const std::optional<std::int64_t>& v) {
        return v ? Cell{yenText(*v), *v, {}, 0} : Cell{};
    };
    auto cellYen = [](std::int64_t v) { return Cell{yenText(v), v, {}, 0}; };
    auto text = [](const std::string& t) { return Cell{t, {}, {}, 0}; };
    if (page == GeneralPage::Income || page == GeneralPage::Expense) {
        const int side = page == GeneralPage::Income ? 1 : 0;
        r.columns = {Column{"科目名", 30, Align::Left, false}, Column{"コード", 9, Align::Left, false},
                     money("決済金額"),  money("非課税"),    money("課税"),   money("課税個別対応"),
                     money("使途特定"),  money("使途不特定"), money("旧課税"), Column{"予　備", 10, Align::Left, false}};
        static const int cols[] = {0, 1, 2, 3, 4, 11};
        for (const auto& acc : a.accounts) {
            // Accounts that fail the flgF test are left out, while the total below sums every
            // account of the side through accountSums.
            if (acc.flgC != side || !acc.flgF)
                continue;
            Row row;
            row.code = acc.code;
            row.cells = {text(acc.name), text(acc.code), cellYen(acc.kin)};
            for (int c : cols)
                row.cells.push_back(cellYen(acc.k[c]));
            row.cells.push_back(Cell{});
            r.rows.push_back(std::move(row));
        }
        auto s = accountSums(a, side);
        Row total;
        total.bold = true;
        total.ruleAbove = true;
        total.cells = {text("合　　計"), Cell{}, cellYen(s.kin)};
        for (int c : cols)
            total.cells.push_back(cellYen(s.k[c]));
        total.cells.push_back(Cell{});
        r.rows.push_back(std::move(total));
        return r;
    }
    if (page == GeneralPage::Lines) {
        r.columns = {Column{"科目名", 22, Align::Left, false}, Column{"伝票番号", 11, Align::Left, false},
                     money("決済金額"), money("非課税"), money("課税"), money("課税個別対応"), money("使途特定"),
                     money("使途不特定"), Column{"摘要名", 34, Align::Left, false}, money("旧課税")};
        std::vector<const LineTaxRow*> rows;
        for (const auto& l : a.lines)
            rows.push_back(&l);
        // A stable sort by code, then voucher number, so rows with equal keys keep their
        // aggregation order.
        std::stable_sort(rows.begin(), rows.end(), [](auto* x, auto* y) {
            return std::tie(x->code, x->voucherNo) < std::tie(y->code, y->voucherNo);
        });
        std::array<std::int64_t, 13> sums{};
        std::int64_t kin = 0;
        static const int cols[] = {0, 1, 2, 3, 4};
        for (const auto* l : rows) {
            Row row;
            row.code = l->code;
            row.cells = {text(l->name), text(l->voucherNo), cellYen(l->kin)};
            for (int c : cols)
                row.cells.push_back(cellOf(l->k[c]));
            row.cells.push_back(text(l->description));
            row.cells.push_back(cellOf(l->k[11]));
            kin += l->kin;
            // All 13 columns are summed, although only columns 0 to 4 and 11 are shown.
            for (int c = 0; c < 13; ++c)
                sums[c] += l->k[c].value_or(0);
            r.rows.push_back(std::move(row));
        }
        Row total;
        total.bold = true;
        total.ruleAbove = true;
        total.cells = {text("合　　計"), Cell{}, cellYen(kin)};
        for (int c : cols)
            total.cells.push_back(cellYen(sums[c]));
        total.cells.push_back(Cell{});
        total.cells.push_back(cellYen(sums[11]));
        r.rows.push_back(std::move(total));
        return r;
    }
    r.columns = {Column{"科目名", 22, Align::Left, false}, Column{"日付", 10, Align::Left, false},
                 Column{"科目コード", 8, Align::Left, false}, Column{"税率", 12, Align::Left, false},
                 money("課税対象外"), money("課 税"), money("旧課税"), money("仮払消費税"), money("仮受消費税"),
                 Column{"摘要名", 34, Align::Left, false}};
    std::vector<const TaxListRow*> rows;
    for (const auto& l : a.taxList)
        rows.push_back(&l);
    // Sorted by code, then date; rows with equal keys keep their aggregation order.
    std::stable_sort(rows.begin(), rows.end(), [](auto* x, auto* y) {
        return std::make_pair(x->code, x->date.toInt()) < std::make_pair(y->code, y->date.toInt());
    });
    std::int64_t s2 = 0, s3 = 0, s4 = 0, s5 = 0;
    for (const auto* l : rows) {
        Row row;
        row.code = l->code;
        std::string rate = l->rateName;
        if (l->share != 100)
            rate += "（控除" + std::to_string(l->share) + "%）";
        // The 課税対象外 column is always blank and totals 0. kin5 sits under 旧課税, and kin3 and kin4
        // sit under the two tax columns.
        row.cells = {text(l->name), text(l->date.toSlashString()), text(l->code), text(rate), Cell{},
                     cellOf(l->kin2), cellOf(l->kin5), cellOf(l->kin3), cellOf(l->kin4), text(l->description)};
        s2 += l->kin2.value_or(0);
        s3 += l->kin3.value_or(0);
        s4 += l->kin4.value_or(0);
        s5 += l->kin5.value_or(0);
        r.rows.push_back(std::move(row));
    }
    Row total;
    total.bold = true;
    total.ruleAbove = true;
    total.cells = {text("合　　計"), Cell{}, Cell{}, Cell{}, cellYen(0), cellYen(s2), cellYen(s5), cellYen(s3),
                   cellYen(s4), Cell{}};
    r.rows.push_back(std::move(total));
    return r;
}

} // namespace koeki::tax
