#include "statements/financial_statements.h"

#include "statements/activity_statement.h"
#include "util/cp932.h"
#include "util/era.h"
#include "util/files.h"
#include "util/errors.h"
#include "util/money.h"
#include "util/text.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace koeki::statements {

using reports::Align;
using reports::Cell;
using reports::Column;
using store::Db;
using store::Record;
using store::Store;
using util::Money;

namespace {

// A row of the work tables with what the statements show of it.
struct Figures {
    std::string code, name, note;
    std::optional<int> level; // FlgA; empty on rows without a level
    int sno = 0, b = 0, nature = 0, smallMark = 0, role = 0, link = 0;
    std::map<std::string, std::optional<std::int64_t>> amounts;
    std::optional<double> ratio, previousRatio;

    int lvl() const { return level.value_or(0); }
    bool heading() const { return !level || *level == 9; }
    std::int64_t get(const std::string& f) const {
        auto it = amounts.find(f);
        return it == amounts.end() ? 0 : it->second.value_or(0);
    }
};

const char* kAccountAmounts[] = {"予算", "期首繰越", "前残高", "残高合計", "差異", "前年実績", "差異２"};
const char* kFundAmounts[] = {"予算",     "期首繰越", "前残高",   "残高合計", "差異",
                              "当初予算", "補正額１", "補正額２", "補正額３", "補正額４"};

// The rows of a statement in its order; allFundLines: every fund line, not only FlgB 2.
std::vector<Figures> readFigures(Store& store, Statement statement, bool allFundLines = false) {
    const bool funds = statement == Statement::Funds;
    std::string cols = "code, \"科目名\", FlgA, FlgB, FlgC, FlgE, FlgG, FlgH, \"比\"";
    if (funds)
        cols += ", SNo, \"注記\"";
    else
        cols += ", \"実績比\"";
    if (funds)
        for (const char* f : kFundAmounts)
            cols += ", " + Store::quoteIdent(f);
    else
        for (const char* f : kAccountAmounts)
            cols += ", " + Store::quoteIdent(f);
    std::string sql = "SELECT " + cols + " FROM " + Store::qualified(Db::WWW, funds ? "kamoku2" : "kamoku");
    switch (statement) {
    case Statement::BalanceSheet:
        sql += " WHERE FlgB=1 ORDER BY FlgC, FlgB, code";
        break;
    case Statement::Funds:
        sql += allFundLines ? " ORDER BY SNo" : " WHERE FlgB=2 ORDER BY SNo";
        break;
    default:
        sql += " WHERE FlgB=2 ORDER BY code";
    }
    auto flag = [](const Record& r, const char* f) { return r.isNull(f) ? 0 : static_cast<int>(r.getInt(f)); };
    std::vector<Figures> out;
    for (const auto& r : store.query(sql)) {
        Figures f;
        f.code = r.getText("code");
        f.name = r.getText("科目名");
        if (!r.isNull("FlgA"))
            f.level = static_cast<int>(r.getInt("FlgA"));
        f.b = flag(r, "FlgB");
        f.nature = flag(r, "FlgC");
        f.smallMark = flag(r, "FlgE");
        f.role = flag(r, "FlgG");
        f.link = flag(r, "FlgH");
        if (funds) {
            f.sno = static_cast<int>(r.getInt("SNo"));
            f.note = r.getText("注記");
        }
        for (const char* a : funds ? std::vector<const char*>(std::begin(kFundAmounts), std::end(kFundAmounts))
                                   : std::vector<const char*>(std::begin(kAccountAmounts), std::end(kAccountAmounts)))
            f.amounts[a] = r.isNull(a) ? std::nullopt : std::optional<std::int64_t>(r.getInt(a));
        if (!r.isNull("比"))
            f.ratio = r.getReal("比");
        if (!funds && !r.isNull("実績比"))
            f.previousRatio = r.getReal("実績比");
        out.push_back(std::move(f));
    }
    return out;
}

// Total lines of the fund statement carry "*****" instead of a code.
bool placeholderCode(const std::string& code) {
    return code.find_first_not_of('*') == std::string::npos;
}

std::string gridAmount(const Figures& f, const char* field) {
    std::int64_t v = f.get(field);
    if (f.heading() || v == 0)
        return "";
    return util::formatAmount(Money(v), util::NegativeStyle::Triangle);
}

std::string ratioText(std::optional<double> r) {
    if (!r)
        return "";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", *r);
    return buf;
}

} // namespace

