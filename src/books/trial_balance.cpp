#include "books/trial_balance.h"

#include "util/era.h"
#include "util/errors.h"
#include "util/money.h"
#include "util/text.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace koeki::books {

using reports::Align;
using reports::Cell;
using reports::Column;
using store::Db;
using store::Record;
using store::Store;
using store::Value;
using util::Money;

namespace {

// A row of the work tables with the figures the trial balance shows.
struct Figures {
    std::string code, name;
    int level = 0;
    std::optional<int> rawLevel;
    int nature = -1, smallMark = 0, hasSub = 0, role = 0, link = 0;
    std::map<std::string, std::optional<std::int64_t>> amounts;
    std::optional<double> ratio, previousRatio;

    std::int64_t get(const char* f) const {
        auto it = amounts.find(f);
        return it == amounts.end() ? 0 : it->second.value_or(0);
    }
};

const char* kAmountFields[] = {"予算", "前残高", "借方", "貸方", "残高合計", "差異", "前年実績", "差異２"};

std::vector<Figures> readFigures(Store& store, TrialBalanceView view) {
    bool funds = view == TrialBalanceView::Funds;
    std::string cols = "code, \"科目名\", FlgA, FlgC, FlgD, FlgE, FlgG, FlgH, \"比\"";
    for (const char* f : kAmountFields)
        if (!funds || (std::string(f) != "前年実績" && std::string(f) != "差異２"))
            cols += ", " + Store::quoteIdent(f);
    if (!funds)
        cols += ", \"実績比\"";
    std::string sql = "SELECT " + cols + " FROM " + Store::qualified(Db::WWW, funds ? "kamoku2" : "kamoku");
    if (view == TrialBalanceView::BalanceSheet)
        sql += " WHERE FlgB=1 ORDER BY FlgC, code";
    else if (funds)
        sql += " WHERE FlgB=2 ORDER BY SNo";
    else
        sql += " WHERE FlgB=2 ORDER BY code";
    std::vector<Figures> out;
    auto opt = [](const Record& r, const char* f) { return r.isNull(f) ? 0 : static_cast<int>(r.getInt(f)); };
    for (const auto& r : store.query(sql)) {
        Figures f;
        f.code = r.getText("code");
        f.name = r.getText("科目名");
        if (!r.isNull("FlgA"))
            f.rawLevel = static_cast<int>(r.getInt("FlgA"));
        f.level = f.rawLevel.value_or(0);
        f.nature = r.isNull("FlgC") ? -1 : static_cast<int>(r.getInt("FlgC"));
        f.hasSub = opt(r, "FlgD");
        f.smallMark = opt(r, "FlgE");
        f.role = opt(r, "FlgG");
        f.link = opt(r, "FlgH");
        for (const char* a : kAmountFields)
            if (r.has(a))
                f.amounts[a] = r.isNull(a) ? std::nullopt : std::optional<std::int64_t>(r.getInt(a));
        if (!r.isNull("比"))
            f.ratio = r.getReal("比");
        if (r.has("実績比") && !r.isNull("実績比"))
            f.previousRatio = r.getReal("実績比");
        out.push_back(std::move(f));
    }
    return out;
}

std::string amountText(std::optional<std::int64_t> v, bool zeroBlank) {
    if (!v || (zeroBlank && *v == 0))
        return "";
    return util::formatAmount(Money(*v), util::NegativeStyle::Minus);
}

std::string ratioText(std::optional<double> r, int decimals) {
    if (!r)
        return "";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, *r);
    return buf;
}

std::optional<std::int64_t> amountOf(const Figures& f, const char* field) {
    auto it = f.amounts.find(field);
    return it == f.amounts.end() ? std::nullopt : it->second;
}

} // namespace

std::vector<std::string> trialBalanceColumns(TrialBalanceView view) {
    switch (view) {
    case TrialBalanceView::BalanceSheet:
        return {"code", "科目名", "前 残 高", "借    方", "貸    方", "当 残 高"};
    case TrialBalanceView::NetAssetsPrevious:
        return {"code", "科目名", "前 残 高", "借    方", "貸    方", "当 残 高", "前年実績", "前年差異", "比(%)"};
    case TrialBalanceView::Funds:
        return {"code", "科目名", "予    算", "前 残 高", "借    方", "貸    方", "当 残 高", "差    異", "比（%）"};
    case TrialBalanceView::NetAssetsBudget:
        return {"code", "科目名", "予　算", "前 残 高", "借    方", "貸    方", "当 残 高", "予算差異", "比(%)"};
    }
    return {};
}

