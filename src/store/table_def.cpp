/*
 * Maps field definitions to SQL declared types and back, and looks fields up by name in a table
 * definition.
 */
#include "store/table_def.h"

#include <cctype>
#include <cstdlib>

namespace koeki::store {

// A linear search with exact, case-sensitive names; the first match wins, and nullptr means there
// is no such field.
const FieldDef* TableDef::field(const std::string& fieldName) const {
    for (const auto& f : fields)
        if (f.name == fieldName)
            return &f;
    return nullptr;
}

std::string declaredType(const FieldDef& f) {
    switch (f.type) {
    case FieldType::Text:
        return "CHAR(" + std::to_string(f.width) + ")";
    case FieldType::VarText:
        return "VARCHAR(" + std::to_string(f.width) + ")";
    case FieldType::Int16:
        return "SMALLINT";
    case FieldType::Int32:
        return "INTEGER";
    case FieldType::Money:
        return "MONEY";
    case FieldType::Real:
        return "DOUBLE";
    case FieldType::Date:
        return "DATE";
    case FieldType::Boolean:
        return "BOOLEAN";
    }
    return "INTEGER";
}

// Upper-cases the declared type first, so "char(40)" reads as Text 40. A text type without a
// parenthesis reads with width 0. Other types must match a whole keyword, so "BIGINT" reads as
// Text 0.
FieldDef fieldFromDeclared(const std::string& name, const std::string& declared) {
    std::string up;
    for (char c : declared)
        up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto width = [&]() {
        auto open = up.find('(');
        return open == std::string::npos ? 0 : std::atoi(up.c_str() + open + 1);
    };
    if (up.rfind("VARCHAR", 0) == 0)
        return {name, FieldType::VarText, width()};
    if (up.rfind("CHAR", 0) == 0)
        return {name, FieldType::Text, width()};
    if (up == "SMALLINT")
        return {name, FieldType::Int16, 0};
    if (up == "INTEGER" || up == "INT")
        return {name, FieldType::Int32, 0};
    if (up == "MONEY")
        return {name, FieldType::Money, 0};
    if (up == "DOUBLE" || up == "REAL")
        return {name, FieldType::Real, 0};
    if (up == "DATE")
        return {name, FieldType::Date, 0};
    if (up == "BOOLEAN")
        return {name, FieldType::Boolean, 0};
    return {name, FieldType::Text, 0};
}

// Date and Boolean count as numeric here, so csvValueFor excludes them itself.
bool isNumeric(FieldType t) {
    return t != FieldType::Text && t != FieldType::VarText;
}

} // namespace koeki::store
