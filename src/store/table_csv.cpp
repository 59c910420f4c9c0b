/*
 * Moves table rows to and from comma-separated text. Exports build each line in UTF-8 with addRow,
 * then encode it to CP932 before writing, refusing with the line and field when a character cannot
 * be encoded. Imports parse the text into rows and turn each value into a typed Value through
 * csvValueFor. importCsv maps values to fields by position and appendCsvTextByName by the header's
 * field names. Both refuse with a line number on an unclosed quote or on a value that does not
 * fit.
 */
#include "store/table_csv.h"

#include "util/cp932.h"
#include "util/csv.h"
#include "util/date.h"
#include "util/errors.h"
#include "util/files.h"
#include "util/money.h"
#include "util/text.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace koeki::store {

namespace {

// Dates are stored as integers; one that does not form a valid date is written as an empty field.
std::string dateText(const Value& v) {
    auto d = util::Date::fromInt(static_cast<int>(asInt(v)));
    return d.isValid() ? d.toSlashString() : "";
}

// Refuses one line of CSV text that CP932 cannot carry, naming the line and the field.
void toCp932OrRefuse(const std::string& text, const std::vector<FieldDef>& fields, int line) {
    // Reparses the line only to find which value fails. The reported line is the caller's count,
    // since the text holds a single CSV line. The closing throw covers the case where no single
    // value fails, so this function never returns normally.
    auto rows = util::parseCsv(text);
    for (auto& r : rows) {
        r.line = line;
        for (std::size_t i = 0; i < r.values.size(); ++i) {
            auto e = util::encodeCp932(r.values[i]);
            if (!e.ok) {
                std::string field = i < fields.size() ? fields[i].name : std::to_string(i + 1);
                throw Refusal(std::to_string(r.line) + "行目の「" + field + "」に Shift_JIS で保存できない文字 " +
                              util::describeCodePoint(e.badChar) + " があります。");
            }
        }
    }
    throw Refusal("Shift_JIS で保存できない文字があります。");
}

// The whole string must be consumed and must fit in 64 bits, so "12a", "" and "+5" all fail.
bool parseInteger(const std::string& s, std::int64_t& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

} // namespace

namespace {

// Walks the field definitions, not the row: a short row gets null for its missing values and extra
// values are ignored. A null of any type comes out as an empty field. Money, Int16 and Int32 take
// the default branch and are written as whole integers.
void addRow(util::CsvWriter& w, const std::vector<FieldDef>& fields, const std::vector<Value>& row) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Value& v = i < row.size() ? row[i] : Value{};
        switch (fields[i].type) {
        case FieldType::Text:
        case FieldType::VarText:
            w.add(asText(v), true);
            break;
        case FieldType::Date:
            w.add(isNull(v) ? "" : dateText(v), true);
            break;
        case FieldType::Boolean:
            w.add(isNull(v) ? "" : (asInt(v) ? "True" : "False"), true);
            break;
        case FieldType::Real:
            w.add(asText(v), false);
            break;
        default:
            w.add(isNull(v) ? "" : std::to_string(asInt(v)), false);
            break;
        }
    }
    w.endLine();
}

std::string headerLine(const std::vector<FieldDef>& fields) {
    util::CsvWriter w;
    for (const auto& f : fields)
        w.add(f.name, true);
    w.endLine();
    return w.text();
}

} // namespace

std::string csvText(const std::vector<FieldDef>& fields, const std::vector<Record>& rows) {
    util::CsvWriter w;
    for (const auto& f : fields)
        w.add(f.name, true);
    w.endLine();
    for (const auto& row : rows)
        addRow(w, fields, row.values());
    return w.text();
}

// Writes into the path util::writeOutputFile passes in. Each line is encoded on its own, so the
// first unencodable line refuses before later rows are read.
void exportCsv(Store& store, const std::vector<FieldDef>& fields, const std::string& sql,
               const std::vector<Value>& params, const std::string& file) {
    // Row by row, so a year of vouchers is never held whole.
    util::writeOutputFile(file, openDatabaseFiles(), [&](const std::string& temp) {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        auto put = [&](const std::string& utf8, int line) {
            auto enc = util::encodeCp932(utf8);
            if (!enc.ok)
                toCp932OrRefuse(utf8, fields, line);
            out.write(enc.bytes.data(), static_cast<std::streamsize>(enc.bytes.size()));
        };
        put(headerLine(fields), 1);
        auto st = store.prepare(sql);
        st.bindAll(params);
        std::vector<Value> values;
        int line = 1;
        while (st.step()) {
            values.clear();
            for (int i = 0; i < st.columnCount(); ++i)
                values.push_back(st.value(i));
            util::CsvWriter w;
            addRow(w, fields, values);
            put(w.text(), ++line);
        }
        // Flushing before the state check makes a failed write surface here as an exception.
        out.flush();
        if (!out)
            throw std::runtime_error("cannot write " + temp);
    });
}