std::vector<TrialBalanceRow> trialBalanceRows(Store& store, TrialBalanceView view, bool hideZero) {
    std::vector<TrialBalanceRow> rows;
    for (const auto& f : readFigures(store, view)) {
        if (hideZero) {
            const char* other = view == TrialBalanceView::BalanceSheet        ? "前残高"
                                : view == TrialBalanceView::NetAssetsPrevious ? "前年実績"
                                                                              : "予算";
            if (f.get("残高合計") == 0 && f.get(other) == 0)
                continue;
        }
        TrialBalanceRow row;
        row.code = f.code;
        row.level = f.level;
        row.red = f.hasSub == 1;
        row.hasSubAccounts = f.hasSub == 1;
        auto a = [&](const char* field) { return amountText(amountOf(f, field), true); };
        switch (view) {
        case TrialBalanceView::BalanceSheet:
            row.cells = {f.code, f.name, a("前残高"), a("借方"), a("貸方"), a("残高合計")};
            break;
        case TrialBalanceView::NetAssetsPrevious:
            row.cells = {f.code,        f.name,      a("前残高"),
                         a("借方"),     a("貸方"),   a("残高合計"),
                         a("前年実績"), a("差異２"), ratioText(f.previousRatio, 1)};
            break;
        case TrialBalanceView::Funds:
        case TrialBalanceView::NetAssetsBudget:
            row.cells = {f.code,    f.name,        a("予算"), a("前残高"),          a("借方"),
                         a("貸方"), a("残高合計"), a("差異"), ratioText(f.ratio, 1)};
            break;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::pair<CheckFigure, CheckFigure> trialBalanceChecks(Store& store, TrialBalanceView view) {
    std::string k = Store::qualified(Db::WWW, "kamoku");
    auto one = [&](const std::string& sql) {
        auto r = store.queryOne(sql);
        return r ? store::asInt(r->at(0)) : 0;
    };
    switch (view) {
    case TrialBalanceView::BalanceSheet:
        return {{"借方合計", one("SELECT sum(\"残高合計\") FROM " + k + " WHERE FlgB=1 AND FlgA=0 AND FlgC=0")},
                {"貸方合計", one("SELECT sum(\"残高合計\") FROM " + k + " WHERE FlgB=1 AND FlgA=0 AND FlgC=1")}};
    case TrialBalanceView::NetAssetsPrevious:
    case TrialBalanceView::NetAssetsBudget:
        return {{"正味財産合計（B/S）",
                 one("SELECT \"残高合計\" FROM " + k + " WHERE FlgG=140 ORDER BY code DESC LIMIT 1")},
                {"正味財産合計（P/L）",
                 one("SELECT \"残高合計\" FROM " + k + " WHERE FlgG=141 ORDER BY code DESC LIMIT 1")}};
    case TrialBalanceView::Funds:
        return {{"流動資産－流動負債（B/S）",
                 one("SELECT sum(CASE WHEN FlgC=0 THEN \"残高合計\" WHEN FlgC=1 THEN -\"残高合計\" ELSE 0 END) FROM " +
                     k + " WHERE FlgG=1")},
                {"次期繰越収支差額（C/F）", one("SELECT \"残高合計\" FROM " + Store::qualified(Db::WWW, "kamoku2") +
                                                " WHERE FlgB=2 AND FlgC=0 AND code='#0020' LIMIT 1")}};
    }
    return {};
}

TrialBalancePrintOptions loadTrialBalanceOptions(Store& store) {
    TrialBalancePrintOptions o;
    auto r = store.queryOne("SELECT * FROM " + Store::qualified(Db::HM, "Regist") + " WHERE ID=202");
    if (!r)
        return o;
    o.printZeroAccounts = r->getInt("P1") == 0;
    o.printSmallAccounts = r->getInt("P2") == 0;
    o.printZeroMajorAccounts = r->getInt("P4") == 0;
    o.shading = static_cast<int>(r->getInt("P8"));
    if (!r->isNull("S1"))
        o.rowHeight = r->getText("S1");
    if (!r->isNull("S2"))
        o.nameFont = r->getText("S2");
    if (!r->isNull("S5"))
        o.amountFont = r->getText("S5");
    return o;
}

void saveTrialBalanceOptions(Store& store, const TrialBalancePrintOptions& o) {
    store::Transaction tx(store);
    std::string regist = Store::qualified(Db::HM, "Regist");
    if (!store.queryOne("SELECT 1 FROM " + regist + " WHERE ID=202"))
        store.exec("INSERT INTO " + regist + " (ID) VALUES (202)");
    store.exec("UPDATE " + regist + " SET P1=?, P2=?, P4=?, P8=?, S1=?, S2=?, S5=? WHERE ID=202",
               {std::int64_t(o.printZeroAccounts ? 0 : 1), std::int64_t(o.printSmallAccounts ? 0 : 1),
                std::int64_t(o.printZeroMajorAccounts ? 0 : 1), std::int64_t(o.shading), o.rowHeight, o.nameFont,
                o.amountFont});
    tx.commit();
}

namespace {

int wholeNumber(const std::string& text, const char* what) {
    std::string t = util::toHalfWidthDigits(util::trimBlanks(text));
    if (!util::isDigits(t) || t.size() > 2)
        throw Refusal(std::string(what) + "は整数で入力してください。");
    return std::stoi(t);
}

reports::Heading headingFor(Store& store, const core::Session& session, const std::string& title) {
    reports::Heading h;
    h.title = title;
    auto w = store.queryOne("SELECT * FROM " + Store::qualified(Db::WWW, "head") + " LIMIT 1");
    if (w) {
        auto dates = util::headerDateTexts(session.yearDisplayMode, 0,
                                           util::Date::fromInt(static_cast<int>(w->getInt("会計期首"))),
                                           util::Date::fromInt(static_cast<int>(w->getInt("自期日"))),
                                           util::Date::fromInt(static_cast<int>(w->getInt("至期日"))));
        h.periodFrom = dates.from;
        h.periodTo = dates.to;
        h.corporation = w->getText("法人名");
        h.unitName = w->getText("施設名");
        const char* seals[] = {"職印１", "職印２", "職印３", "職印４", "職印５"};
        for (int i = 0; i < 5; ++i)
            h.seals[i] = w->getText(seals[i]);
    }
    h.corporationLabel = session.corporationLabel;
    h.unitLabel = session.unitLabel;
    return h;
}

Cell amountCell(std::optional<std::int64_t> v, bool zeroBlank = false) {
    Cell c;
    std::int64_t x = v.value_or(0);
    if (!(zeroBlank && x == 0))
        c.text = util::formatAmount(Money(x), util::NegativeStyle::Minus);
    c.value = x;
    return c;
}

Cell rateCell(std::optional<double> r) {
    Cell c;
    if (r) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f%%", std::trunc(*r));
        c.text = buf;
        c.rate = *r;
    }
    return c;
}

struct SubAccountLine {
    std::string name;
    std::optional<std::int64_t> balance;
};

} // namespace

reports::Report trialBalanceReport(Store& store, const core::Session& session, TrialBalanceView statement,
                                   bool withSubAccounts, const TrialBalancePrintOptions& o) {
    bool balanceSheet = statement == TrialBalanceView::BalanceSheet;
    bool netAssets = statement == TrialBalanceView::NetAssetsPrevious || statement == TrialBalanceView::NetAssetsBudget;
    if (withSubAccounts && statement != TrialBalanceView::BalanceSheet &&
        statement != TrialBalanceView::NetAssetsPrevious)
        withSubAccounts = false;

    reports::Report r;
    r.rowHeight = wholeNumber(o.rowHeight, "行間隔");
    r.nameFont = wholeNumber(o.nameFont, "科目名のフォントサイズ");
    r.amountFont = wholeNumber(o.amountFont, "金額のフォントサイズ") - (withSubAccounts ? 1 : 0);

    std::string title = balanceSheet ? " 試算表（貸借対照表）"
                        : netAssets  ? " 試算表（正味財産増減計算書）"
                                     : " 試算表（収支計算書）";
    if (session.adjustmentChoice == 1)
        title += " 【整理伝票を除く】";
    if (session.adjustmentChoice == 2)
        title += " 【整理伝票のみ】";
    r.heading = headingFor(store, session, title);
    r.jobTitle = title.substr(1);

    auto col = [](const char* caption, double width, bool amount) {
        return Column{caption, width, amount ? Align::Right : Align::Left, amount};
    };
    switch (statement) {
    case TrialBalanceView::BalanceSheet:
        r.columns = {col("科　　目", 34, false), col("前　残　高", 16, true), col("借　　方", 16, true),
                     col("貸　　方", 16, true),  col("当　残　高", 16, true), col("増　　減", 16, true)};
        break;
    case TrialBalanceView::NetAssetsPrevious:
        r.columns = {col("科　　目", 30, false), col("前 残 高", 14, true),  col("借    方", 14, true),
                     col("貸    方", 14, true),  col("当残高(A)", 14, true), col("前年実績(B)", 14, true),
                     col("増減(A-B)", 14, true)};
        if (!withSubAccounts)
            r.columns.push_back({"率", 7, Align::Right, false});
        break;
    case TrialBalanceView::Funds:
        r.columns = {col("科　　目", 30, false), col("予　算(A)", 14, true),    col("前 残 高", 14, true),
                     col("借    方", 14, true),  col("貸    方", 14, true),     col("当残高(B)", 14, true),
                     col("差異(A-B)", 14, true), {"率", 7, Align::Right, false}};
        break;
    case TrialBalanceView::NetAssetsBudget:
        r.columns = {col("科　　目", 30, false), col("予  算(A)", 14, true),    col("前 残 高", 14, true),
                     col("借    方", 14, true),  col("貸    方", 14, true),     col("当残高(B)", 14, true),
                     col("増減(A-B)", 14, true), {"率", 7, Align::Right, false}};
        break;
    }
    if (withSubAccounts) {
        r.columns.push_back(col("補助科目", 22, false));
        r.columns.push_back(col("補助科目残高", 14, true));
    }

    std::map<std::string, std::vector<SubAccountLine>> subs;
    if (withSubAccounts)
        for (const auto& s : store.query("SELECT kamoku_CD, \"補助科目名\", \"残高合計\" FROM " +
                                         Store::qualified(Db::WWW, "hojokamoku") + " ORDER BY kamoku_CD, hojo_CD"))
            subs[s.getText("kamoku_CD")].push_back(
                {s.getText("補助科目名"),
                 s.isNull("残高合計") ? std::nullopt : std::optional<std::int64_t>(s.getInt("残高合計"))});

    int limit = o.printZeroMajorAccounts ? 3 : 4;
    int previousNature = -2;
    for (const auto& f : readFigures(store, statement)) {
        if (!o.printSmallAccounts && f.smallMark == 1)
            continue;
        if (!balanceSheet && f.link == 999)
            continue;
        if (!o.printZeroAccounts && f.level != 9) {
            bool allZero = f.get("前残高") == 0 && f.get("借方") == 0 && f.get("貸方") == 0 && f.get("残高合計") == 0 &&
                           (balanceSheet || f.get("予算") == 0);
            if (allZero && f.level < limit)
                continue;
        }
        // The balance sheet closes each side with a rule.
        if (balanceSheet && previousNature != -2 && f.nature != previousNature && !r.rows.empty())
            r.rows.back().ruleBelow = true;
        previousNature = f.nature;

        reports::Row row;
        bool heading = f.level == 9 || !f.rawLevel;
        if (!heading && f.level == 0)
            row.code = f.code;
        std::string name = netAssets ? util::statementName(f.name) : f.name;
        row.cells.push_back({name, std::nullopt, std::nullopt, 0});
        auto a = [&](const char* field, bool zeroBlank = false) {
            return heading ? Cell{} : amountCell(amountOf(f, field), zeroBlank);
        };
        switch (statement) {
        case TrialBalanceView::BalanceSheet:
            for (const char* fld : {"前残高", "借方", "貸方", "残高合計", "差異"})
                row.cells.push_back(a(fld));
            break;
        case TrialBalanceView::NetAssetsPrevious:
            for (const char* fld : {"前残高", "借方", "貸方", "残高合計"})
                row.cells.push_back(a(fld));
            row.cells.push_back(a("前年実績", true));
            row.cells.push_back(a("差異２", true));
            if (!withSubAccounts)
                row.cells.push_back(heading ? Cell{} : rateCell(f.previousRatio));
            break;
        default:
            for (const char* fld : {"予算", "前残高", "借方", "貸方", "残高合計", "差異"})
                row.cells.push_back(a(fld));
            row.cells.push_back(heading ? Cell{} : rateCell(f.ratio));
            break;
        }
        row.shaded =
            (o.shading >= 1 && f.level == 3) || (o.shading >= 2 && f.level == 2) || (o.shading >= 3 && f.level == 1);
        row.bold = f.level >= 2 && f.level <= 8;
        row.heading = heading;
        if (!withSubAccounts) {
            r.rows.push_back(std::move(row));
            continue;
        }
        // With sub-accounts: the account's figures once, beside its first sub-account.
        auto it = subs.find(f.code);
        if (it == subs.end() || it->second.empty()) {
            row.cells.push_back({});
            row.cells.push_back({});
            row.ruleAbove = true;
            r.rows.push_back(std::move(row));
            continue;
        }
        bool first = true;
        for (const auto& s : it->second) {
            reports::Row line = first ? row : reports::Row{};
            if (!first)
                line.cells.assign(row.cells.size(), Cell{});
            line.ruleAbove = first;
            line.cells.push_back({s.name, std::nullopt, std::nullopt, 0});
            line.cells.push_back(amountCell(s.balance, true));
            r.rows.push_back(std::move(line));
            first = false;
        }
    }
    if (!balanceSheet && !r.rows.empty())
        r.rows.back().ruleBelow = true;
    if (balanceSheet && !r.rows.empty())
        r.rows.back().ruleBelow = true;
    return r;
}

} // namespace koeki::books
