#include "statements/quarterly_report.h"

#include "compute/calc_accounts.h"
#include "core/unit_choice.h"
#include "core/working_copy.h"
#include "masters/accounting_standard.h"
#include "util/era.h"
#include "util/errors.h"
#include "util/money.h"
#include "util/text.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace koeki::statements {

using compute::Amount;
using compute::PassRules;
using compute::SignRule;
using compute::totalPass;
using compute::TotalRow;
using compute::valueOf;
using store::Db;
using store::Record;
using store::Store;
using store::Value;
using util::Date;
using util::Money;

std::int64_t QuarterRow::kin(int column) const {
    return valueOf(row.columns.at(column - 1)).yen();
}

QuarterDates quarterDates(Date fiscalStart, int quarter) {
    auto monthStart = [&](int offset) {
        int m = fiscalStart.month() - 1 + offset;
        return Date::fromYmd(fiscalStart.year() + m / 12, m % 12 + 1, 1);
    };
    QuarterDates d;
    d.fiscalStart = fiscalStart;
    d.currentStart = quarter == 0 ? fiscalStart : monthStart(3 * quarter);
    d.end = monthStart(3 * quarter + 3).addDays(-1);
    d.previousStart = quarter <= 1 ? fiscalStart : monthStart(3 * quarter - 3);
    return d;
}

