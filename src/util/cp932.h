#pragma once

// Shift_JIS (CP932) for a UTF-8 program: files exchanged with other programs are CP932, and
// field widths are counted in CP932 bytes.

#include <cstddef>
#include <string>
#include <optional>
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

// To UTF-8, or nullopt when a byte sequence is not CP932.
std::optional<std::string> decodeCp932Strict(std::string_view bytes);

// Whether bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// Reads a file's bytes in pieces and tells whether the whole of it is UTF-8 with at least one
// character outside ASCII: such a file is read as UTF-8 rather than CP932.
class Utf8Detector {
public:
    void feed(std::string_view bytes);
    bool looksLikeUtf8() const { return valid_ && need_ == 0 && sawMultibyte_; }

private:
    bool valid_ = true, sawMultibyte_ = false;
    int need_ = 0;                  // continuation bytes still expected
    unsigned char lo_ = 0x80, hi_ = 0xBF; // range of the next continuation byte
};

// Width in CP932 bytes after normalisation: ASCII and half-width katakana 1, others 2
// (an unmappable character counts 2, as it would once the user replaced it).
int cp932Width(std::string_view utf8);

// Longest prefix of utf8 on a character boundary whose width is at most maxBytes.
std::string cutToCp932Width(std::string_view utf8, int maxBytes);

// "「①」(U+2460)": names a character in a message to the user.
std::string describeCodePoint(char32_t c);

} // namespace koeki::util