void exportCsv(Store& store, Db db, const std::string& table, const std::string& file, const RowFilter& filter) {
    auto def = store.tableDef(db, table);
    std::string sql = "SELECT * FROM " + Store::qualified(db, def.name);
    if (!filter.where.empty())
        sql += " WHERE " + filter.where;
    // Defaults to rowid so that the row order of an export does not depend on how the query is
    // planned.
    sql += " ORDER BY " + (filter.orderBy.empty() ? std::string("rowid") : filter.orderBy);
    exportCsv(store, def.fields, sql, filter.params, file);
}

std::optional<Value> csvValueFor(const FieldDef& field, const std::string& raw) {
    std::string text = raw;
    // isNumeric counts Date and Boolean as numeric, so they are excluded here. Only integer, money
    // and real fields lose their commas, so "1,200" becomes "1200".
    if (isNumeric(field.type) && field.type != FieldType::Boolean && field.type != FieldType::Date) {
        // Thousands separators belong to numbers only; text keeps its commas.
        std::string digits;
        for (char c : util::toHalfWidthDigits(util::trimBlanks(text)))
            if (c != ',')
                digits += c;
        text = digits;
    }
    // Checked after cleaning, so an empty text field and a numeric field holding only commas both
    // become null. Text fields are not trimmed, so a lone blank stays a value.
    if (text.empty())
        return Value{};
    switch (field.type) {
    case FieldType::Text:
    case FieldType::VarText:
        return Value{util::cutToCp932Width(text, field.width)};
    case FieldType::Int16:
    case FieldType::Int32: {
        std::int64_t v;
        if (!parseInteger(text, v))
            return std::nullopt;
        if (field.type == FieldType::Int16 && (v < -32768 || v > 32767))
            return std::nullopt;
        return Value{v};
    }
    case FieldType::Money: {
        auto m = util::parseAmount(text);
        if (!m)
            return std::nullopt;
        return Value{m->yen()};
    }
    case FieldType::Real: {
        char* end = nullptr;
        double d = std::strtod(text.c_str(), &end);
        // The whole text must parse and be finite, so "1e400", which overflows to infinity, is
        // refused.
        if (end != text.c_str() + text.size() || !std::isfinite(d))
            return std::nullopt;
        return Value{d};
    }
    case FieldType::Date: {
        auto d = util::Date::parse(util::trimBlanks(text));
        if (!d || !d->isValid())
            return std::nullopt;
        return Value{std::int64_t(d->toInt())};
    }
    case FieldType::Boolean: {
        std::string t = util::trimBlanks(text);
        if (t == "True" || t == "TRUE" || t == "true" || t == "1")
            return Value{std::int64_t(1)};
        if (t == "False" || t == "FALSE" || t == "false" || t == "0")
            return Value{std::int64_t(0)};
        return std::nullopt;
    }
    }
    return std::nullopt;
}

ImportResult appendCsvTextByName(Store& store, const std::string& utf8, Db db, const std::string& table) {
    ImportResult result;
    std::vector<util::CsvRow> rows;
    try {
        // An unclosed quote refuses the whole text, with the line the parse error reports.
        rows = util::parseCsv(utf8);
    } catch (const util::CsvParseError& e) {
        throw Refusal(std::to_string(e.line) + "行目の引用符が閉じられていません。");
    }
    if (rows.empty())
        return result;
    auto def = store.tableDef(db, table);
    std::vector<const FieldDef*> fields;
    std::string cols, marks;
    // The first row names the target fields; an unknown name refuses before anything is written.
    for (const auto& name : rows.front().values) {
        const FieldDef* f = def.field(name);
        if (!f)
            throw Refusal("1行目の項目名「" + name + "」は " + table + " にありません。");
        fields.push_back(f);
        cols += (cols.empty() ? "" : ", ") + Store::quoteIdent(name);
        marks += marks.empty() ? "?" : ", ?";
    }
    Transaction tx(store);
    auto insert =
        store.prepare("INSERT INTO " + Store::qualified(db, def.name) + " (" + cols + ") VALUES (" + marks + ")");
    // Rows start after the header. A row shorter than the header leaves its last fields null, and
    // values beyond the header are ignored. Rows inserted before a failing one stay uncommitted,
    // since commit is reached only after the last row.
    for (std::size_t r = 1; r < rows.size(); ++r) {
        std::vector<Value> values(fields.size());
        for (std::size_t i = 0; i < fields.size() && i < rows[r].values.size(); ++i) {
            auto v = csvValueFor(*fields[i], rows[r].values[i]);
            if (!v)
                throw Refusal(std::to_string(rows[r].line) + "行目の「" + fields[i]->name + "」の値「" +
                              rows[r].values[i] + "」が正しくありません。");
            values[i] = *v;
        }
        insert.reset();
        insert.bindAll(values);
        insert.step();
        ++result.rows;
    }
    tx.commit();
    return result;
}