namespace {

enum { kin1, kin2, kin3, kin4, kin5, kin6, kin7 };
const char* kFlagNames[] = {"FlgA", "FlgB", "FlgC", "FlgD", "FlgE", "FlgF", "FlgG",
                            "FlgH", "FlgI", "FlgJ", "FlgK", "FlgL", "FlgAN"};

struct Loaded {
    QuarterRow row;
    std::vector<std::optional<int>> flags; // the thirteen flags, written back to the work table
    Money broughtForward;                  // 期首繰越
};

std::optional<int> optInt(const Record& r, const char* f) {
    return r.isNull(f) ? std::nullopt : std::optional<int>(static_cast<int>(r.getInt(f)));
}

std::vector<Loaded> loadRows(Store& store, bool funds) {
    std::string cols = funds ? "SNo, code, \"科目名\", \"期首繰越\"" : "code, \"科目名\", \"期首繰越\"";
    for (const char* f : kFlagNames)
        cols += std::string(", ") + f;
    std::vector<Loaded> out;
    for (const auto& r :
         store.query("SELECT " + cols + " FROM " + Store::qualified(Db::WWW, funds ? "kamoku2" : "kamoku") +
                     (funds ? " ORDER BY SNo" : " ORDER BY code"))) {
        Loaded l;
        auto& q = l.row;
        if (funds)
            q.sno = static_cast<int>(r.getInt("SNo"));
        q.code = r.getText("code");
        q.name = r.getText("科目名");
        for (const char* f : kFlagNames)
            l.flags.push_back(optInt(r, f));
        q.a = optInt(r, "FlgA");
        q.b = optInt(r, "FlgB");
        q.c = optInt(r, "FlgC");
        q.e = optInt(r, "FlgE");
        q.g = optInt(r, "FlgG");
        q.h = optInt(r, "FlgH");
        q.row.level = q.a ? std::to_string(*q.a) : "";
        q.row.nature = q.c ? std::to_string(*q.c) : "";
        q.row.smallMark = q.e.value_or(0);
        q.row.columns.assign(kQuarterColumns, Amount());
        l.broughtForward = Money(r.isNull("期首繰越") ? 0 : r.getInt("期首繰越"));
        out.push_back(std::move(l));
    }
    return out;
}

void add(Amount& cell, Money v) {
    cell = valueOf(cell) + v;
}

auto is(const char* level) {
    return [level](const TotalRow& r) { return r.level == level; };
}

// The activity statement's totals: small, semi-major and major totals as the account figures form
// them; block and section totals of their own; running differences as the account figures form
// them, so the period's net-asset changes (levels 8 and 7) are filled and the balance sheet balances.
void totalActivityRows(std::vector<Loaded>& rows) {
    std::vector<TotalRow*> p;
    for (auto& l : rows)
        if (l.row.b == 2)
            p.push_back(&l.row.row);
    auto posting = is("0");
    totalPass(p, compute::smallTotalsByNature());
    totalPass(p, compute::majorTotalsByNature());

    PassRules blocks{false, SignRule::ByNature, true, {}, {}};
    auto endsBlock = [](const TotalRow& r) { return r.level == "4" || r.level == "5" || r.level == "11"; };
    auto endsSection = [](const TotalRow& r) { return r.level == "5" || r.level == "11"; };
    blocks.accumulators.push_back({{}, is("4"), endsBlock, posting});
    blocks.accumulators.push_back({{}, is("5"), endsSection, posting});
    totalPass(p, blocks);

    PassRules running{false, SignRule::Running, true, {}, {}};
    running.accumulators.push_back({{}, is("8"), {}, posting});
    running.accumulators.push_back(
        {{}, is("7"), [](const TotalRow& r) { return r.level == "7" || r.level == "8"; }, posting});
    running.accumulators.push_back(
        {{}, is("6"), [](const TotalRow& r) { return r.level == "6" || r.level == "7" || r.level == "8"; }, posting});
    totalPass(p, running);
}

void setNetAssetRows(std::vector<Loaded>& rows) {
    std::array<std::array<Money, kQuarterColumns>, 3> sums{};
    for (const auto& l : rows) {
        if (l.row.b != 2)
            continue;
        int g = l.row.g.value_or(0);
        int which = (g == 112 || g == 114) ? 0 : (g == 122 || g == 124) ? 1 : (g == 132 || g == 134) ? 2 : -1;
        if (which >= 0)
            for (int c = 0; c < kQuarterColumns; ++c)
                sums[which][c] += valueOf(l.row.row.columns[c]);
    }
    for (auto& l : rows) {
        int g = l.row.g.value_or(0);
        if (l.row.b != 2 || (g != 111 && g != 121 && g != 131 && g != 141))
            continue;
        for (int c = 0; c < kQuarterColumns; ++c)
            l.row.row.columns[c] = g == 111   ? sums[0][c]
                                   : g == 121 ? sums[1][c]
                                   : g == 131 ? sums[2][c]
                                              : sums[0][c] + sums[1][c] + sums[2][c];
    }
}

// Net-asset figures of the activity statement move onto the balance sheet.
void transfer(std::vector<Loaded>& rows) {
    std::array<Amount, kQuarterColumns> from111{}, from131{}, from121{};
    std::map<int, std::array<Money, kQuarterColumns>> linked;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        auto& col = it->row.row.columns;
        int g = it->row.g.value_or(0);
        if (g == 111)
            std::copy(col.begin(), col.end(), from111.begin());
        if (g == 110)
            std::copy(from111.begin(), from111.begin() + 4, col.begin());
        if (g == 131)
            std::copy(col.begin(), col.end(), from131.begin());
        if (g == 130)
            std::copy(from131.begin() + kin3, from131.end(), col.begin() + kin3);
        if (g == 121)
            std::copy(col.begin(), col.end(), from121.begin());
        if (g == 120)
            std::copy(from121.begin() + kin3, from121.end(), col.begin() + kin3);
        if (g >= 901 && g <= 920) {
            if (it->row.b == 2)
                for (int c = 0; c < kQuarterColumns; ++c)
                    linked[g][c] += valueOf(col[c]);
            else if (it->row.b == 1 && linked.count(g))
                for (int c = 0; c < kQuarterColumns; ++c)
                    add(col[c], linked[g][c]);
        }
    }
}

// The balance sheet's totals, over values in each row's own direction.
void totalBalanceSheet(std::vector<Loaded>& rows) {
    std::vector<TotalRow*> p;
    for (auto& l : rows)
        if (l.row.b == 1)
            p.push_back(&l.row.row);
    auto posting = is("0");
    PassRules small{true, SignRule::Plain, true, {}, {}};
    small.accumulators.push_back({[](const TotalRow& r) { return compute::levelAfter(r, "1"); }, is("1"), is("1"),
                                  [](const TotalRow& r) { return r.level == "0" && r.smallMark == 1; }});
    totalPass(p, small);

    PassRules major{false, SignRule::Plain, true, {}, {}};
    major.accumulators.push_back({{}, is("3"), is("3"), posting});
    major.accumulators.push_back(
        {{}, is("2"), [](const TotalRow& r) { return r.level == "2" || r.level == "3"; }, posting});
    totalPass(p, major);

    PassRules blocks{false, SignRule::Plain, true, {}, {}};
    blocks.accumulators.push_back(
        {{}, is("4"), [](const TotalRow& r) { return r.level == "4" || r.level == "5"; }, posting});
    blocks.accumulators.push_back(
        {{},
         is("5"),
         [](const TotalRow& r) { return r.level == "5" || (r.level == "4" && r.nature == "0"); },
         posting});
    totalPass(p, blocks);
}

