#pragma once
// Tables to and from comma-separated files in Shift_JIS (CP932) with CR LF, the format other
// programs exchange. Text is quoted with embedded quotes doubled, so every value reads back intact.
#include "store/table_copy.h"

#include <string>
#include <vector>

namespace koeki::store {

// Writes a header line of field names and one line per row. Numbers are written bare (money as
// whole yen), dates as "yyyy/mm/dd" in quotes, text in quotes. Throws Refusal when a text holds a
// character Shift_JIS cannot carry (the message names the row and field) or the file cannot be
// written; nothing is left half-written.
void exportCsv(Store& store, Db db, const std::string& table, const std::string& file, const RowFilter& filter = {});
// The same for the rows of a query whose columns are described by `fields`.
void exportCsv(Store& store, const std::vector<FieldDef>& fields, const std::string& sql,
               const std::vector<Value>& params, const std::string& file);

// CSV text (UTF-8) of rows, as exportCsv writes it before the conversion to Shift_JIS.
std::string csvText(const std::vector<FieldDef>& fields, const std::vector<Record>& rows);

struct ImportResult {
    int rows = 0; // rows written
};

// Reads a file written by exportCsv (or by a spreadsheet) into a table: the first line is skipped,
// values go to fields by position. SingleRow empties the table first and appends every row; the
// other modes overwrite the row with the same leading key values or append. Numeric fields lose
// thousands separators; a value that does not fit its field refuses the whole file with a message
// naming the line, and nothing is imported. A missing file imports nothing.
ImportResult importCsv(Store& store, const std::string& file, Db db, const std::string& table, KeyMode mode);

// CSV text (UTF-8) whose first line names the fields: each row is appended to the table, values
// going to the named fields. Refuses the whole text, naming the line, when a value does not fit.
ImportResult appendCsvTextByName(store::Store& store, const std::string& utf8, Db db, const std::string& table);

// Converts one CSV value for a field; nullopt when it does not fit (an empty value is null).
std::optional<Value> csvValueFor(const FieldDef& field, const std::string& text);

} // namespace koeki::store
