#include "statements/activity_statement.h"

#include "compute/breakdown.h"
#include "compute/consolidation.h"
#include "util/era.h"
#include "util/errors.h"
#include "util/money.h"
#include "util/text.h"

#include <algorithm>
#include <span>
#include <map>
#include <set>

namespace koeki::statements {

using reports::Align;
using reports::Cell;
using reports::Column;
using store::Db;
using store::Store;

namespace {

using masters::ActivityLineName;
using LineList = std::span<const ActivityLineName>;

std::string q(Db db, const char* t) {
    return Store::qualified(db, t);
}

std::int64_t money(const store::Record& r, const char* f) {
    return r.isNull(f) ? 0 : r.getInt(f);
}

// The chart as the loader sees it, in code order: the work copy's (the unit as computed) or the
// data path's flags, with the data path's FlgI and FlgK.
std::vector<masters::ActivityChartRow> readChart(Store& store, Db chart, std::map<std::string, std::string>& names) {
    std::vector<masters::ActivityChartRow> rows;
    auto i = [](const store::Record& r, const char* f) {
        return r.isNull(f) ? std::optional<int>() : std::optional<int>(static_cast<int>(r.getInt(f)));
    };
    for (const auto& r : store.query("SELECT w.code, w.\"科目名\", w.FlgA, w.FlgB, w.FlgC, w.FlgG, k.FlgI, k.FlgK FROM " +
                                     q(chart, "kamoku") + " AS w LEFT JOIN " + q(Db::AAA, "kamoku") +
                                     " AS k ON k.code=w.code ORDER BY w.code")) {
        masters::ActivityChartRow c;
        c.code = r.getText("code");
        names[c.code] = r.getText("科目名");
        c.level = i(r, "FlgA").value_or(9);
        c.sheet = i(r, "FlgB").value_or(0);
        c.nature = i(r, "FlgC").value_or(0);
        c.role = i(r, "FlgG").value_or(0);
        c.source = i(r, "FlgI");
        c.line = i(r, "FlgK");
        rows.push_back(std::move(c));
    }
    return rows;
}

// The P/L posting accounts with their resolved source and line.
std::vector<ActivityAccount> postingAccounts(const std::vector<masters::ActivityChartRow>& chart,
                                             const std::map<std::string, std::string>& names) {
    std::map<std::string, int> natureOf;
    for (const auto& c : chart)
        natureOf[c.code] = c.nature;
    std::vector<ActivityAccount> out;
    for (const auto& r : masters::resolveActivityFlags(chart)) {
        ActivityAccount a;
        a.code = r.code;
        a.name = names.at(r.code);
        a.nature = natureOf[r.code];
        a.source = r.source;
        a.line = r.line;
        out.push_back(std::move(a));
    }
    return out;
}

std::int64_t creditPositive(std::int64_t v, int nature) {
    return nature == 0 ? -v : v;
}

} // namespace

std::vector<ActivityAccount> activityAccounts(Store& store, Db chart) {
    std::map<std::string, std::string> names;
    auto rows = readChart(store, chart, names);
    return postingAccounts(rows, names);
}

std::string plainAccountName(const std::string& name) {
    std::string n = name;
    auto slash = n.find("／");
    if (slash != std::string::npos)
        n = n.substr(slash + std::string("／").size());
    std::size_t lead = 0;
    while (n.compare(lead, 3, "　") == 0 || n.compare(lead, 1, " ") == 0)
        lead += n.compare(lead, 1, " ") == 0 ? 1 : 3;
    return n.substr(lead);
}

std::string activityKey(const ActivityColumn& c) {
    if (c.elimination)
        return "内部取引消去";
    if (!c.activity)
        return "未設定";
    if (c.activity->kind == 'H')
        return "管理費";
    return c.activity->text();
}

void computeActivityColumns(Store& store, const core::Session& session) {
    if (session.currentUnit != 0)
        return;
    auto w = store.queryOne("SELECT \"自期日\", \"至期日\" FROM " + q(Db::WWW, "head") + " LIMIT 1");
    if (!w || w->isNull("自期日") || w->isNull("至期日"))
        throw Refusal("集計期間が設定されていません。");
    auto result = compute::computeBreakdown(store, session, util::Date::fromInt(static_cast<int>(w->getInt("自期日"))),
                                            util::Date::fromInt(static_cast<int>(w->getInt("至期日"))),
                                            session.eliminateMarked);
    if (!result.ok)
        throw Refusal(result.message);
}

ActivityFigures loadActivityFigures(Store& store, const core::Session& session) {
    ActivityFigures f;
    f.unit = session.currentUnit;
    std::map<std::string, std::string> names;
    auto chart = readChart(store, Db::WWW, names);
    f.accounts = postingAccounts(chart, names);
    std::map<std::string, int> natureOf, roleOf;
    for (const auto& c : chart) {
        natureOf[c.code] = c.nature;
        roleOf[c.code] = c.role;
    }

    // The engine's own figures of this unit.
    for (const auto& r : store.query("SELECT code, FlgG, \"残高合計\" FROM " + q(Db::WWW, "kamoku") +
                                     " WHERE FlgG IN (114, 134, 140, 141)")) {
        auto v = money(r, "残高合計");
        switch (r.getInt("FlgG")) {
        case 114: f.generalChange += v; break;
        case 134: f.designatedChange += v; break;
        case 140: f.balanceSheetNetAssets += v; break;
        case 141: f.closingNetAssets += v; break;
        }
    }

    std::map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < f.accounts.size(); ++i)
        index[f.accounts[i].code] = i;
    auto openingRole = [](int role) { return role == 112 || role == 122 ? 1 : role == 132 ? 2 : 0; };