void totalFundRows(std::vector<Loaded>& rows) {
    std::vector<TotalRow*> p;
    for (auto& l : rows)
        p.push_back(&l.row.row);
    totalPass(p, compute::smallTotalsByNature());
    totalPass(p, compute::majorTotalsByNature());
    PassRules blocks{false, SignRule::ByNature, true, {}, {}};
    blocks.accumulators.push_back({{}, is("4"), is("4"), is("0")});
    totalPass(p, blocks);
    auto counted = [](const TotalRow& r) { return r.level == "0" || r.level == "10"; };
    PassRules running{false, SignRule::Running, true, {}, {}};
    running.accumulators.push_back({{}, is("8"), {}, counted});
    running.accumulators.push_back({{}, is("7"), {}, counted});
    running.accumulators.push_back({{}, is("6"), is("6"), counted});
    totalPass(p, running);
}

void finalColumns(std::vector<Loaded>& rows) {
    for (auto& l : rows) {
        auto& c = l.row.row.columns;
        Money k1 = valueOf(c[kin1]), k2 = valueOf(c[kin2]), k3 = valueOf(c[kin3]), k4 = valueOf(c[kin4]);
        c[kin2] = k1 + k2;
        c[kin5] = k4 - k3;
        c[kin6] = k1 + k2 + k3;
        c[kin7] = k1 + k2 + k3 + k4;
    }
}

// Where the fund figures of one voucher line go: the attribution of the fund computation.
class FundAttribution {
public:
    FundAttribution(std::vector<Loaded>& lines, const std::vector<Loaded>& accounts) : lines_(lines) {
        std::vector<std::size_t> order(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            order[i] = i;
            if (lines[i].row.c)
                bySide_.emplace(std::make_pair(*lines[i].row.c, lines[i].row.code), i);
        }
        std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            return std::make_tuple(lines[x].row.c.value_or(-1), lines[x].row.code) <
                   std::make_tuple(lines[y].row.c.value_or(-1), lines[y].row.code);
        });
        for (std::size_t i : order)
            if (lines[i].row.h && *lines[i].row.h >= 21 && *lines[i].row.h <= 50)
                byLink_.emplace(*lines[i].row.h, i);
        for (const auto& a : accounts)
            accounts_[a.row.code] = &a.row;
    }

    void add(const core::UnitLine& line, int column) {
        const std::string &d = line.debitCode, &c = line.creditCode;
        Money l = line.debit.value_or(Money()), r = line.credit.value_or(Money());
        const bool unequal = l != r;
        const QuarterRow* fd = account(d);
        const QuarterRow* fc = account(c);
        const bool gl1 = fd && fd->g == 1, gr1 = fc && fc->g == 1;
        const int bl = fd ? fd->b.value_or(0) : 0, br = fc ? fc->b.value_or(0) : 0;
        const int hr = fc ? fc->h.value_or(0) : 0;
        std::optional<std::size_t> dl, cl;
        int sl = -1, sr = -1;
        if (auto x = find(0, d)) {
            dl = x;
            sl = 0;
        } else if (auto y = find(1, d)) {
            dl = y;
            sl = 1;
        }
        if (auto x = find(1, c)) {
            cl = x;
            sr = 1;
        } else if (auto y = find(0, c)) {
            cl = y;
            sr = 0;
        }
        // A debit posting adds on a payment line, a credit posting on a receipt line.
        auto post = [&](std::size_t to, Money amount, bool adds) {
            statements::add(lines_[to].row.row.columns[column], adds ? amount : -amount);
        };
        if ((bl == 2 || br == 2) && sl >= 0 && sr >= 0) {
            if (bl == 2 && br == 1)
                return;
            post(*dl, l, sl == 0);
            post(*cl, r, sr == 1);
            return;
        }
        if (sl >= 0 && (gr1 || unequal))
            post(*dl, l, sl == 0);
        if (hr >= 21 && hr <= 50) {
            auto it = byLink_.find(hr);
            if (it != byLink_.end() && (gl1 || unequal))
                post(it->second, r, true);
            return;
        }
        if (sr >= 0 && (gl1 || unequal))
            post(*cl, r, sr == 1);
    }

