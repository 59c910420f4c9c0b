#include "masters/pickers.h"

#include "store/table_csv.h"
#include "util/text.h"

#include <cstdio>

namespace koeki::masters {

using store::Db;
using store::Store;
using store::Transaction;
using store::Value;

namespace {

std::string markColumn(int i) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "B%02d", i);
    return buf;
}

Flags flagsOf(const store::Record& r) {
    Flags f;
    auto slots = f.all();
    for (int i = 0; i < 8; ++i)
        if (r.has(Flags::names[i]) && !r.isNull(Flags::names[i]))
            *slots[i] = static_cast<int>(r.getInt(Flags::names[i]));
    return f;
}

} // namespace

bool fundLineChoosable(const FundLine& f) {
    return f.flags.a == 0 && f.code != "#0020" && f.code != "#1020";
}

std::vector<PickerRow> accountPickerRows(Store& store, bool onlyMarked) {
    std::string sql = "SELECT code, \"科目名\", FlgA, FlgB, FlgC, FlgD, FlgE, FlgF, FlgG, FlgH FROM " +
                      Store::qualified(Db::WWW, "kamoku");
    if (onlyMarked)
        sql += " WHERE FlgA<>0 OR FlgA IS NULL OR FlgJ=1";
    sql += " ORDER BY code";
    std::vector<PickerRow> rows;
    for (const auto& r : store.query(sql)) {
        Account a{r.getText("code"), r.getText("科目名"), flagsOf(r)};
        rows.push_back({a.code, a.code, a.name, std::nullopt, isPostable(a), a.flags.d == 1});
    }
    return rows;
}

std::vector<PickerRow> fundLinePickerRows(Store& store) {
    std::vector<PickerRow> rows;
    for (const auto& f : fundLines(store))
        rows.push_back(
            {std::to_string(f.sno.value_or(0)), f.code, f.name, f.sno, fundLineChoosable(f), f.flags.d == 1});
    return rows;
}

std::vector<PickerRow> subAccountPickerRows(Store& store, const std::string& accountCode) {
    std::string sql = "SELECT h.kamoku_CD, h.hojo_CD, h.\"補助科目名\", k.\"科目名\" FROM " +
                      Store::qualified(Db::WWW, "hojokamoku") + " h LEFT JOIN " + Store::qualified(Db::WWW, "kamoku") +
                      " k ON k.code = h.kamoku_CD";
    std::vector<Value> params;
    if (!accountCode.empty()) {
        sql += " WHERE h.kamoku_CD=?";
        params.push_back(accountCode);
    }
    sql += " ORDER BY h.kamoku_CD, h.hojo_CD";
    std::vector<PickerRow> rows;
    for (const auto& r : store.query(sql, params)) {
        PickerRow row;
        row.key = r.getText("kamoku_CD");
        row.code = r.getText("hojo_CD");
        row.name = r.getText("補助科目名");
        row.accountName = r.getText("科目名");
        rows.push_back(row);
    }
    return rows;
}

std::size_t nearestRow(const std::vector<PickerRow>& rows, const std::string& key, bool numeric) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        bool atOrAfter = numeric ? std::stoll(util::isDigits(rows[i].key) ? rows[i].key : "0") >=
                                       std::stoll(util::isDigits(key) ? key : "0")
                                 : rows[i].key >= key;
        if (atOrAfter)
            return i;
    }
    return rows.empty() ? 0 : rows.size() - 1;
}

std::size_t nearestChoosableRow(const std::vector<PickerRow>& rows, const std::string& key) {
    for (std::size_t i = nearestRow(rows, key); i < rows.size(); ++i)
        if (rows[i].choosable && rows[i].key >= key)
            return i;
    return nearestRow(rows, key);
}

PickerAction pickerKey(const std::vector<PickerRow>& rows, std::size_t current, std::string& jumpText, PickerKey key,
                       char digit) {
    if (rows.empty())
        return {};
    if (key == PickerKey::Digit) {
        jumpText += digit;
        return {};
    }
    if (jumpText.empty()) {
        if (key == PickerKey::Enter && current < rows.size() && rows[current].choosable)
            return {PickerAction::Choose, current};
        return {PickerAction::MoveTo, std::min(current + 1, rows.size() - 1)};
    }
    if (key == PickerKey::Enter) {
        // Fund lines jump on their sequence number, the others on the code text.
        bool numeric = !rows.empty() && rows.front().sno.has_value();
        std::size_t to = nearestRow(rows, jumpText, numeric);
        jumpText.clear();
        return {PickerAction::MoveTo, to};
    }
    return {};
}

int displayChoice(Store& store) {
    auto r = store.queryOne("SELECT P1 FROM " + Store::qualified(Db::HM, "Regist") + " WHERE ID=2");
    return r && r->getInt("P1") == 1 ? 1 : 0;
}

void setDisplayChoice(Store& store, int choice) {
    Transaction tx(store);
    std::string regist = Store::qualified(Db::HM, "Regist");
    if (!store.queryOne("SELECT 1 FROM " + regist + " WHERE ID=2"))
        store.exec("INSERT INTO " + regist + " (ID) VALUES (2)");
    store.exec("UPDATE " + regist + " SET P1=? WHERE ID=2", {std::int64_t(choice == 1 ? 1 : 0)});
    tx.commit();
}