    if (f.unit != 0) {
        ActivityColumn c;
        c.unit = f.unit;
        c.name = session.unitNames[static_cast<std::size_t>(f.unit)];
        c.activity = masters::unitActivity(store, f.unit);
        f.columns.push_back(c);
        f.openingGeneral.assign(1, 0);
        f.openingDesignated.assign(1, 0);
        for (auto& a : f.accounts) {
            a.current.assign(1, 0);
            a.previous.assign(1, 0);
        }
        for (const auto& r : store.query("SELECT code, FlgA, FlgB, FlgG, \"残高合計\", \"前年実績\" FROM " +
                                         q(Db::WWW, "kamoku") + " WHERE FlgB=2")) {
            std::string code = r.getText("code");
            int role = r.isNull("FlgG") ? 0 : static_cast<int>(r.getInt("FlgG"));
            if (int kind = openingRole(role)) {
                (kind == 1 ? f.openingGeneral : f.openingDesignated)[0] += money(r, "残高合計");
                continue;
            }
            auto it = index.find(code);
            if (it == index.end())
                continue;
            auto& a = f.accounts[it->second];
            a.current[0] = creditPositive(money(r, "残高合計"), a.nature);
            a.previous[0] = creditPositive(money(r, "前年実績"), a.nature);
        }
        return f;
    }