private:
    const QuarterRow* account(const std::string& code) const {
        auto it = accounts_.find(code);
        return it == accounts_.end() ? nullptr : it->second;
    }
    std::optional<std::size_t> find(int side, const std::string& code) const {
        auto it = bySide_.find({side, code});
        return it == bySide_.end() ? std::nullopt : std::optional<std::size_t>(it->second);
    }

    std::vector<Loaded>& lines_;
    std::map<std::pair<int, std::string>, std::size_t> bySide_;
    std::map<int, std::size_t> byLink_;
    std::unordered_map<std::string, const QuarterRow*> accounts_;
};

int subAccountNumber(const std::string& text) {
    std::string t = util::trimBlanks(text);
    return !t.empty() && t.size() <= 6 && util::isDigits(t) ? std::stoi(t) : 0;
}

void writeTable(Store& store, const char* name, const std::vector<Loaded>& rows, bool funds) {
    namespace s = koeki::store;
    store.dropTable(Db::WWW, name);
    std::vector<s::FieldDef> fields;
    if (funds)
        fields.push_back(s::int32("SNo"));
    else
        fields.push_back(s::text("code", 5));
    fields.push_back(s::text("科目名", 40));
    for (const char* f : kFlagNames)
        fields.push_back(s::int16(f));
    for (int k = 1; k <= kQuarterColumns; ++k)
        fields.push_back(s::money("kin" + std::to_string(k)));
    if (funds)
        fields.push_back(s::text("code", 5));
    std::vector<s::IndexDef> indexes;
    if (funds)
        indexes = {{"CCode", {"FlgC", "code"}}, {"FlgCBSNo", {"FlgC", "FlgB", "SNo"}}};
    store.createTable(Db::WWW, {name, fields, {funds ? "SNo" : "code"}, indexes});
    std::string cols = funds ? "SNo, \"科目名\"" : "code, \"科目名\"";
    std::string marks = "?, ?";
    for (const char* f : kFlagNames) {
        cols += std::string(", ") + f;
        marks += ", ?";
    }
    for (int k = 1; k <= kQuarterColumns; ++k) {
        cols += ", kin" + std::to_string(k);
        marks += ", ?";
    }
    if (funds) {
        cols += ", code";
        marks += ", ?";
    }
    auto ins =
        store.prepare("INSERT INTO " + Store::qualified(Db::WWW, name) + " (" + cols + ") VALUES (" + marks + ")");
    for (const auto& l : rows) {
        std::vector<Value> v;
        v.push_back(funds ? Value{std::int64_t(l.row.sno)} : Value{l.row.code});
        v.push_back(l.row.name);
        for (const auto& f : l.flags)
            v.push_back(f ? Value{std::int64_t(*f)} : Value{});
        for (const auto& a : l.row.row.columns)
            v.push_back(a ? Value{a->yen()} : Value{});
        if (funds)
            v.push_back(l.row.code);
        ins.reset();
        ins.bindAll(v);
        ins.step();
    }
}

} // namespace