ImportResult importCsv(Store& store, const std::string& file, Db db, const std::string& table, KeyMode mode) {
    ImportResult result;
    std::error_code ec;
    // A missing file returns zero rows. An error while checking is treated the same way, because
    // the error code only keeps exists from throwing.
    if (!std::filesystem::exists(file, ec))
        return result;
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<util::CsvRow> rows;
    try {
        rows = util::parseCsv(util::decodeCp932(bytes));
    } catch (const util::CsvParseError& e) {
        throw Refusal(std::to_string(e.line) + "行目の引用符が閉じられていません。");
    }

    auto def = store.tableDef(db, table);
    std::vector<std::vector<Value>> values;
    // Every value is converted before the transaction opens, so a refusal leaves the table
    // untouched, even in SingleRow mode.
    for (std::size_t r = 1; r < rows.size(); ++r) { // line 1 holds the field names
        const auto& row = rows[r];
        std::vector<Value> v;
        // Values map to fields by position. A row may fill fewer fields than the table has, and at
        // most 1001 values per row are read.
        for (std::size_t i = 0; i < row.values.size() && i < def.fields.size() && i < 1001; ++i) {
            auto converted = csvValueFor(def.fields[i], row.values[i]);
            if (!converted)
                throw Refusal(std::to_string(row.line) + "行目の「" + def.fields[i].name + "」の値「" + row.values[i] +
                              "」が正しくありません。取り込みを中止しました。");
            v.push_back(*converted);
        }
        values.push_back(std::move(v));
    }

    Transaction tx(store);
    if (mode == KeyMode::SingleRow)
        store.emptyTable(db, def.name);
    int keys = static_cast<int>(mode);
    for (const auto& v : values) {
        // A row with no values is skipped and not counted.
        if (v.empty())
            continue;
        std::string cols, marks, sets;
        for (std::size_t i = 0; i < v.size(); ++i) {
            auto q = Store::quoteIdent(def.fields[i].name);
            cols += (i ? ", " : "") + q;
            marks += i ? ", ?" : "?";
            sets += (i ? ", " : "") + q + "=?";
        }
        std::optional<Value> target;
        // Rows with fewer values than key fields are appended without a lookup. Keys compare with
        // IS, so null keys match, and a row written earlier from the same file can be overwritten
        // by a later one. Example: in TwoFields mode the row A,1,500 updates the row whose first
        // two fields are A and 1, or else is inserted.
        if (keys > 0 && static_cast<int>(v.size()) >= keys) {
            std::string where;
            std::vector<Value> keyValues;
            for (int k = 0; k < keys; ++k) {
                where += (k ? " AND " : "") + Store::quoteIdent(def.fields[k].name) + " IS ?";
                keyValues.push_back(v[k]);
            }
            auto found = store.queryOne(
                "SELECT rowid FROM " + Store::qualified(db, def.name) + " WHERE " + where + " LIMIT 1", keyValues);
            if (found)
                target = found->at(0);
        }
        if (target) {
            auto params = v;
            params.push_back(*target);
            store.exec("UPDATE " + Store::qualified(db, def.name) + " SET " + sets + " WHERE rowid=?", params);
        } else {
            store.exec("INSERT INTO " + Store::qualified(db, def.name) + " (" + cols + ") VALUES (" + marks + ")", v);
        }
        ++result.rows;
    }
    tx.commit();
    return result;
}

} // namespace koeki::store