    // Unit 0: one column per included unit and the elimination, from the unit breakdown.
    auto total = compute::loadTotalColumns(store);
    std::vector<int> breakdownColumn;
    for (int n = 1; n <= total.count(); ++n) {
        const auto& t = total.columns[static_cast<std::size_t>(n - 1)];
        bool elimination = n == total.eliminationColumn();
        if (!elimination && t.kind != 1)
            continue;
        ActivityColumn c;
        c.unit = elimination ? 0 : t.unit;
        c.name = t.name;
        c.elimination = elimination;
        if (!elimination)
            c.activity = masters::unitActivity(store, t.unit);
        f.columns.push_back(c);
        breakdownColumn.push_back(n);
    }
    const std::size_t n = f.columns.size();
    f.openingGeneral.assign(n, 0);
    f.openingDesignated.assign(n, 0);
    for (auto& a : f.accounts) {
        a.current.assign(n, 0);
        a.previous.assign(n, 0);
    }
    std::string cols = "code, FlgG";
    for (int b : breakdownColumn)
        cols += ", " + Store::quoteIdent("部門" + util::toFullWidthDigits(b));
    for (const auto& r : store.query("SELECT " + cols + " FROM " + q(Db::WWW, "Bumonbetu") + " WHERE FlgB=2")) {
        std::string code = r.getText("code");
        int role = r.isNull("FlgG") ? 0 : static_cast<int>(r.getInt("FlgG"));
        auto it = index.find(code);
        int kind = openingRole(role);
        if (!kind && it == index.end())
            continue;
        for (std::size_t c = 0; c < n; ++c) {
            auto v = money(r, ("部門" + util::toFullWidthDigits(breakdownColumn[c])).c_str());
            if (kind)
                (kind == 1 ? f.openingGeneral : f.openingDesignated)[c] += v;
            else
                f.accounts[it->second].current[c] = creditPositive(v, f.accounts[it->second].nature);
        }
    }
    // The previous year of each unit is kept with the unit's rows.
    for (std::size_t c = 0; c < n; ++c) {
        if (f.columns[c].elimination)
            continue;
        for (const auto& r : store.query("SELECT code, \"前年実績\" FROM " + q(Db::AAA, "Mkamoku") +
                                             " WHERE B_ID=? AND FlgB=2 AND FlgA=0",
                                         {std::int64_t(f.columns[c].unit)})) {
            auto it = index.find(r.getText("code"));
            if (it != index.end())
                f.accounts[it->second].previous[c] = creditPositive(money(r, "前年実績"), f.accounts[it->second].nature);
        }
    }
    return f;
}

namespace {

// The figures one value column needs, computed once.
struct Sums {
    std::map<int, std::int64_t> lines;              // credit-positive
    std::map<std::string, std::int64_t> expenseByKey; // debit-positive
    std::map<std::string, std::int64_t> accounts;     // by code, credit-positive (expenses: all keys)
    std::map<std::pair<std::string, std::string>, std::int64_t> expenseByKeyAccount; // (key, code), debit-positive
    std::int64_t expenses = 0;
    std::int64_t openingCurrent = 0;
};

Sums sums(const ActivityFigures& f, const ValueColumn& v) {
    Sums s;
    for (const auto& a : f.accounts) {
        if (v.source != 0 && a.source != v.source)
            continue;
        for (int c : v.columns) {
            auto amount = (v.previous ? a.previous : a.current)[static_cast<std::size_t>(c)];
            s.accounts[a.code] += amount;
            if (a.line == kLineOrdinaryExpense) {
                auto key = activityKey(f.columns[static_cast<std::size_t>(c)]);
                s.expenseByKey[key] -= amount;
                s.expenseByKeyAccount[{key, a.code}] -= amount;
                s.expenses -= amount;
            } else {
                s.lines[a.line] += amount;
            }
        }
    }
    for (int c : v.columns) {
        if (v.source != 2)
            s.openingCurrent += f.openingGeneral[static_cast<std::size_t>(c)];
        if (v.source != 1)
            s.openingCurrent += f.openingDesignated[static_cast<std::size_t>(c)];
    }
    return s;
}

std::int64_t sumOf(const Sums& s, LineList list) {
    std::int64_t t = 0;
    for (const auto& l : list) {
        auto it = s.lines.find(l.line);
        if (it != s.lines.end())
            t += l.debit ? -it->second : it->second;
    }
    return t;
}

std::int64_t lineValue(const Sums& s, int line, bool debit) {
    auto it = s.lines.find(line);
    std::int64_t v = it == s.lines.end() ? 0 : it->second;
    return debit ? -v : v;
}

} // namespace