std::vector<DisplayMarkRow> displayMarkRows(Store& store) {
    std::string cols = "code, \"科目名\", FlgA, FlgB, FlgC, FlgG, A00";
    for (int i = 0; i <= 20; ++i)
        cols += ", " + markColumn(i);
    std::vector<DisplayMarkRow> rows;
    auto opt = [](const store::Record& r, const char* f) {
        return r.isNull(f) ? std::optional<int>() : std::optional<int>(static_cast<int>(r.getInt(f)));
    };
    for (const auto& r :
         store.query("SELECT " + cols + " FROM " + Store::qualified(Db::AAA, "kamoku") + " ORDER BY code")) {
        DisplayMarkRow row;
        row.code = r.getText("code");
        row.name = r.getText("科目名");
        row.level = opt(r, "FlgA");
        row.side = opt(r, "FlgB");
        row.nature = opt(r, "FlgC");
        row.role = opt(r, "FlgG");
        row.total = opt(r, "A00");
        for (int i = 0; i <= 20; ++i)
            row.marks[i] = r.getInt(markColumn(i)) == 1;
        rows.push_back(row);
    }
    return rows;
}

std::array<std::string, 21> displayMarkTitles(Store& store, int* columnsInUse) {
    std::array<std::string, 21> titles;
    for (int i = 0; i <= 20; ++i) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%2d", i);
        titles[i] = buf;
    }
    for (const auto& r : store.query("SELECT code, \"Bumonmei\" FROM " + Store::qualified(Db::AAA, "BUMON") +
                                     " WHERE code BETWEEN 0 AND 20 ORDER BY code")) {
        std::string name = util::removeBlanks(r.getText("Bumonmei"));
        titles[static_cast<std::size_t>(r.getInt("code"))] = name.empty() ? " " : name;
    }
    titles[0] = "自動按分科目";
    if (columnsInUse) {
        int highest = 0;
        for (int i = 1; i <= 19; ++i)
            if (titles[i] != " ")
                highest = i;
        *columnsInUse = 1 + highest;
    }
    return titles;
}

bool displayMarkEditable(const DisplayMarkRow& row, int column) {
    if (row.level != 0 || column < 0 || column > 20)
        return false;
    if (column == 0)
        return row.total.value_or(0) != 0 || row.role == 1;
    return true;
}

bool toggleDisplayMark(Store& store, DisplayMarkRow& row, int column) {
    if (!displayMarkEditable(row, column))
        return false;
    row.marks[column] = !row.marks[column];
    store.exec("UPDATE " + Store::qualified(Db::AAA, "kamoku") + " SET " + markColumn(column) + "=? WHERE code=?",
               {row.marks[column] ? Value{std::int64_t(1)} : Value{}, row.code});
    return true;
}

void setAllDisplayMarks(Store& store, bool set, int columnsInUse) {
    std::string sets;
    for (int i = 0; i < columnsInUse && i <= 20; ++i) {
        std::string value = !set     ? "NULL"
                            : i == 0 ? "CASE WHEN FlgA=0 AND (ifnull(A00, 0)<>0 OR FlgG=1) THEN 1 END"
                                     : "CASE WHEN FlgA=0 THEN 1 END";
        sets += (sets.empty() ? "" : ", ") + markColumn(i) + "=" + value;
    }
    if (sets.empty())
        return;
    store.exec("UPDATE " + Store::qualified(Db::AAA, "kamoku") + " SET " + sets);
}

void setDisplayMarkColumn(Store& store, int column, bool set) {
    if (column < 0 || column > 20)
        return;
    store.exec("UPDATE " + Store::qualified(Db::AAA, "kamoku") + " SET " + markColumn(column) + "=" +
               (set ? "1" : "NULL"));
}

namespace {
std::vector<store::FieldDef> markFields() {
    std::vector<store::FieldDef> f{store::text("code", 5), store::text("科目名", 40)};
    for (int i = 0; i <= 20; ++i)
        f.push_back(store::int32(markColumn(i)));
    return f;
}
} // namespace

void exportDisplayMarks(Store& store, const std::string& file) {
    auto fields = markFields();
    std::string cols;
    for (const auto& f : fields)
        cols += (cols.empty() ? "" : ", ") + Store::quoteIdent(f.name);
    store::exportCsv(store, fields,
                     "SELECT " + cols + " FROM " + Store::qualified(Db::AAA, "kamoku") + " ORDER BY code", {}, file);
}

void importDisplayMarks(Store& store, const std::string& file) {
    // Read into a scratch table of exactly the exchanged fields, then merge by code.
    Transaction tx(store);
    store.dropTable(Db::AAA, "marks$csv");
    store.createTable(Db::AAA, {"marks$csv", markFields(), {}, {}});
    store::importCsv(store, file, Db::AAA, "marks$csv", store::KeyMode::SingleRow);
    std::string sets, cols = "code, \"科目名\"";
    for (int i = 0; i <= 20; ++i) {
        sets += (sets.empty() ? "" : ", ") + markColumn(i) + "=c." + markColumn(i);
        cols += ", " + markColumn(i);
    }
    std::string kamoku = Store::qualified(Db::AAA, "kamoku"), scratch = Store::qualified(Db::AAA, "marks$csv");
    store.exec("UPDATE " + kamoku + " AS k SET " + sets + " FROM " + scratch + " AS c WHERE k.code=c.code");
    store.exec("INSERT INTO " + kamoku + " (" + cols + ") SELECT " + cols + " FROM " + scratch +
               " c WHERE c.code IS NOT NULL AND NOT EXISTS (SELECT 1 FROM " + kamoku + " k WHERE k.code=c.code)");
    store.dropTable(Db::AAA, "marks$csv");
    tx.commit();
}

} // namespace koeki::masters
