#pragma once

// Shift_JIS (CP932) for a UTF-8 program: files exchanged with other programs are CP932, and
// field widths are counted in CP932 bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace koeki::util {

// Replaces the characters that input methods produce but CP932 spells with another code point
// (〜 U+301C → ～ U+FF5E, − U+2212 → － U+FF0D, ‖ → ∥, — → ―, ¢ £ ¬ → their full-width forms).
std::string normaliseForCp932(std::string_view utf8);

struct Cp932Result {
    bool ok = false;
    std::string bytes;
    char32_t badChar = 0;     // first character without a CP932 code (U+FFFD for broken UTF-8)
    std::size_t badIndex = 0; // its index in code points of the input
};

// Normalises, then encodes. Never substitutes: an unmappable character fails the whole text.
Cp932Result encodeCp932(std::string_view utf8);

// To UTF-8; invalid or unassigned byte sequences become U+FFFD.
std::string decodeCp932(std::string_view bytes);

// Width in CP932 bytes after normalisation: ASCII and half-width katakana 1, others 2
// (an unmappable character counts 2, as it would once the user replaced it).
int cp932Width(std::string_view utf8);

// Longest prefix of utf8 on a character boundary whose width is at most maxBytes.
std::string cutToCp932Width(std::string_view utf8, int maxBytes);

// "「①」(U+2460)": names a character in a message to the user.
std::string describeCodePoint(char32_t c);

} // namespace koeki::util