std::vector<ActivityRow> activityRows(const ActivityFigures& f, const std::vector<ValueColumn>& values,
                                      bool withSourceTransfer, bool accountDetail) {
    std::vector<Sums> s;
    for (const auto& v : values)
        s.push_back(sums(f, v));
    // The previous year's opening is this year's less last year's change; found below.
    std::vector<ActivityRow> rows;
    auto heading = [&](const std::string& name) {
        ActivityRow r;
        r.name = name;
        r.heading = true;
        rows.push_back(r);
    };
    auto make = [&](const std::string& name, int line, bool total, auto value) {
        ActivityRow r;
        r.name = name;
        r.line = line;
        r.total = total;
        for (std::size_t i = 0; i < s.size(); ++i)
            r.values.push_back(value(s[i]));
        return r;
    };
    auto nonZero = [](const ActivityRow& r) {
        return std::any_of(r.values.begin(), r.values.end(), [](std::int64_t v) { return v != 0; });
    };
    // The accounts beneath a line (detail): those with figures; none when the line is one account
    // of its own name.
    auto accountRows = [&](const std::string& lineName, const std::string& indent, auto value) {
        std::vector<ActivityRow> detail;
        for (const auto& a : f.accounts) {
            ActivityRow r;
            r.code = a.code;
            r.name = indent + plainAccountName(a.name);
            r.line = a.line;
            for (const auto& x : s)
                r.values.push_back(value(x, a));
            if (nonZero(r))
                detail.push_back(std::move(r));
        }
        if (detail.size() == 1 && plainAccountName(detail[0].name) == plainAccountName(lineName))
            return;
        rows.insert(rows.end(), detail.begin(), detail.end());
    };
    auto lineRows = [&](const auto& list, const char* indent) {
        for (const auto& l : list) {
            auto r = make(std::string(indent) + l.name, l.line, false,
                          [&](const Sums& x) { return lineValue(x, l.line, l.debit); });
            if (!nonZero(r))
                continue;
            rows.push_back(r);
            if (accountDetail)
                accountRows(l.name, std::string(indent) + "　", [&](const Sums& x, const ActivityAccount& a) {
                    if (a.line != l.line)
                        return std::int64_t(0);
                    auto it = x.accounts.find(a.code);
                    std::int64_t v = it == x.accounts.end() ? 0 : it->second;
                    return l.debit ? -v : v;
                });
        }
    };
    // The expenses of one activity key by nature, beneath its line.
    auto expenseDetail = [&](const std::string& key, const std::string& indent) {
        if (!accountDetail)
            return;
        accountRows("", indent, [&](const Sums& x, const ActivityAccount& a) {
            auto it = x.expenseByKeyAccount.find({key, a.code});
            return it == x.expenseByKeyAccount.end() ? std::int64_t(0) : it->second;
        });
    };

    heading("Ⅰ　経常活動区分");
    heading("　１．経常収益");
    lineRows(masters::ordinaryRevenueLines(), "　　");
    rows.push_back(make("　　経常収益計", 0, true, [](const Sums& x) { return sumOf(x, masters::ordinaryRevenueLines()); }));

    heading("　２．経常費用");
    // The classes of the columns, 公 first, then 収, 管理費, unset and the elimination.
    std::set<masters::Activity> classes;
    bool unset = false, elimination = false;
    std::map<std::string, std::string> unitNames;
    std::set<std::pair<std::string, std::string>> named;
    for (const auto& c : f.columns) {
        if (c.elimination) {
            elimination = true;
            continue;
        }
        if (!c.activity) {
            unset = true;
            continue;
        }
        classes.insert(*c.activity);
        // Several columns of one unit (figures of several budgets) name it once.
        auto& names = unitNames[activityKey(c)];
        if (named.insert({activityKey(c), c.name}).second)
            names += (names.empty() ? "" : "・") + c.name;
    }
    auto keyValue = [](const Sums& x, const std::string& key) {
        auto it = x.expenseByKey.find(key);
        return it == x.expenseByKey.end() ? std::int64_t(0) : it->second;
    };
    for (char kind : {'K', 'S'}) {
        std::vector<masters::Activity> group;
        for (const auto& a : classes)
            if (a.kind == kind)
                group.push_back(a);
        if (group.empty())
            continue;
        rows.push_back(make(kind == 'K' ? "　　公益目的事業費" : "　　収益事業等費用", 0, true, [&](const Sums& x) {
            std::int64_t t = 0;
            for (const auto& a : group)
                t += keyValue(x, a.text());
            return t;
        }));
        for (const auto& a : group) {
            std::string key = a.text();
            rows.push_back(make("　　　" + key + "　" + unitNames[key], kLineOrdinaryExpense, false,
                                [&](const Sums& x) { return keyValue(x, key); }));
            expenseDetail(key, "　　　　");
        }
    }
    if (classes.count(masters::Activity{'H', 0}) || f.columns.empty()) {
        rows.push_back(make("　　管理費", kLineOrdinaryExpense, false,
                            [&](const Sums& x) { return keyValue(x, "管理費"); }));
        expenseDetail("管理費", "　　　");
    }
    if (unset) {
        rows.push_back(make("　　事業区分未設定の費用", kLineOrdinaryExpense, false,
                            [&](const Sums& x) { return keyValue(x, "未設定"); }));
        expenseDetail("未設定", "　　　");
    }
    if (elimination) {
        auto r = make("　　内部取引消去", kLineOrdinaryExpense, false,
                      [&](const Sums& x) { return keyValue(x, "内部取引消去"); });
        if (nonZero(r)) {
            rows.push_back(r);
            expenseDetail("内部取引消去", "　　　");
        }
    }
    rows.push_back(make("　　経常費用計", 0, true, [](const Sums& x) { return x.expenses; }));
    auto ordinaryBefore = [](const Sums& x) { return sumOf(x, masters::ordinaryRevenueLines()) - x.expenses; };
    rows.push_back(make("　　評価損益等調整前当期経常増減額", 0, true, ordinaryBefore));
    lineRows(masters::valuationLines(), "　　");
    rows.push_back(make("　　評価損益等計", 0, true, [](const Sums& x) { return sumOf(x, masters::valuationLines()); }));
    auto ordinary = [&](const Sums& x) { return ordinaryBefore(x) + sumOf(x, masters::valuationLines()); };
    rows.push_back(make("　　当期経常増減額", 0, true, ordinary));

    heading("Ⅱ　その他活動区分");
    heading("　１．その他収益");
    lineRows(masters::otherRevenueLines(), "　　");
    rows.push_back(make("　　その他収益計", 0, true, [](const Sums& x) { return sumOf(x, masters::otherRevenueLines()); }));
    heading("　２．その他費用");
    lineRows(masters::otherExpenseLines(), "　　");
    rows.push_back(make("　　その他費用計", 0, true, [](const Sums& x) { return sumOf(x, masters::otherExpenseLines()); }));
    auto other = [](const Sums& x) { return sumOf(x, masters::otherRevenueLines()) - sumOf(x, masters::otherExpenseLines()); };
    rows.push_back(make("　　当期その他活動増減額", 0, true, other));
    {
        auto r = make("　　他会計振替額", kLineTransfer, false,
                      [](const Sums& x) { return lineValue(x, kLineTransfer, false); });
        if (std::any_of(r.values.begin(), r.values.end(), [](std::int64_t v) { return v != 0; }))
            rows.push_back(r);
    }
    auto beforeTax = [&](const Sums& x) { return ordinary(x) + other(x) + lineValue(x, kLineTransfer, false); };
    rows.push_back(make("　　税引前当期純資産増減額", 0, true, beforeTax));
    {
        auto r = make("　　法人税、住民税及び事業税", kLineTax, false,
                      [](const Sums& x) { return lineValue(x, kLineTax, true); });
        if (std::any_of(r.values.begin(), r.values.end(), [](std::int64_t v) { return v != 0; }))
            rows.push_back(r);
    }
    {
        // On the face 一般 and 指定 are one: the transfer between them shows only when it does not net out.
        auto r = make("　　指定純資産から一般純資産への振替額", kLineSourceTransfer, false,
                      [](const Sums& x) { return lineValue(x, kLineSourceTransfer, false); });
        if (withSourceTransfer ||
            std::any_of(r.values.begin(), r.values.end(), [](std::int64_t v) { return v != 0; }))
            rows.push_back(r);
    }
    auto change = [&](const Sums& x) {
        return beforeTax(x) - lineValue(x, kLineTax, true) + lineValue(x, kLineSourceTransfer, false);
    };
    rows.push_back(make("　　当期純資産増減額", 0, true, change));

    // Opening: this year's from the engine; a previous-year column's is this year's opening less
    // last year's change (the same columns and source).
    std::vector<std::int64_t> opening(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        opening[i] = s[i].openingCurrent;
        if (values[i].previous) {
            ValueColumn current = values[i];
            current.previous = false;
            opening[i] = sums(f, current).openingCurrent - change(s[i]);
        }
    }
    ActivityRow open;
    open.name = "　　純資産期首残高";
    open.total = true;
    open.values = opening;
    rows.push_back(open);
    ActivityRow close;
    close.name = "　　純資産期末残高";
    close.total = true;
    for (std::size_t i = 0; i < values.size(); ++i)
        close.values.push_back(opening[i] + change(s[i]));
    rows.push_back(close);
    return rows;
}