QuarterlyFigures computeQuarterly(Store& store, const core::Session& session, int quarter) {
    if (auto refusal = core::unitReportRefusal(session))
        throw Refusal(*refusal);
    if (quarter < 0 || quarter > 3)
        throw Refusal("四半期は第一期から第四期までのいずれかを選んでください。");
    Date fiscalStart = session.fiscalStart;
    if (auto w = store.queryOne("SELECT \"会計期首\" FROM " + Store::qualified(Db::WWW, "head") + " LIMIT 1"))
        if (!w->isNull("会計期首") && Date::fromInt(static_cast<int>(w->getInt("会計期首"))).isValid())
            fiscalStart = Date::fromInt(static_cast<int>(w->getInt("会計期首")));
    QuarterlyFigures out;
    out.dates = quarterDates(fiscalStart, quarter);
    const QuarterDates& q = out.dates;

    if (session.currentUnit != 0)
        core::loadWorkingCopy(store, session);
    std::vector<Loaded> accounts = loadRows(store, false);
    std::vector<Loaded> funds = loadRows(store, true);

    // Opening pass.
    std::unordered_map<std::string, std::size_t> index;
    std::map<int, std::size_t> target;
    Money s110, s130;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        auto& l = accounts[i];
        auto& col = l.row.row.columns;
        index[l.row.code] = i;
        col[kin1] = l.broughtForward;
        int g = l.row.g.value_or(0);
        if (g == 110)
            s110 = l.broughtForward;
        if (g == 112)
            col[kin1] = s110;
        if (g == 130)
            s130 = l.broughtForward;
        if (l.row.b == 1 && g >= 901 && g <= 920)
            s130 += l.broughtForward;
        if (g == 132)
            col[kin1] = s130;
        if (g >= 921 && g <= 926)
            target[g] = i;
    }
    for (auto& l : funds)
        l.row.row.columns[kin1] = l.broughtForward;

    // Voucher pass: every line of the fiscal year up to the quarter's end, by quarter.
    FundAttribution attribution(funds, accounts);
    std::optional<std::string> failure;
    core::forEachUnitLine(
        store, session,
        [&](const core::UnitLine& line) {
            if (line.date < q.fiscalStart || line.date > q.end)
                return true;
            const int column = line.date < q.previousStart ? kin2 : line.date < q.currentStart ? kin3 : kin4;
            auto side = [&](const std::string& code, const std::string& sub, Money amount, int plusNature) {
                auto it = index.find(code);
                if (it == index.end())
                    return true;
                auto& row = accounts[it->second].row;
                Money delta = row.c == plusNature ? amount : row.c == 1 - plusNature ? -amount : Money();
                add(row.row.columns[column], delta);
                if (row.g != 11)
                    return true;
                int n = subAccountNumber(sub);
                if (n < 921 || n > 926) {
                    failure = compute::kMsgBadSubAccountCode;
                    return false;
                }
                if (auto t = target.find(n); t != target.end())
                    add(accounts[t->second].row.row.columns[column], delta);
                return true;
            };
            if (!side(line.debitCode, line.debitSub, line.debit.value_or(Money()), 0) ||
                !side(line.creditCode, line.creditSub, line.credit.value_or(Money()), 1))
                return false;
            attribution.add(line, column);
            return true;
        },
        /*inOrder=*/false);
    if (failure)
        throw Refusal(*failure);

    totalActivityRows(accounts);
    setNetAssetRows(accounts);
    transfer(accounts);
    totalBalanceSheet(accounts);
    finalColumns(accounts);

    // The fund balance at the fiscal start opens "#1020".
    for (auto& l : funds) {
        if (l.row.c != 1 || l.row.code != "#1020")
            continue;
        for (const auto& a : accounts)
            if (a.row.g == 1 && a.row.a == 0 && (a.row.c == 0 || a.row.c == 1))
                add(l.row.row.columns[kin2],
                    a.row.c == 0 ? valueOf(a.row.row.columns[kin1]) : -valueOf(a.row.row.columns[kin1]));
        break;
    }
    totalFundRows(funds);
    finalColumns(funds);

    store::Transaction tx(store);
    writeTable(store, "WTBL", accounts, false);
    writeTable(store, "WTBL2", funds, true);
    tx.commit();
    for (auto& l : accounts)
        out.accounts.push_back(std::move(l.row));
    for (auto& l : funds)
        out.funds.push_back(std::move(l.row));
    return out;
}

std::vector<std::string> quarterlyColumns(QuarterStatement statement) {
    switch (statement) {
    case QuarterStatement::BalanceSheet:
        return {"code", "科目名", "前年度繰越", "前四半期①", "当四半期②", "差異②－①", "前四半期末", "当四半期末"};
    case QuarterStatement::NetAssets:
        return {"code", "科目名", "前四半期①", "当四半期②", "差異②－①", "前四半期累計", "当四半期累計"};
    case QuarterStatement::Funds:
        return {"SNo", "科目名", "前四半期①", "当四半期②", "差異②－①", "前四半期末", "当四半期末"};
    }
    return {};
}

