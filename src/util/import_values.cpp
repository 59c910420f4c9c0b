/*
 * Shared checks and display helpers for values read from outside files. readImportedAmount adds
 * the voucher limit and a reason text on top of parseAmount. shownValue builds on showControls to
 * make any bad value printable in a message of bounded size.
 */
#include "util/import_values.h"

#include "util/cp932.h"
#include "util/text.h"

#include <cstdio>

namespace koeki::util {

std::optional<Money> readImportedAmount(std::string_view text, std::string& why) {
    auto m = parseAmount(text);
    if (!m) {
        // A number too long even for parseAmount is still a number: say that it is too long.
        std::string digits = toHalfWidthDigits(trimBlanks(text));
        std::string_view d = digits;
        if (d.starts_with('-'))
            d.remove_prefix(1);
        why = !d.empty() && isDigits(d) ? kWhyAmountTooLong : kWhyNotAnAmount;
        return std::nullopt;
    }
    // Both bounds are inclusive: 9,999,999,999,999 passes, and 10,000,000,000,000 is too long.
    if (m->yen() > kMaxVoucherAmount || m->yen() < -kMaxVoucherAmount) {
        why = kWhyAmountTooLong;
        return std::nullopt;
    }
    return m;
}

std::string showControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, so multi-byte UTF-8 characters stay whole.
        if (u >= 0x20 && u != 0x7F) {
            out += c;
            continue;
        }
        switch (c) {
        case '\0':
            out += "\\0";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default: {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        }
        }
    }
    return out;
}

std::string shownValue(std::string_view text) {
    const std::string shown = showControls(text);
    // Bytes that are not UTF-8 (a broken file) are shown by their codes rather than passed on.
    std::string readable;
    // Escaping adds only ASCII, so the original bytes decide validity. On failure every byte from
    // 0x80 up becomes \xNN and ASCII stays as it is.
    if (isValidUtf8(shown)) {
        readable = shown;
    } else {
        for (const char c : shown) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x80) {
                readable += c;
            } else {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", u);
                readable += buf;
            }
        }
    }
    std::string cut = cutToCp932Width(readable, 40);
    // The ellipsis is added only when something was cut off.
    if (cut.size() < readable.size())
        cut += "…";
    return cut;
}

bool hasControl(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

} // namespace koeki::util