reports::Heading statementHeading(Store& store, const core::Session& session, const std::string& title) {
    reports::Heading h;
    h.title = title;
    h.amountUnit = masters::standardHeadingText(masters::accountingStandard(store)) + "（単位　　円）";
    if (auto w = store.queryOne("SELECT * FROM " + q(Db::WWW, "head") + " LIMIT 1")) {
        auto date = [&](const char* f) {
            return w->isNull(f) ? util::Date{} : util::Date::fromInt(static_cast<int>(w->getInt(f)));
        };
        auto dates = util::headerDateTexts(session.yearDisplayMode, 0, date("会計期首"), date("自期日"), date("至期日"));
        h.periodFrom = dates.from;
        h.periodTo = dates.to;
        h.corporation = w->getText("法人名");
        h.unitName = w->getText("施設名");
    }
    h.corporationLabel = session.corporationLabel;
    h.unitLabel = session.unitLabel;
    return h;
}

namespace {

Cell amount(std::int64_t v) {
    Cell c;
    c.text = util::formatAmount(util::Money(v), util::NegativeStyle::Triangle);
    c.value = v;
    return c;
}

std::vector<int> allColumns(const ActivityFigures& f) {
    std::vector<int> all;
    for (std::size_t i = 0; i < f.columns.size(); ++i)
        all.push_back(static_cast<int>(i));
    return all;
}

reports::Report tableReport(Store& store, const core::Session& session, const std::string& title,
                            const std::string& job, const std::vector<ActivityRow>& rows,
                            const std::vector<std::string>& captions, double nameWidth = 40) {
    reports::Report r;
    r.jobTitle = job;
    r.heading = statementHeading(store, session, title);
    r.columns.push_back(Column{"科　　　目", nameWidth, Align::Left, false});
    for (const auto& c : captions)
        r.columns.push_back(Column{c, 16, Align::Right, true});
    if (captions.size() > 4)
        r.orientation = reports::Orientation::Landscape;
    for (const auto& a : rows) {
        reports::Row row;
        row.code = a.code;
        row.cells.push_back(Cell{a.name, {}, {}, 0});
        if (!a.heading)
            for (auto v : a.values)
                row.cells.push_back(amount(v));
        else
            row.cells.resize(captions.size() + 1);
        row.bold = a.total || a.heading;
        row.heading = a.heading;
        r.rows.push_back(std::move(row));
    }
    if (!r.rows.empty())
        r.rows.back().ruleBelow = true;
    return r;
}

} // namespace