namespace {

std::vector<const QuarterRow*> tabRows(const QuarterlyFigures& f, QuarterStatement statement) {
    std::vector<const QuarterRow*> out;
    if (statement == QuarterStatement::Funds) {
        for (const auto& r : f.funds)
            out.push_back(&r);
        return out;
    }
    const int side = statement == QuarterStatement::BalanceSheet ? 1 : 2;
    for (const auto& r : f.accounts)
        if (r.b == side)
            out.push_back(&r);
    return out;
}

bool headingRow(const QuarterRow& r) {
    return !r.a || *r.a == 9;
}

std::string amount(const QuarterRow& r, int column, bool zeroBlank) {
    std::int64_t v = r.kin(column);
    if (headingRow(r) || (zeroBlank && v == 0))
        return "";
    return util::formatAmount(Money(v), util::NegativeStyle::Triangle);
}

} // namespace

std::vector<std::vector<std::string>> quarterlyRows(const QuarterlyFigures& f, QuarterStatement statement) {
    std::vector<std::vector<std::string>> out;
    for (const auto* r : tabRows(f, statement)) {
        std::vector<std::string> cells{statement == QuarterStatement::Funds ? std::to_string(r->sno) : r->code,
                                       util::statementName(r->name)};
        if (statement == QuarterStatement::BalanceSheet)
            cells.push_back(amount(*r, 1, true));
        for (int k = 3; k <= 7; ++k)
            cells.push_back(amount(*r, k, true));
        out.push_back(std::move(cells));
    }
    return out;
}

reports::Report quarterlyReport(Store& store, const core::Session& session, const QuarterlyFigures& f, int quarter,
                                QuarterStatement statement, const QuarterlyPrintOptions& o) {
    static const char* titles[] = {"定期報告書　　貸借対照表", "定期報告書　　損益計算書", "定期報告書　　収支計算書"};
    static const char* quarters[] = {"第一期   ", "第二期   ", "第三期   ", "第四期   "};
    reports::Report r;
    r.jobTitle = titles[static_cast<int>(statement)];
    r.heading.title = titles[static_cast<int>(statement)];
    const int mode = session.yearDisplayMode;
    r.heading.periodFrom = std::string(quarters[std::clamp(quarter, 0, 3)]) +
                           util::periodDateText(mode, 0, f.dates.currentStart) + "～" +
                           util::periodDateText(mode, 0, f.dates.end);
    r.heading.amountUnit = masters::standardHeadingText(masters::accountingStandard(store)) + "（単位　　円）";
    if (auto w = store.queryOne("SELECT * FROM " + Store::qualified(Db::WWW, "head") + " LIMIT 1")) {
        r.heading.corporation = w->getText("法人名");
        r.heading.unitName = w->getText("施設名");
        const char* seals[] = {"職印１", "職印２", "職印３", "職印４", "職印５"};
        for (int i = 0; i < 5; ++i)
            r.heading.seals[i] = w->getText(seals[i]);
    }
    if (r.heading.corporation.empty())
        r.heading.corporation = session.corporationName;
    r.heading.corporationLabel = "法人名";
    r.heading.unitLabel = session.unitLabel;
    using reports::Align;
    r.columns = {{"科　　　　　　目", 36, Align::Left, false}, {"前四半期", 14, Align::Right, true},
                 {"当四半期", 14, Align::Right, true},         {"差　　異", 14, Align::Right, true},
                 {"前四半期末", 14, Align::Right, true},       {"当四半期末", 14, Align::Right, true}};
    r.nameFont = 8.5;
    r.amountFont = 8.5;
    for (const auto* q : tabRows(f, statement)) {
        if (!o.smallAccounts && q->e == 1)
            continue;
        bool allZero = true;
        for (int k = 1; k <= 7; ++k)
            allZero = allZero && q->kin(k) == 0;
        if (allZero && ((o.zeroRows == 1 && q->a.value_or(0) < 3) || o.zeroRows == 2))
            continue;
        reports::Row row;
        if (!headingRow(*q) && q->code.find_first_not_of('*') != std::string::npos)
            row.code = q->code;
        row.cells.push_back({util::statementName(q->name), {}, {}, 0});
        for (int k = 3; k <= 7; ++k) {
            reports::Cell c;
            if (!headingRow(*q)) {
                c.value = q->kin(k);
                c.text = util::formatAmount(Money(*c.value), util::NegativeStyle::Triangle);
            }
            row.cells.push_back(std::move(c));
        }
        int level = q->a.value_or(0);
        row.bold = level >= 2 && level <= 8;
        row.heading = headingRow(*q);
        r.rows.push_back(std::move(row));
    }
    if (!r.rows.empty())
        r.rows.back().ruleBelow = true;
    return r;
}

} // namespace koeki::statements
