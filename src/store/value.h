#pragma once
// A field value as it comes from or goes to the table store. Null stays apart from 0 and "".
#include <cstdint>
#include <string>
#include <variant>

namespace koeki::store {

using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

inline bool isNull(const Value& v) {
    return std::holds_alternative<std::monostate>(v);
}

// Null reads as 0 / "" unless a caller asks with isNull first.
std::int64_t asInt(const Value& v);
double asReal(const Value& v);
std::string asText(const Value& v);

} // namespace koeki::store