reports::Report activityStatementReport(Store& store, const core::Session& session, const ActivityFigures& f) {
    auto all = allColumns(f);
    std::vector<ValueColumn> values{{"当年度", all, 0, false}, {"前年度", all, 0, true}};
    auto rows = activityRows(f, values, false);
    for (auto& r : rows)
        if (!r.heading)
            r.values.push_back(r.values[0] - r.values[1]);
    return tableReport(store, session, "活　動　計　算　書", "決算書（活動計算書）", rows,
                       {"当　年　度", "前　年　度", "増　　　減"});
}

reports::Report netAssetSourcesReport(Store& store, const core::Session& session, const ActivityFigures& f) {
    auto all = allColumns(f);
    std::vector<ValueColumn> values{{"一般純資産", all, 1, false}, {"指定純資産", all, 2, false}, {"合計", all, 0, false}};
    return tableReport(store, session, "財源区分別内訳", "注記（財源区分別内訳）", activityRows(f, values, true),
                       {"一般純資産", "指定純資産", "合　　　計"});
}

reports::Report activityBreakdownReport(Store& store, const core::Session& session, const ActivityFigures& f) {
    std::vector<ValueColumn> values;
    std::vector<std::string> captions;
    for (std::size_t i = 0; i < f.columns.size(); ++i) {
        const auto& c = f.columns[i];
        bool any = false;
        for (const auto& a : f.accounts)
            any = any || a.current[i] != 0;
        if (c.elimination && !any)
            continue;
        std::string caption = c.elimination ? "内部取引消去"
                                            : (c.activity ? c.activity->text() + " " : std::string()) + c.name;
        values.push_back({caption, {static_cast<int>(i)}, 0, false});
        captions.push_back(caption);
    }
    if (f.columns.size() > 1) {
        values.push_back({"合計", allColumns(f), 0, false});
        captions.push_back("合　　　計");
    }
    auto r = tableReport(store, session, "会計区分及び事業区分別内訳", "注記（会計区分及び事業区分別内訳）",
                         activityRows(f, values, true), captions, 34);
    r.fixedColumns = 1;
    r.columnsPerPage = 6;
    return r;
}

