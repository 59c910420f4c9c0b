#include "budget/budget_statements.h"

#include "budget/budget_report_heading.h"
#include "util/era.h"
#include "util/errors.h"
#include "util/money.h"
#include "util/text.h"

#include <algorithm>
#include <cstdlib>

namespace koeki::budget {

using reports::Align;
using reports::Cell;
using reports::Column;
using store::Db;
using store::Store;
using store::Value;
using util::Money;

namespace {

bool isWholeNumber(const std::string& text) {
    std::string t = util::toHalfWidthDigits(util::trimBlanks(text));
    return !t.empty() && t.size() <= 2 && util::isDigits(t);
}

int wholeNumber(const std::string& text, const char* what) {
    if (!isWholeNumber(text))
        throw Refusal(std::string(what) + "は整数で入力してください。");
    return std::stoi(util::toHalfWidthDigits(util::trimBlanks(text)));
}

// A size field's value as a number, or -1 when it is none.
int numberOr(const std::string& text, int fallback) {
    return isWholeNumber(text) ? std::stoi(util::toHalfWidthDigits(util::trimBlanks(text))) : fallback;
}

std::string regist() {
    return Store::qualified(Db::HM, "Regist");
}

int intField(const store::Record& r, const char* f, int fallback) {
    return r.isNull(f) ? fallback : static_cast<int>(r.getInt(f));
}

std::string textField(const store::Record& r, const char* f, const std::string& fallback) {
    return r.isNull(f) ? fallback : r.getText(f);
}

void saveRegist(Store& store, int id, const std::vector<std::pair<std::string, Value>>& fields) {
    store::Transaction tx(store);
    if (!store.queryOne("SELECT 1 FROM " + regist() + " WHERE ID=?", {std::int64_t(id)}))
        store.exec("INSERT INTO " + regist() + " (ID) VALUES (?)", {std::int64_t(id)});
    std::string sets;
    std::vector<Value> values;
    for (const auto& [name, v] : fields) {
        sets += (sets.empty() ? "" : ", ") + Store::quoteIdent(name) + "=?";
        values.push_back(v);
    }
    values.push_back(std::int64_t(id));
    store.exec("UPDATE " + regist() + " SET " + sets + " WHERE ID=?", values);
    tx.commit();
}

// A row of the statement's source: the unit's account or fund line with its figures.
struct SourceRow {
    std::string code;
    long long order = 0; // code as a number (net assets) or SNo
    std::string name;
    std::optional<int> level, nature, smallMark;
    std::array<Money, kBudgetColumns> v{};
    std::string note, note2;
};

std::vector<SourceRow> sourceRows(Store& store, BudgetTable table, int unit) {
    std::vector<SourceRow> out;
    for (auto& r : loadBudgetRows(store, table, unit)) {
        SourceRow s;
        s.code = r.code;
        s.order = table == BudgetTable::Funds ? r.sno : std::atoll(r.code.c_str());
        s.name = r.name;
        s.level = r.level;
        s.nature = r.nature;
        s.smallMark = r.smallMark;
        for (int c = 0; c < kBudgetColumns; ++c)
            s.v[c] = compute::valueOf(r.row.columns[c]);
        s.note = r.note;
        s.note2 = r.note2;
        out.push_back(std::move(s));
    }
    return out;
}

// The small-account part of the row filter (levels compared as numbers; an empty mark is no small account).
bool passesSmallAccountChoice(const SourceRow& r, int choice) {
    switch (choice) {
    case 1:
        return r.smallMark.value_or(0) != 1;
    case 2:
        return r.level && *r.level >= 2;
    case 3:
        return r.level && *r.level >= 3;
    default:
        return true;
    }
}

// The zero part: with "しない" a row needs a figure, or a level of at least `levelLimit`.
bool passesZeroChoice(const SourceRow& r, int zeroAccounts, int levelLimit, std::initializer_list<Money> figures) {
    if (zeroAccounts == 0)
        return true;
    for (Money m : figures)
        if (!m.isZero())
            return true;
    return r.level && *r.level >= levelLimit;
}

Cell amount(Money m, bool heading, int zeroDisplay, util::NegativeStyle style) {
    Cell c;
    if (heading)
        return c;
    c.value = m.yen();
    if (!(m.isZero() && zeroDisplay == 1))
        c.text = util::formatAmount(m, style);
    return c;
}

Column textColumn(const char* caption, double width) {
    return {caption, width, Align::Left, false};
}
Column amountColumn(const char* caption, double width) {
    return {caption, width, Align::Right, true};
}

// Rows close their FlgC group with a rule; level-3 rows are shaded unless switched off.
void finishRows(reports::Report& r, const std::vector<std::optional<int>>& natures) {
    for (std::size_t i = 0; i < r.rows.size(); ++i)
        if (i + 1 == r.rows.size() || natures[i + 1] != natures[i])
            r.rows[i].ruleBelow = true;
}

double pointsOfMm(int mm) {
    return mm * 72.0 / 25.4;
}

util::Date headDate(Store& store, const char* field) {
    for (Db db : {Db::WWW, Db::AAA}) {
        if (!store.isAttached(db))
            continue;
        auto r =
            store.queryOne("SELECT " + Store::quoteIdent(field) + " FROM " + Store::qualified(db, "head") + " LIMIT 1");
        if (r && !store::isNull(r->at(0)) && store::asInt(r->at(0)) != 0)
            return util::Date::fromInt(static_cast<int>(store::asInt(r->at(0))));
    }
    return {};
}

std::string adjustmentSuffix(const core::Session& session) {
    if (session.adjustmentChoice == 1)
        return " 【整理伝票を除く】";
    if (session.adjustmentChoice == 2)
        return " 【整理伝票のみ】";
    return "";
}

} // namespace

BudgetStatementOptions loadBudgetStatementOptions(Store& store) {
    BudgetStatementOptions o;
    auto r = store.queryOne("SELECT * FROM " + regist() + " WHERE ID=203");
    if (r) {
        o.zeroAccounts = intField(*r, "P1", o.zeroAccounts);
        o.smallAccounts = intField(*r, "P2", o.smallAccounts);
        o.corporation = intField(*r, "P3", o.corporation);
        o.zeroDisplay = intField(*r, "P4", o.zeroDisplay);
        o.pageBreak = intField(*r, "P5", o.pageBreak);
        o.pageNumbers = intField(*r, "P6", o.pageNumbers);
        o.majorAccounts = intField(*r, "P7", o.majorAccounts);
        o.shading = intField(*r, "P8", o.shading);
        o.fiscalYear = intField(*r, "P9", o.fiscalYear);
        o.notes = intField(*r, "P10", o.notes);
        o.draft = intField(*r, "P11", o.draft);
        o.unitName = intField(*r, "P12", o.unitName);
        o.rowHeight = textField(*r, "S1", o.rowHeight);
        o.fontSize = textField(*r, "S2", o.fontSize);
        o.leftMargin = textField(*r, "S3", o.leftMargin);
    }
    if (numberOr(o.rowHeight, 0) > 10)
        o.rowHeight = "5";
    if (isWholeNumber(o.leftMargin) && numberOr(o.leftMargin, 0) < 10)
        o.leftMargin = "20";
    return o;
}

void saveBudgetStatementOptions(Store& store, const BudgetStatementOptions& o) {
    auto i = [](int v) { return Value{std::int64_t(v)}; };
    saveRegist(store, 203,
               {{"P1", i(o.zeroAccounts)},
                {"P2", i(o.smallAccounts)},
                {"P3", i(o.corporation)},
                {"P4", i(o.zeroDisplay)},
                {"P5", i(o.pageBreak)},
                {"P6", i(o.pageNumbers)},
                {"P7", i(o.majorAccounts)},
                {"P8", i(o.shading)},
                {"P9", i(o.fiscalYear)},
                {"P10", i(o.notes)},
                {"P11", i(o.draft)},
                {"P12", i(o.unitName)},
                {"S1", o.rowHeight},
                {"S2", o.fontSize},
                {"S3", o.leftMargin}});
}

SupplementaryOptions loadSupplementaryOptions(Store& store) {
    SupplementaryOptions o;
    auto r = store.queryOne("SELECT * FROM " + regist() + " WHERE ID=204");
    if (r) {
        o.zeroAccounts = intField(*r, "P1", o.zeroAccounts);
        o.smallAccounts = intField(*r, "P2", o.smallAccounts);
        o.zeroDisplay = intField(*r, "P4", o.zeroDisplay);
        o.majorAccounts = intField(*r, "P7", o.majorAccounts);
        o.shading = intField(*r, "P8", o.shading);
        o.printDate = intField(*r, "P9", o.printDate);
        o.notes = intField(*r, "P10", o.notes);
        o.period = intField(*r, "P11", o.period);
        o.unitName = intField(*r, "P12", o.unitName);
        o.rowHeight = textField(*r, "S1", o.rowHeight);
        o.fontSize = textField(*r, "S2", o.fontSize);
        o.leftMargin = textField(*r, "S4", o.leftMargin);
    }
    if (!isWholeNumber(o.rowHeight) || numberOr(o.rowHeight, 0) > 10)
        o.rowHeight = "5";
    if (isWholeNumber(o.leftMargin) && numberOr(o.leftMargin, 0) < 10)
        o.leftMargin = "20";
    return o;
}

void saveSupplementaryOptions(Store& store, const SupplementaryOptions& o) {
    auto i = [](int v) { return Value{std::int64_t(v)}; };
    saveRegist(store, 204,
               {{"P1", i(o.zeroAccounts)},
                {"P2", i(o.smallAccounts)},
                {"P4", i(o.zeroDisplay)},
                {"P7", i(o.majorAccounts)},
                {"P8", i(o.shading)},
                {"P9", i(o.printDate)},
                {"P10", i(o.notes)},
                {"P11", i(o.period)},
                {"P12", i(o.unitName)},
                {"S1", o.rowHeight},
                {"S2", o.fontSize},
                {"S4", o.leftMargin}});
}

reports::Report budgetStatementFrame(Store& store, const core::Session& session, int unit, std::string title,
                                     bool nextYear, const BudgetStatementOptions& o, std::optional<util::Date> endDate) {
    reports::Report r;
    int rowMm = wholeNumber(o.rowHeight, "行間隔");
    int font = wholeNumber(o.fontSize, "フォントサイズ");
    r.rowHeight = pointsOfMm(rowMm);
    r.nameFont = font;
    r.amountFont = font;
    r.pageNumbers = o.pageNumbers == 0;
    if (nextYear && o.draft == 0)
        title += "(案)";
    util::Date start = headDate(store, "会計期首");
    if (start.isNull())
        start = session.fiscalStart;
    if (nextYear)
        start = start.sameDayNextYear();
    util::Date end = endDate && endDate->isValid() ? *endDate : start.fiscalYearEnd();
    r.heading = budgetReportHeading(store, session, unit, title);
    r.heading.periodFrom = util::periodDateText(session.yearDisplayMode, 1, start);
    r.heading.periodTo = util::periodDateText(session.yearDisplayMode, 2, end);
    if (o.fiscalYear == 0) // "2016 年度" ahead of the period (the heading has no top-left corner)
        r.heading.periodFrom = util::headerDateTexts(session.yearDisplayMode, 0, start, start, end).fiscalStart + "　" +
                               r.heading.periodFrom;
    if (o.corporation == 1)
        r.heading.corporation.clear();
    if (o.unitName == 1)
        r.heading.unitName.clear();
    r.jobTitle = title;
    return r;
}

reports::Report budgetStatement(Store& store, const core::Session& session, int unit, StatementKind kind,
                                StatementLayout layout, const BudgetStatementOptions& o,
                                std::optional<util::Date> endDate) {
    bool netAssets = kind == StatementKind::NetAssets || kind == StatementKind::NextNetAssets;
    bool nextYear = kind == StatementKind::NextNetAssets || kind == StatementKind::NextFunds;
    if (nextYear)
        layout = StatementLayout::A; // Ｂ exists for the current year only
    std::string title = netAssets ? "収支予算書（正味財産増減）" : "収支予算書";
    auto r = budgetStatementFrame(store, session, unit, title + adjustmentSuffix(session), nextYear, o, endDate);

    bool withNotes = layout == StatementLayout::A && o.notes == 0;
    const char* change = netAssets ? "増  減" : "増   減";
    if (layout == StatementLayout::A) {
        r.orientation = reports::Orientation::Portrait;
        if (withNotes)
            r.columns = {textColumn("科　　　　　目", 60), amountColumn("本年度予算額", 25),
                         amountColumn("前年度予算額", 25), amountColumn(change, 25), textColumn("備　　　考", 45)};
        else
            r.columns = {textColumn("科　　　　　目", 65), amountColumn("本年度予算額", 35),
                         amountColumn("前年度予算額", 35), amountColumn(change, 35)};
    } else {
        r.orientation = reports::Orientation::Landscape;
        r.columns = {textColumn("勘　定　科　目", 77), amountColumn("当初予算", 30), amountColumn("補正額１", 30),
                     amountColumn("補正額２", 30),     amountColumn("補正額３", 30), amountColumn("補正額４", 30),
                     amountColumn("予算額", 30)};
    }

    std::vector<std::optional<int>> natures;
    auto style = layout == StatementLayout::A ? util::NegativeStyle::Triangle : util::NegativeStyle::Minus;
    for (const auto& s : sourceRows(store, netAssets ? BudgetTable::NetAssets : BudgetTable::Funds, unit)) {
        Money second = layout == StatementLayout::B ? s.v[kInitial]
                       : nextYear                   ? s.v[kNextBudget]
                                                    : s.v[kPreviousBudget];
        // Without 大科目, only the rows above level 3 (headings, differences) print without figures.
        if (!passesZeroChoice(s, o.zeroAccounts, o.majorAccounts == 0 ? 3 : 4, {s.v[kBudget], second}))
            continue;
        if (!passesSmallAccountChoice(s, o.smallAccounts))
            continue;
        bool heading = !s.level || *s.level == 9;
        reports::Row row;
        if (s.level == 0)
            row.code = s.code;
        row.cells.push_back({s.name, {}, {}, 0});
        auto a = [&](Money m) { return amount(m, heading, o.zeroDisplay, style); };
        if (layout == StatementLayout::A) {
            if (nextYear) {
                row.cells.push_back(a(s.v[kNextBudget]));
                row.cells.push_back(a(s.v[kBudget]));
                row.cells.push_back(a(s.v[kNextChange]));
            } else {
                row.cells.push_back(a(s.v[kBudget]));
                row.cells.push_back(a(s.v[kPreviousBudget]));
                row.cells.push_back(a(s.v[kBudgetChange]));
            }
            if (withNotes)
                row.cells.push_back({nextYear ? s.note2 : s.note, {}, {}, 0});
        } else {
            for (BudgetColumn c : {kInitial, kStep1, kStep2, kStep3, kStep4, kBudget})
                row.cells.push_back(a(s.v[c]));
        }
        row.shaded = o.shading == 0 && s.level == 3;
        row.bold = s.level && *s.level >= 2 && *s.level <= 8;
        row.heading = heading;
        r.rows.push_back(std::move(row));
        natures.push_back(s.nature);
    }
    finishRows(r, natures);
    return r;
}

reports::Report supplementaryFrame(Store& store, const core::Session& session, int unit, const std::string& word,
                                   int step, const SupplementaryOptions& o, std::optional<util::Date> endDate,
                                   util::Date printDate) {
    if (step < 1 || step > 4)
        throw Refusal("補正の回は 1～4 で指定してください。");
    reports::Report r;
    r.rowHeight = pointsOfMm(wholeNumber(o.rowHeight, "行間隔"));
    r.nameFont = r.amountFont = wholeNumber(o.fontSize, "フォントサイズ");
    r.pageNumbers = o.pageNumbers;
    const char* ordinal[] = {"第１回", "第２回", "第３回", "第４回"};
    std::string title = std::string(ordinal[step - 1]) + word + "補正予算書";
    r.jobTitle = title;
    util::Date from = headDate(store, "自期日"), to = headDate(store, "至期日");
    if (endDate && endDate->isValid())
        to = *endDate;
    r.heading = budgetReportHeading(store, session, unit, title);
    r.heading.corporation.clear(); // this statement names the unit only
    if (o.period == 0) {
        r.heading.periodFrom = util::periodDateText(session.yearDisplayMode, 1, from);
        r.heading.periodTo = util::periodDateText(session.yearDisplayMode, 2, to);
    } else {
        r.heading.periodFrom.clear();
        r.heading.periodTo.clear();
    }
    if (o.printDate == 0 && printDate.isValid()) {
        // The print date stands at the top right: here, the line after the period.
        r.heading.periodTo += (r.heading.periodTo.empty() ? "" : "　　") + std::string("印刷日 ") +
                              util::periodDateText(session.yearDisplayMode, 0, printDate);
    }
    if (o.unitName == 1)
        r.heading.unitName.clear();
    return r;
}

std::vector<reports::Column> supplementaryColumns(bool withNotes) {
    if (withNotes)
        return {textColumn("科    　目", 60), amountColumn("既定予算額", 25), amountColumn("補正予算額", 25),
                amountColumn("合計額", 25), textColumn("備考", 35)};
    return {textColumn("科    　目", 65), amountColumn("既定予算額", 35), amountColumn("補正予算額", 35),
            amountColumn("合計額", 35)};
}

reports::Report supplementaryBudgetStatement(Store& store, const core::Session& session, int unit, BudgetTable table,
                                             int step, const SupplementaryOptions& o, std::optional<util::Date> endDate,
                                             util::Date printDate) {
    auto r = supplementaryFrame(store, session, unit, table == BudgetTable::NetAssets ? "収支(正味財産)" : "収支", step,
                                o, endDate, printDate);
    bool withNotes = o.notes == 0;
    r.columns = supplementaryColumns(withNotes);

    // Receipts (credit side) first, then by SNo (the account code read as a number).
    auto rows = sourceRows(store, table, unit);
    std::stable_sort(rows.begin(), rows.end(), [](const SourceRow& a, const SourceRow& b) {
        int na = a.nature.value_or(-1), nb = b.nature.value_or(-1);
        if (na != nb)
            return na > nb;
        return a.order < b.order;
    });
    std::vector<std::optional<int>> natures;
    for (const auto& s : rows) {
        Money before = s.v[kInitial];
        for (int k = 1; k < step; ++k)
            before += s.v[kInitial + k];
        Money amountOfStep = s.v[kInitial + step];
        Money total = before + amountOfStep;
        bool heading = !s.level || *s.level == 9;
        if (heading)
            before = amountOfStep = total = Money();
        // Here without 大科目 every row needs a figure, headings too.
        if (!passesZeroChoice(s, o.zeroAccounts, o.majorAccounts == 0 ? 3 : 1000, {before, amountOfStep, total}))
            continue;
        if (!passesSmallAccountChoice(s, o.smallAccounts))
            continue;
        reports::Row row;
        if (s.level == 0)
            row.code = s.code;
        row.cells.push_back({s.name, {}, {}, 0});
        for (Money m : {before, amountOfStep, total})
            row.cells.push_back(amount(m, heading, o.zeroDisplay, util::NegativeStyle::Minus));
        if (withNotes)
            row.cells.push_back({s.note, {}, {}, 0});
        row.shaded = o.shading == 0 && s.level == 3;
        row.bold = s.level && *s.level >= 2 && *s.level <= 8;
        row.heading = heading;
        r.rows.push_back(std::move(row));
        natures.push_back(s.nature);
    }
    finishRows(r, natures);
    return r;
}

} // namespace koeki::budget