std::vector<std::string> statementColumns(Statement statement) {
    switch (statement) {
    case Statement::BalanceSheet:
        return {"code", "科　目　名", "当年度", "前年度", "増    減"};
    case Statement::NetAssets:
        return {"code", "科　目　名", "当年度", "前年度", "増　減", "実績比"};
    case Statement::Funds:
        return {"code", "科　目　名", "予    算", "決    算", "差    異", "比"};
    case Statement::NetAssetsBudget:
        return {"code", "科　目　名", "予　算", "当年度", "予算差異", "比"};
    }
    return {};
}

std::vector<StatementGridRow> statementRows(Store& store, Statement statement, bool hideZero) {
    std::vector<StatementGridRow> rows;
    for (const auto& f : readFigures(store, statement)) {
        if (hideZero) {
            const char* other = statement == Statement::BalanceSheet ? "期首繰越"
                                : statement == Statement::NetAssets  ? "前年実績"
                                                                     : "予算";
            if (f.get("残高合計") == 0 && f.get(other) == 0)
                continue;
        }
        StatementGridRow row;
        row.code = f.code;
        row.level = f.lvl();
        auto a = [&](const char* field) { return gridAmount(f, field); };
        switch (statement) {
        case Statement::BalanceSheet:
            row.cells = {f.code, f.name, a("残高合計"), a("前残高"), a("差異")};
            break;
        case Statement::NetAssets:
            row.cells = {f.code, f.name, a("残高合計"), a("前年実績"), a("差異２"), ratioText(f.previousRatio)};
            break;
        case Statement::Funds:
        case Statement::NetAssetsBudget:
            row.cells = {f.code, f.name, a("予算"), a("残高合計"), a("差異"), ratioText(f.ratio)};
            break;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

StatementPrintOptions loadStatementOptions(Store& store) {
    StatementPrintOptions o;
    auto r = store.queryOne("SELECT * FROM " + Store::qualified(Db::HM, "Regist") + " WHERE ID=201");
    if (!r)
        return o;
    auto flag = [&](const char* f, int fallback) { return r->isNull(f) ? fallback : static_cast<int>(r->getInt(f)); };
    o.printZeroAccounts = flag("P1", 1) == 0;
    o.range = std::clamp(flag("P2", 0), 0, 2);
    o.pageBreak = flag("P4", 1) == 0;
    o.pageNumbers = flag("P5", 0) == 0;
    o.shadeMajor = flag("P6", 1) == 0;
    o.printZeroMajorAccounts = flag("P7", 1) == 0;
    o.shading = std::clamp(flag("P8", 0), 0, 3);
    auto text = [&](const char* f, std::string& out) {
        if (!r->isNull(f))
            out = r->getText(f);
    };
    text("S1", o.rowHeight);
    text("S2", o.nameFont);
    text("S3", o.firstPage);
    text("S5", o.amountFont);
    return o;
}

void saveStatementOptions(Store& store, const StatementPrintOptions& o) {
    store::Transaction tx(store);
    std::string regist = Store::qualified(Db::HM, "Regist");
    if (!store.queryOne("SELECT 1 FROM " + regist + " WHERE ID=201"))
        store.exec("INSERT INTO " + regist + " (ID) VALUES (201)");
    auto b = [](bool yes) { return std::int64_t(yes ? 0 : 1); };
    store.exec(
        "UPDATE " + regist + " SET P1=?, P2=?, P4=?, P5=?, P6=?, P7=?, P8=?, S1=?, S2=?, S3=?, S5=? WHERE ID=201",
        {b(o.printZeroAccounts), std::int64_t(o.range), b(o.pageBreak), b(o.pageNumbers), b(o.shadeMajor),
         b(o.printZeroMajorAccounts), std::int64_t(o.shading), o.rowHeight, o.nameFont, o.firstPage, o.amountFont});
    tx.commit();
}

namespace {

int wholeNumber(const std::string& text, const char* what) {
    std::string t = util::toHalfWidthDigits(util::trimBlanks(text));
    if (!util::isDigits(t) || t.empty() || t.size() > 2)
        throw Refusal(std::string(what) + "は整数で入力してください。");
    return std::stoi(t);
}

// The statements' heading with the seals, and for the balance sheet the end date alone (…現在).
reports::Heading headingFor(Store& store, const core::Session& session, const std::string& title, bool endDateOnly) {
    reports::Heading h = statementHeading(store, session, title);
    if (auto w = store.queryOne("SELECT * FROM " + Store::qualified(Db::WWW, "head") + " LIMIT 1")) {
        if (endDateOnly) {
            // A balance sheet is as at its closing day.
            h.periodFrom.clear();
            h.periodTo.clear();
            if (!w->isNull("至期日"))
                h.periodTo = util::periodDateText(session.yearDisplayMode, 0,
                                                  util::Date::fromInt(static_cast<int>(w->getInt("至期日")))) +
                             "現在";
        }
        const char* seals[] = {"職印１", "職印２", "職印３", "職印４", "職印５"};
        for (int i = 0; i < 5; ++i)
            h.seals[i] = w->getText(seals[i]);
    }
    return h;
}

// What one printed layout shows and how it selects its rows.
struct StatementForm {
    std::string title, job;
    std::vector<Column> columns;     // after the name column
    std::vector<std::string> shown;  // the amount fields, in column order ("補正額合計" is a sum)
    std::vector<std::string> tested; // the amounts whose zero hides a row
    bool statementName = false;
    bool triangle = true;   // negatives with △; otherwise "-"
    std::string plainField; // one field printed without △ even so
    bool dropLink999 = false, dropRole999 = false, withNote = false, descriptions = false;
    bool allFundLines = false; // the range filter does not test FlgB
    bool keepRole112 = false;  // the net-asset row printed in every range
};

Column nameColumn(const char* caption) {
    return Column{caption, 40, Align::Left, false};
}
Column amountColumn(const char* caption, double width = 16) {
    return Column{caption, width, Align::Right, true};
}

StatementForm statementForm(Statement statement, FundLayout layout) {
    StatementForm s;
    switch (statement) {
    case Statement::BalanceSheet:
        s.title = "貸  借  対  照  表";
        s.job = "決算書（貸借対照表）";
        s.columns = {nameColumn("科　　　目"), amountColumn("当　年　度"), amountColumn("前　年　度"),
                     amountColumn("増　　　　減")};
        s.shown = {"残高合計", "前残高", "差異"};
        s.tested = {"残高合計", "前残高"};
        return s;
    case Statement::NetAssets:
        s.title = "正 味 財 産 増 減 計 算 書";
        s.job = "決算書（正味財産増減計算書）";
        s.columns = {nameColumn("科　　　目"), amountColumn("当年度"), amountColumn("前年度"),
                     amountColumn("増　　　　減")};
        s.shown = {"残高合計", "前年実績", "差異２"};
        s.tested = {"残高合計", "前年実績", "予算"};
        s.statementName = true;
        s.dropLink999 = true;
        s.keepRole112 = true;
        return s;
    case Statement::NetAssetsBudget:
        s.title = "正 味 財 産 増 減 計 算 書";
        s.job = "決算書（正味財産増減計算書）";
        s.columns = {nameColumn("科　　　目"), amountColumn("予　　　算"), amountColumn("決　　算"),
                     amountColumn("差　　異")};
        s.shown = {"予算", "残高合計", "差異"};
        s.tested = {"残高合計", "予算"};
        s.statementName = true;
        s.keepRole112 = true;
        return s;
    case Statement::Funds:
        break;
    }
    s.job = "決算書（収支計算書）";
    switch (layout) {
    case FundLayout::A:
        s.title = "収　支　計　算　書";
        s.columns = {nameColumn("科　　　目"), amountColumn("予　　　　算"), amountColumn("決　　　　算"),
                     amountColumn("差　　　　異")};
        s.shown = {"予算", "残高合計", "差異"};
        s.tested = {"残高合計", "予算"};
        s.dropLink999 = true;
        break;
    case FundLayout::B:
    case FundLayout::B2:
        s.title = "収  支  計  算  書";
        s.columns = {Column{"科             目", 34, Align::Left, false}};
        if (layout == FundLayout::B) {
            s.columns.push_back(amountColumn("当初予算", 13));
            s.shown.push_back("当初予算");
        }
        for (const char* c : {"補正後予算", "決　　　算", "差　　　異"})
            s.columns.push_back(
                amountColumn(layout == FundLayout::B2 && std::string(c) == "補正後予算" ? "予　　　算" : c, 13));
        s.shown.insert(s.shown.end(), {"予算", "残高合計", "差異"});
        s.columns.push_back(Column{"科目注記", 26, Align::Left, false});
        s.tested = {"予算", "差異", "残高合計", "当初予算"};
        s.statementName = true;
        s.dropRole999 = true;
        s.withNote = true;
        s.allFundLines = true;
        s.triangle = layout == FundLayout::B2;
        if (layout == FundLayout::B) {
            // Layout B prints every amount but the difference without the triangle.
            s.triangle = false;
            s.plainField = "差異";
        }
        break;
    case FundLayout::C:
        s.title = "収　支　計　算　書";
        s.columns = {Column{"科　　　目", 30, Align::Left, false},
                     amountColumn("予　　　　算", 13),
                     amountColumn("決　　　　算", 13),
                     amountColumn("差　　　　異", 13),
                     Column{"摘　　　　　　　要", 24, Align::Left, false},
                     amountColumn("摘要金額", 13)};
        s.shown = {"予算", "残高合計", "差異"};
        s.tested = {"予算", "残高合計"};
        s.triangle = false;
        s.descriptions = true;
        break;
    case FundLayout::D:
        s.title = "収　支　計　算　書";
        s.columns = {Column{"科          目", 30, Align::Left, false},
                     amountColumn("当初予算", 12),
                     amountColumn("補正額合計", 12),
                     amountColumn("流用充当", 12),
                     amountColumn("最終予算", 12),
                     amountColumn("決　　　算", 12),
                     amountColumn("予算差異", 12)};
        s.shown = {"当初予算", "補正額合計", "補正額４", "予算", "残高合計", "差異"};
        s.tested = {"残高合計", "予算"};
        break;
    }
    return s;
}

bool inRange(const Figures& f, Statement statement, const StatementForm& form, int range) {
    // The statement's own rows only; layouts B and B2 take every fund line.
    if (!form.allFundLines && f.b != (statement == Statement::BalanceSheet ? 1 : 2))
        return false;
    if (form.keepRole112 && f.role == 112)
        return true;
    if (range == 1)
        return f.smallMark != 1;
    if (range == 2)
        return f.lvl() > 1; // numeric: levels 10 and 11 stay above 1
    return true;
}

std::string printedAmount(std::int64_t v, bool triangle) {
    return util::formatAmount(Money(v), triangle ? util::NegativeStyle::Triangle : util::NegativeStyle::Minus);
}

struct Description {
    std::string name;
    std::optional<std::int64_t> amount;
};

// WTBL7 by (code, side) and by link group, in description order.
struct DescriptionIndex {
    std::map<std::pair<std::string, int>, std::vector<Description>> byAccount;
    std::map<int, std::vector<Description>> byLink;
};

DescriptionIndex readDescriptions(Store& store) {
    DescriptionIndex index;
    if (!store.tableExists(Db::WWW, "WTBL7"))
        return index;
    for (const auto& r : store.query("SELECT code, FlgC, FlgH, tekiyoumei, kin1 FROM " +
                                     Store::qualified(Db::WWW, "WTBL7") + " ORDER BY code, FlgC, tekiyoumei")) {
        Description d{r.getText("tekiyoumei"),
                      r.isNull("kin1") ? std::nullopt : std::optional<std::int64_t>(r.getInt("kin1"))};
        int side = r.isNull("FlgC") ? -1 : static_cast<int>(r.getInt("FlgC"));
        index.byAccount[{r.getText("code"), side}].push_back(d);
        if (!r.isNull("FlgH"))
            index.byLink[static_cast<int>(r.getInt("FlgH"))].push_back(d);
    }
    return index;
}

} // namespace

reports::Report statementReport(Store& store, const core::Session& session, Statement statement, FundLayout layout,
                                const StatementPrintOptions& o, const std::string& footnotes) {
    const StatementForm form = statementForm(statement, layout);
    reports::Report r;
    r.rowHeight = wholeNumber(o.rowHeight, "行間隔");
    r.nameFont = wholeNumber(o.nameFont, "科目名のフォントサイズ");
    r.amountFont = wholeNumber(o.amountFont, "金額のフォントサイズ");
    r.pageNumbers = o.pageNumbers;
    {
        std::string first = util::toHalfWidthDigits(util::trimBlanks(o.firstPage));
        r.firstPageNumber = util::isDigits(first) && !first.empty() && first.size() <= 6 ? std::stoi(first) : 1;
    }
    r.jobTitle = form.job;
    r.heading = headingFor(store, session, form.title, statement == Statement::BalanceSheet);
    r.columns = form.columns;
    if (statement == Statement::BalanceSheet)
        r.closingText = footnotes;

    DescriptionIndex descriptions;
    if (form.descriptions)
        descriptions = readDescriptions(store);

    const int limit = o.printZeroMajorAccounts ? 3 : 4;
    int previousNature = -2;
    for (const auto& f : readFigures(store, statement, form.allFundLines)) {
        if (!inRange(f, statement, form, o.range))
            continue;
        if (form.dropLink999 && f.link == 999)
            continue;
        if (form.dropRole999 && f.role == 999)
            continue;
        if (!o.printZeroAccounts && !f.heading()) {
            bool allZero = true;
            for (const auto& t : form.tested)
                allZero = allZero && f.get(t) == 0;
            if (allZero && f.lvl() < limit)
                continue;
        }
        // The balance sheet closes its debit side with a rule; "改ページ" starts the credit side on a new page.
        bool sideChange = statement == Statement::BalanceSheet && previousNature != -2 && f.nature != previousNature;
        if (sideChange && !r.rows.empty())
            r.rows.back().ruleBelow = true;
        previousNature = f.nature;

        reports::Row row;
        row.pageBreakBefore = sideChange && o.pageBreak;
        if (!f.heading() && !placeholderCode(f.code))
            row.code = f.code;
        row.cells.push_back(Cell{form.statementName ? util::statementName(f.name) : f.name, {}, {}, 0});
        for (const auto& field : form.shown) {
            Cell c;
            if (!f.heading()) {
                std::int64_t v =
                    field == "補正額合計" ? f.get("補正額１") + f.get("補正額２") + f.get("補正額３") : f.get(field);
                bool triangle = form.triangle != (field == form.plainField);
                c.text = printedAmount(v, triangle);
                c.value = v;
            }
            row.cells.push_back(std::move(c));
        }
        if (form.withNote)
            row.cells.push_back(Cell{f.note, {}, {}, 0});
        row.shaded =
            (o.shading >= 1 && f.lvl() == 3) || (o.shading >= 2 && f.lvl() == 2) || (o.shading >= 3 && f.lvl() == 1);
        row.bold = f.lvl() >= 2 && f.lvl() <= 8;
        row.heading = f.heading();

        if (!form.descriptions) {
            r.rows.push_back(std::move(row));
            continue;
        }
        // Layout C: the account's figures once, then one line per description of the account.
        const std::vector<Description>* list = nullptr;
        if (f.link >= 21 && f.link <= 49) {
            auto it = descriptions.byLink.find(f.link);
            if (it != descriptions.byLink.end())
                list = &it->second;
        } else {
            auto it = descriptions.byAccount.find({f.code, f.nature});
            if (it != descriptions.byAccount.end())
                list = &it->second;
        }
        row.ruleAbove = true;
        if (!list || list->empty()) {
            row.cells.push_back({});
            row.cells.push_back({});
            r.rows.push_back(std::move(row));
            continue;
        }
        bool first = true;
        for (const auto& d : *list) {
            reports::Row line = row;
            if (!first) {
                line.cells.assign(row.cells.size(), Cell{});
                line.ruleAbove = false;
                line.code = row.code;
            }
            line.cells.push_back(Cell{d.name, {}, {}, 0});
            Cell amount;
            amount.value = d.amount.value_or(0);
            amount.text = printedAmount(*amount.value, false);
            line.cells.push_back(std::move(amount));
            r.rows.push_back(std::move(line));
            first = false;
        }
    }
    if (!r.rows.empty())
        r.rows.back().ruleBelow = true;
    return r;
}

std::string footnotePath(const core::Session& session, int unit) {
    return util::withTrailingSlash(session.dataPathDirectory()) + "cyuki" + std::to_string(unit) + ".txt";
}

namespace {

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

bool validUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (n < 0 || i + n >= s.size())
            return false;
        for (int k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                return false;
        i += n + 1;
    }
    return true;
}

} // namespace

std::string loadFootnotes(const core::Session& session, int unit) {
    std::string text;
    if (!readFile(footnotePath(session, unit), text) &&
        !readFile(util::withTrailingSlash(session.programDirectory) + "cyuki.txt", text))
        return {};
    // A file written by another editor in Shift_JIS is read as such.
    if (!validUtf8(text))
        text = util::decodeCp932(text);
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r')
            out += c;
    return out;
}

void saveFootnotes(const core::Session& session, int unit, const std::string& text) {
    const std::string path = footnotePath(session, unit);
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            throw Fault("cannot write " + temp);
        out << text;
        out.close();
        if (!out)
            throw Fault("cannot write " + temp);
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec)
        throw Fault("cannot replace " + path + ": " + ec.message());
}

} // namespace koeki::statements
