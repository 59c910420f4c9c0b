/*
 * Reads a Value as an integer, a real or text, whatever alternative it holds; null reads as 0 or
 * as the empty string.
 */
#include "store/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace koeki::store {

// Reals are truncated toward zero, so −2.7 gives −2. Strings skip leading spaces and read their
// leading digits: "12abc" gives 12, while "abc" or an overflowing number gives 0.
std::int64_t asInt(const Value& v) {
    if (auto i = std::get_if<std::int64_t>(&v))
        return *i;
    if (auto d = std::get_if<double>(&v))
        return static_cast<std::int64_t>(std::trunc(*d));
    if (auto s = std::get_if<std::string>(&v)) {
        std::int64_t out = 0;
        auto first = s->data(), last = s->data() + s->size();
        while (first < last && *first == ' ')
            ++first;
        std::from_chars(first, last, out);
        return out;
    }
    return 0;
}

double asReal(const Value& v) {
    if (auto i = std::get_if<std::int64_t>(&v))
        return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&v))
        return *d;
    if (auto s = std::get_if<std::string>(&v))
        return std::strtod(s->c_str(), nullptr);
    return 0;
}

std::string asText(const Value& v) {
    if (auto i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) {
        char buf[64];
        // Up to 15 significant digits, so 0.1 prints as "0.1".
        std::snprintf(buf, sizeof buf, "%.15g", *d);
        return buf;
    }
    if (auto s = std::get_if<std::string>(&v))
        return *s;
    return {};
}

} // namespace koeki::store
