#include "statements/property_inventory.h"

#include "masters/accounting_standard.h"
#include "statements/activity_statement.h"
#include "store/schema.h"
#include "util/cp932.h"
#include "util/era.h"
#include "util/errors.h"
#include "util/money.h"
#include "util/text.h"

#include <set>

namespace koeki::statements {

using store::Db;
using store::Record;
using store::Store;
using store::Value;

namespace {

std::string zaisan() {
    return Store::qualified(Db::AAA, "zaisan");
}

void ensureTable(Store& store) {
    namespace s = koeki::store;
    using store::schema::kPurposeField;
    if (store.tableExists(Db::AAA, "zaisan")) {
        // A table made before the second text (the start-up step adds it too).
        if (!store.hasField(Db::AAA, "zaisan", kPurposeField))
            store.addField(Db::AAA, "zaisan", s::text(kPurposeField, 100));
        return;
    }
    store.createTable(Db::AAA, {"zaisan",
                                {s::text("code", 5), s::text("科目名", 40), s::int16("FlgA"), s::int16("FlgB"),
                                 s::int16("FlgC"), s::money("残高"), s::text("注記", 100), s::text(kPurposeField, 100)},
                                {"code"},
                                {}});
}

// A code read as a number; codes that are not one (typed by hand) are left alone.
std::optional<long long> codeNumber(const std::string& code) {
    std::string t = util::trimBlanks(code);
    if (t.empty() || t.size() > 12 || !util::isDigits(t))
        return std::nullopt;
    return std::stoll(t);
}

std::optional<int> optInt(const Record& r, const char* f) {
    return r.isNull(f) ? std::nullopt : std::optional<int>(static_cast<int>(r.getInt(f)));
}

Value opt(const std::optional<int>& v) {
    return v ? Value{std::int64_t(*v)} : Value{};
}

std::size_t characters(const std::string& utf8) {
    std::size_t n = 0;
    for (char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::set<std::string> chartCodes(Store& store) {
    std::set<std::string> codes;
    for (const auto& r : store.query("SELECT code FROM " + Store::qualified(Db::AAA, "kamoku")))
        codes.insert(r.getText("code"));
    return codes;
}

} // namespace

PropertyInventory refreshPropertyInventory(Store& store) {
    store::Transaction tx(store);
    ensureTable(store);
    const std::set<std::string> chart = chartCodes(store);

    // Lines at 30000 and above go; so does every earlier net-asset line, whose note moves on to the
    // new one (one net-asset line, however often the inventory is opened).
    std::string keptNote, keptPurpose;
    for (const auto& r :
         store.query("SELECT code, \"科目名\", \"注記\", \"使用目的等\" FROM " + zaisan() + " ORDER BY code")) {
        std::string code = r.getText("code");
        auto n = codeNumber(code);
        bool netLine = r.getText("科目名") == kNetAssetLineName && !chart.count(code);
        if (netLine && !r.getText("注記").empty())
            keptNote = r.getText("注記");
        if (netLine && !r.getText("使用目的等").empty())
            keptPurpose = r.getText("使用目的等");
        if ((n && *n >= 30000) || netLine)
            store.exec("DELETE FROM " + zaisan() + " WHERE code=?", {code});
    }

    std::int64_t assets = 0, liabilities = 0;
    auto upsert = store.prepare("INSERT INTO " + zaisan() +
                                " (code, \"科目名\", FlgA, FlgB, FlgC, \"残高\") VALUES (?,?,?,?,?,?) "
                                "ON CONFLICT(code) DO UPDATE SET \"科目名\"=excluded.\"科目名\", FlgA=excluded.FlgA, "
                                "FlgB=excluded.FlgB, FlgC=excluded.FlgC, \"残高\"=excluded.\"残高\"");
    for (const auto& r :
         store.query("SELECT code, \"科目名\", FlgA, FlgB, FlgC, \"残高合計\" FROM " +
                     Store::qualified(Db::WWW, "kamoku") + " WHERE FlgB=1 AND code < '30000' ORDER BY code")) {
        auto level = optInt(r, "FlgA"), nature = optInt(r, "FlgC");
        Value balance = r.isNull("残高合計") ? Value{} : Value{r.getInt("残高合計")};
        upsert.reset();
        upsert.bindAll(
            {r.getText("code"), r.getText("科目名"), opt(level), opt(optInt(r, "FlgB")), opt(nature), balance});
        upsert.step();
        if (level == 4 && nature == 0)
            assets = r.isNull("残高合計") ? 0 : r.getInt("残高合計");
        if (level == 4 && nature == 1)
            liabilities = r.isNull("残高合計") ? 0 : r.getInt("残高合計");
    }

    // Lines of accounts no longer in the chart stay only while they carry a note (either text).
    for (const auto& r : store.query("SELECT code, \"注記\", \"使用目的等\" FROM " + zaisan()))
        if (r.getText("注記").empty() && r.getText("使用目的等").empty() && !chart.count(r.getText("code")))
            store.exec("DELETE FROM " + zaisan() + " WHERE code=?", {r.getText("code")});

    long long highest = 0;
    for (const auto& r : store.query("SELECT code FROM " + zaisan()))
        if (auto n = codeNumber(r.getText("code")))
            highest = std::max(highest, *n);
    PropertyInventory out;
    out.netAssets = assets - liabilities;
    store.exec("INSERT INTO " + zaisan() + " (code, \"科目名\", \"残高\", \"注記\", \"使用目的等\") VALUES (?,?,?,?,?)",
               {std::to_string(highest + 1), std::string(kNetAssetLineName), out.netAssets,
                keptNote.empty() ? Value{} : Value{keptNote}, keptPurpose.empty() ? Value{} : Value{keptPurpose}});
    tx.commit();
    out.lines = propertyLines(store);
    return out;
}

std::vector<PropertyLine> propertyLines(Store& store) {
    std::vector<PropertyLine> out;
    if (!store.tableExists(Db::AAA, "zaisan"))
        return out;
    const std::set<std::string> chart = chartCodes(store);
    const bool withPurpose = store.hasField(Db::AAA, "zaisan", store::schema::kPurposeField);
    for (const auto& r : store.query("SELECT * FROM " + zaisan() + " ORDER BY code")) {
        PropertyLine l;
        l.code = r.getText("code");
        l.name = r.getText("科目名");
        l.note = r.getText("注記");
        if (withPurpose)
            l.purpose = r.getText(store::schema::kPurposeField);
        l.level = optInt(r, "FlgA");
        l.b = optInt(r, "FlgB");
        l.nature = optInt(r, "FlgC");
        if (!r.isNull("残高"))
            l.balance = r.getInt("残高");
        l.netAssets = l.name == kNetAssetLineName && !chart.count(l.code);
        out.push_back(std::move(l));
    }
    return out;
}

void savePropertyLine(Store& store, const core::Session& session, const std::string& originalCode,
                      const PropertyLine& line) {
    if (session.viewOnly)
        throw Refusal(kMsgInventoryViewOnly);
    const std::string code = util::trimBlanks(line.code);
    if (code.empty())
        throw Refusal("コードを入力してください。");
    if (util::cp932Width(code) > 5)
        throw Refusal("コードは半角5文字以内で入力してください。");
    if (util::cp932Width(line.name) > 40)
        throw Refusal("科目名は全角20文字以内で入力してください。");
    if (util::cp932Width(line.note) > 100 || characters(line.note) > 60)
        throw Refusal("注記は60文字以内で入力してください。");
    if (util::cp932Width(line.purpose) > 100 || characters(line.purpose) > 60)
        throw Refusal("使用目的等は60文字以内で入力してください。");
    store::Transaction tx(store);
    ensureTable(store);
    if (code != originalCode && store.queryOne("SELECT 1 FROM " + zaisan() + " WHERE code=?", {code}))
        throw Refusal("このコードは既に使われています。");
    Value note = line.note.empty() ? Value{} : Value{line.note};
    Value purpose = line.purpose.empty() ? Value{} : Value{line.purpose};
    if (originalCode.empty()) {
        store.exec("INSERT INTO " + zaisan() + " (code, \"科目名\", \"注記\", \"使用目的等\") VALUES (?,?,?,?)",
                   {code, line.name, note, purpose});
    } else {
        if (!store.queryOne("SELECT 1 FROM " + zaisan() + " WHERE code=?", {originalCode}))
            throw Refusal("この行は既に削除されています。");
        store.exec("UPDATE " + zaisan() + " SET code=?, \"科目名\"=?, \"注記\"=?, \"使用目的等\"=? WHERE code=?",
                   {code, line.name, note, purpose, originalCode});
    }
    tx.commit();
}

void deletePropertyLine(Store& store, const core::Session& session, const std::string& code) {
    if (session.viewOnly)
        throw Refusal(kMsgInventoryViewOnly);
    store::Transaction tx(store);
    ensureTable(store);
    store.exec("DELETE FROM " + zaisan() + " WHERE code=?", {code});
    tx.commit();
}

namespace {

int wholeNumberOr(const std::string& text, int fallback) {
    std::string t = util::toHalfWidthDigits(util::trimBlanks(text));
    if (t.empty() || t.size() > 6 || !util::isDigits(t))
        return fallback;
    return std::stoi(t);
}

} // namespace

reports::Report propertyInventoryReport(Store& store, const core::Session& session, const PropertyPrintOptions& o) {
    reports::Report r;
    r.jobTitle = "財産目録";
    r.rowHeight = std::max(8, wholeNumberOr(o.rowHeight, 16));
    r.nameFont = 9;
    r.amountFont = 9;
    r.pageNumbers = o.pageNumbers;
    r.firstPageNumber = wholeNumberOr(o.firstPage, 1);
    // The corporation and the unit as the balance sheet names them; under the title the fiscal year
    // and the day the inventory is taken.
    r.heading = statementHeading(store, session, "財　　産　　目　　録");
    r.heading.amountUnit = masters::standardHeadingText(masters::accountingStandard(store)) + "（単位　円）";
    r.heading.periodFrom.clear();
    r.heading.periodTo.clear();
    if (auto w = store.queryOne("SELECT * FROM " + Store::qualified(Db::WWW, "head") + " LIMIT 1")) {
        auto date = [&](const char* f) {
            return w->isNull(f) ? util::Date{} : util::Date::fromInt(static_cast<int>(w->getInt(f)));
        };
        auto texts =
            util::headerDateTexts(session.yearDisplayMode, 1, date("会計期首"), date("自期日"), date("至期日"));
        r.heading.periodFrom = texts.fiscalStart;
        if (!texts.to.empty())
            r.heading.periodTo = texts.to + "現在";
    }
    // The window's columns: the line, its note and its purpose, the balance.
    using reports::Align;
    if (o.printNotes)
        r.columns = {{"資産・負債の内訳", 36, Align::Left, false},
                     {"注　　記", 52, Align::Left, false},
                     {"使用目的等", 52, Align::Left, false},
                     {"金　　額", 26, Align::Right, true}};
    else
        r.columns = {{"資産・負債の内訳", 60, Align::Left, false}, {"金　　額", 40, Align::Right, true}};

    for (const auto& l : propertyLines(store)) {
        const std::int64_t balance = l.balance.value_or(0);
        const bool heading = l.level == 9;
        if (balance == 0 && !l.netAssets) {
            if (!o.printZeroWithNote && !heading)
                continue;
            if (!heading && l.note.empty() && l.purpose.empty())
                continue;
        }
        reports::Row row;
        if (!heading)
            row.code = l.code;
        row.cells.push_back({l.name, {}, {}, 0});
        if (o.printNotes) {
            row.cells.push_back({l.note, {}, {}, 0});
            row.cells.push_back({l.purpose, {}, {}, 0});
        }
        reports::Cell amount;
        if (!heading) {
            amount.value = balance;
            if (balance != 0)
                amount.text = util::formatAmount(util::Money(balance), util::NegativeStyle::Triangle);
        }
        row.cells.push_back(std::move(amount));
        row.ruleAbove = l.netAssets || util::removeBlanks(l.name) == "差引純資産";
        row.bold = l.netAssets || (l.level && *l.level >= 2 && *l.level <= 5);
        row.heading = heading;
        r.rows.push_back(std::move(row));
    }
    if (!r.rows.empty())
        r.rows.back().ruleBelow = true;
    return r;
}

} // namespace koeki::statements