reports::Report expensesByNatureReport(Store& store, const core::Session& session, const ActivityFigures& f) {
    // The columns: every activity key of the statement's columns, in the face's order, then the total.
    std::vector<std::string> keys;
    std::set<masters::Activity> classes;
    bool unset = false, elimination = false;
    for (const auto& c : f.columns) {
        if (c.elimination)
            elimination = true;
        else if (!c.activity)
            unset = true;
        else
            classes.insert(*c.activity);
    }
    for (const auto& a : classes)
        if (a.kind != 'H')
            keys.push_back(a.text());
    if (classes.count(masters::Activity{'H', 0}))
        keys.push_back("管理費");
    if (unset)
        keys.push_back("未設定");
    std::vector<std::string> captions;
    for (const auto& k : keys)
        captions.push_back(k == "管理費" ? "管　理　費" : k == "未設定" ? "事業区分未設定" : k + "事業費");
    // Internal transactions eliminated on expense accounts make a column of their own.
    std::vector<std::int64_t> eliminated(f.accounts.size(), 0);
    bool anyEliminated = false;
    if (elimination)
        for (std::size_t a = 0; a < f.accounts.size(); ++a)
            for (std::size_t c = 0; c < f.columns.size(); ++c)
                if (f.columns[c].elimination && f.accounts[a].line == kLineOrdinaryExpense) {
                    eliminated[a] -= f.accounts[a].current[c];
                    anyEliminated = anyEliminated || eliminated[a] != 0;
                }
    if (anyEliminated) {
        keys.push_back("内部取引消去");
        captions.push_back("内部取引消去");
    }
    captions.push_back("合　　　計");

    std::vector<ActivityRow> rows;
    std::vector<std::int64_t> totals(keys.size() + 1, 0);
    for (const auto& a : f.accounts) {
        if (a.line != kLineOrdinaryExpense)
            continue;
        ActivityRow row;
        row.code = a.code;
        row.name = "　" + plainAccountName(a.name);
        row.values.assign(keys.size() + 1, 0);
        for (std::size_t c = 0; c < f.columns.size(); ++c) {
            auto key = activityKey(f.columns[c]);
            auto it = std::find(keys.begin(), keys.end(), key);
            if (it == keys.end())
                continue;
            auto v = -a.current[c];
            row.values[static_cast<std::size_t>(it - keys.begin())] += v;
            row.values.back() += v;
        }
        if (std::all_of(row.values.begin(), row.values.end(), [](std::int64_t v) { return v == 0; }))
            continue;
        for (std::size_t i = 0; i < row.values.size(); ++i)
            totals[i] += row.values[i];
        rows.push_back(row);
    }
    ActivityRow total;
    total.name = "経常費用計";
    total.total = true;
    total.values = totals;
    rows.push_back(total);
    auto r = tableReport(store, session, "事業費・管理費の形態別区分", "注記（事業費・管理費の形態別区分）", rows,
                         captions, 30);
    r.fixedColumns = 1;
    r.columnsPerPage = 6;
    return r;
}

} // namespace koeki::statements
