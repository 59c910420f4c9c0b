#pragma once
// Field and index definitions of the program's tables. Widths of text fields count Shift_JIS bytes;
// SQLite keeps the declared type ("CHAR(40)") so the width can be read back from the schema.
#include <optional>
#include <string>
#include <vector>

namespace koeki::store {

enum class FieldType { Text, VarText, Int16, Int32, Money, Real, Date, Boolean };

struct FieldDef {
    std::string name;
    FieldType type = FieldType::Int32;
    int width = 0; // text fields only
};

struct IndexDef {
    std::string name; // as the program names it ("FlgCBcode"); stored as <table>_<name>
    std::vector<std::string> fields;
};

struct TableDef {
    std::string name;
    std::vector<FieldDef> fields;
    std::vector<std::string> primaryKey; // empty: no key
    std::vector<IndexDef> indexes;

    const FieldDef* field(const std::string& fieldName) const;
};

std::string declaredType(const FieldDef& f);
// Reads a declared type written by declaredType back (unknown types read as Text 0).
FieldDef fieldFromDeclared(const std::string& name, const std::string& declared);

bool isNumeric(FieldType t);

// Shorthands for writing table definitions.
inline FieldDef text(std::string n, int w) {
    return {std::move(n), FieldType::Text, w};
}
inline FieldDef varText(std::string n, int w) {
    return {std::move(n), FieldType::VarText, w};
}
inline FieldDef int16(std::string n) {
    return {std::move(n), FieldType::Int16, 0};
}
inline FieldDef int32(std::string n) {
    return {std::move(n), FieldType::Int32, 0};
}
inline FieldDef money(std::string n) {
    return {std::move(n), FieldType::Money, 0};
}
inline FieldDef real(std::string n) {
    return {std::move(n), FieldType::Real, 0};
}
inline FieldDef date(std::string n) {
    return {std::move(n), FieldType::Date, 0};
}
inline FieldDef boolean(std::string n) {
    return {std::move(n), FieldType::Boolean, 0};
}

} // namespace koeki::store
