/*
 * Converts between UTF-8 and Shift_JIS (CP932) through an ICU windows-31j converter held per
 * thread, and measures and trims UTF-8 text by its CP932 byte width. Each UTF-8 walk goes through
 * forEachCodePoint, and each outgoing character passes through normalisedChar first, so encoding,
 * width counting and cutting all judge the same code points. Encoding stops at the first character
 * without CP932 bytes. Decoding copies ASCII itself and hands the remaining byte runs to ICU,
 * which writes U+FFFD for bad bytes. Utf8Detector checks UTF-8 incrementally, keeping its state
 * between pieces of a file.
 */
#include "util/cp932.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>

namespace koeki::util {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Unassigned and illegal bytes become U+FFFD. ICU's default would write U+001A for some single
// bytes, which is a real control character in the decoded text.
void U_CALLCONV toUnicodeReplacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                                     UConverterCallbackReason reason, UErrorCode* err) {
    // Reasons after UCNV_IRREGULAR (reset, close, clone) are housekeeping calls with no bad input,
    // so they leave the output and the error untouched.
    if (reason > UCNV_IRREGULAR)
        return;
    static const UChar replacement = 0xFFFD;
    *err = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, err);
}

class Converter {
public:
    Converter() {
        UErrorCode err = U_ZERO_ERROR;
        // A UConverter holds conversion state, so each instance is used by one thread only (see
        // converter()).
        cnv_ = ucnv_open("windows-31j", &err);
        if (U_FAILURE(err))
            throw std::runtime_error("ICU converter windows-31j is not available");
        // Never the default substitute callback: it silently writes FC FC.
        ucnv_setFromUCallBack(cnv_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        // The from-Unicode STOP callback makes an unmappable character an error, which encodeChar
        // turns into nullopt.
        ucnv_setToUCallBack(cnv_, toUnicodeReplacement, nullptr, nullptr, nullptr, &err);
        if (U_FAILURE(err)) {
            // The converter opened, so it is closed before throwing; the destructor never runs for
            // a constructor that throws.
            ucnv_close(cnv_);
            throw std::runtime_error("ICU converter windows-31j cannot be configured");
        }
    }
    ~Converter() { ucnv_close(cnv_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    UConverter* get() const { return cnv_; }

private:
    UConverter* cnv_ = nullptr;
};

UConverter* converter() {
    // One converter per thread, opened on the first call in that thread; a missing converter
    // throws from here on that first call.
    thread_local Converter cnv;
    return cnv.get();
}

// Calls f(codePoint) for each character; broken UTF-8 arrives as U+FFFD.
template <typename F> void forEachCodePoint(std::string_view utf8, F&& f) {
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        // U8_NEXT advances i past the character, or past the ill-formed bytes, and sets c negative
        // for them; start..i are the byte offsets handed to f, and f returning false stops the
        // walk.
        U8_NEXT(s, i, length, c);
        if (!f(c < 0 ? kReplacement : static_cast<char32_t>(c), static_cast<std::size_t>(start),
               static_cast<std::size_t>(i)))
            return;
    }
}

void appendUtf8(std::string& out, char32_t c) {
    // U8_APPEND_UNSAFE does no checking, so values no UTF-8 can hold are replaced first rather
    // than written as invalid bytes.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = kReplacement;
    std::array<uint8_t, 4> buf{};
    int32_t n = 0;
    U8_APPEND_UNSAFE(buf.data(), n, static_cast<UChar32>(c));
    out.append(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(n));
}

// Callers apply this before encoding or measuring, so a character typed in its Unicode form is
// judged by the CP932 form it will be written as.
char32_t normalisedChar(char32_t c) {
    switch (c) {
    case 0x301C:
        return 0xFF5E; // 〜 → ～
    case 0x2212:
        return 0xFF0D; // − → －
    case 0x2016:
        return 0x2225; // ‖ → ∥
    case 0x2014:
        return 0x2015; // — → ―
    case 0x00A2:
        return 0xFFE0; // ¢ → ￠
    case 0x00A3:
        return 0xFFE1; // £ → ￡
    case 0x00AC:
        return 0xFFE2; // ¬ → ￢
    default:
        return c;
    }
}

// The CP932 bytes of one (normalised) character, or nullopt when it has none.
// ASCII is handled here: ICU's table rotates 0x1A, 0x1C and 0x7F, which CP932 files do not.
std::optional<std::string> encodeChar(char32_t c) {
    if (c < 0x80)
        return std::string(1, static_cast<char>(c));
    if (c == kReplacement) // decoded garbage, not a character the user wrote
        return std::nullopt;
    std::array<UChar, 2> u{};
    int32_t n = 0;
    // Non-BMP characters need a surrogate pair, hence two UTF-16 units.
    U16_APPEND_UNSAFE(u.data(), n, static_cast<UChar32>(c));
    // A CP932 character is at most two bytes, so eight bytes leave spare room.
    std::array<char, 8> out{};
    UErrorCode err = U_ZERO_ERROR;
    const int32_t len = ucnv_fromUChars(converter(), out.data(), static_cast<int32_t>(out.size()), u.data(), n, &err);
    if (U_FAILURE(err) || len <= 0)
        return std::nullopt;
    return std::string(out.data(), static_cast<std::size_t>(len));
}

int charWidth(char32_t c) {
    // Half-width katakana U+FF61..U+FF9F are single bytes in CP932; listing them here spares a
    // converter call.
    if (c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F))
        return 1;
    const auto bytes = encodeChar(c);
    // A mapped character yields its real byte count; an unmappable one counts 2, as the header
    // states.
    return bytes ? static_cast<int>(bytes->size()) : 2;
}

bool isLeadByte(uint8_t b) {
    // Lead bytes of a two-byte CP932 character: 0x81..0x9F and 0xE0..0xFC.
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool isTrailByte(uint8_t b) {
    // Trail bytes include 0x40..0x7E, which are ASCII values too; decodeCp932 must not copy those
    // as ASCII after a lead byte.
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

void decodeRun(std::string& out, std::string_view run) {
    if (run.empty())
        return;
    UErrorCode err = U_ZERO_ERROR;
    // Twice the byte count plus two UTF-16 units of room, so the output buffer is never the reason
    // the call fails.
    std::u16string u(run.size() * 2 + 2, u'\0');
    const int32_t n = ucnv_toUChars(converter(), reinterpret_cast<UChar*>(u.data()), static_cast<int32_t>(u.size()),
                                    run.data(), static_cast<int32_t>(run.size()), &err);
    if (U_FAILURE(err)) {
        // A failed call on the whole run gives one U+FFFD in its place, not one per byte.
        appendUtf8(out, kReplacement);
        return;
    }
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U16_NEXT(u.data(), i, n, c);
        appendUtf8(out, static_cast<char32_t>(c));
    }
}

} // namespace

std::string normaliseForCp932(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    // begin and end are byte offsets in utf8, so unchanged characters are copied from the source
    // rather than re-encoded.
    forEachCodePoint(utf8, [&](char32_t c, std::size_t begin, std::size_t end) {
        const char32_t n = normalisedChar(c);
        if (n == c)
            out.append(utf8.substr(begin, end - begin)); // keeps broken bytes as they were
        else
            appendUtf8(out, n);
        return true;
    });
    return out;
}

Cp932Result encodeCp932(std::string_view utf8) {
    Cp932Result result;
    result.ok = true;
    result.bytes.reserve(utf8.size());
    std::size_t index = 0;
    forEachCodePoint(utf8, [&](char32_t c, std::size_t, std::size_t) {
        // badChar keeps c as the caller wrote it, before normalisation; index counts code points,
        // not bytes, matching badIndex.
        const auto bytes = encodeChar(normalisedChar(c));
        if (!bytes) {
            // Replacing result drops the bytes already encoded, so a failure never carries a
            // partial text.
            result = Cp932Result{false, {}, c, index};
            return false;
        }
        result.bytes += *bytes;
        ++index;
        return true;
    });
    return result;
}

std::string decodeCp932(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    // ASCII bytes are copied directly (see encodeChar); the rest goes to ICU in runs that end on
    // character boundaries.
    std::size_t runStart = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Runs break only at ASCII bytes; a lead byte keeps its trail with it, so the run is split
        // only between characters.
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b < 0x80) {
            decodeRun(out, bytes.substr(runStart, i - runStart));
            out += static_cast<char>(b);
            runStart = ++i;
        } else if (isLeadByte(b) && i + 1 < bytes.size() && isTrailByte(static_cast<uint8_t>(bytes[i + 1]))) {
            i += 2;
        } else {
            // A byte that is not a lead, or a lead without a valid trail, is still passed to ICU
            // within the run, which replaces it.
            ++i;
        }
    }
    // Flushes the bytes after the last ASCII byte; an empty run adds nothing.
    decodeRun(out, bytes.substr(runStart));
    return out;
}

std::optional<std::string> decodeCp932Strict(std::string_view bytes) {
    std::string out = decodeCp932(bytes);
    // CP932 has no code for U+FFFD, so its presence marks a byte sequence that was not CP932.
    if (out.find("\xEF\xBF\xBD") != std::string::npos)
        return std::nullopt;
    return out;
}

void Utf8Detector::feed(std::string_view bytes) {
    for (const char ch : bytes) {
        // Once invalid, later pieces are ignored: the verdict cannot recover.
        if (!valid_)
            return;
        const auto b = static_cast<unsigned char>(ch);
        // Inside a multibyte sequence: the byte must fall in lo_..hi_, then later continuation
        // bytes fall back to the plain 0x80..0xBF range.
        if (need_ > 0) {
            if (b < lo_ || b > hi_) {
                valid_ = false;
                return;
            }
            lo_ = 0x80;
            hi_ = 0xBF;
            --need_;
            continue;
        }
        // ASCII outside a sequence changes nothing; a file that is only ASCII never sets
        // sawMultibyte_.
        if (b < 0x80)
            continue;
        sawMultibyte_ = true;
        // 0xC0 and 0xC1 are left out because they only start overlong two-byte forms.
        if (b >= 0xC2 && b <= 0xDF) {
            need_ = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need_ = 2;
            // After 0xE0 the next byte must be 0xA0 or more (no overlong forms); after 0xED at
            // most 0x9F (no surrogates D800..DFFF).
            lo_ = b == 0xE0 ? 0xA0 : 0x80;
            hi_ = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need_ = 3;
            // After 0xF0 at least 0x90 (no overlong forms); after 0xF4 at most 0x8F (nothing past
            // U+10FFFF).
            lo_ = b == 0xF0 ? 0x90 : 0x80;
            hi_ = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            // Stray continuation bytes 0x80..0xBF, 0xC0, 0xC1 and 0xF5..0xFF cannot start a
            // character.
            valid_ = false;
        }
    }
}

bool isValidUtf8(std::string_view bytes) {
    Utf8Detector d;
    d.feed(bytes);
    // looksLikeUtf8 needs a multibyte character, so plain ASCII is accepted by the second test; a
    // sequence cut off at the end fails both, since need_ is not zero and a byte 0x80 or above is
    // present.
    return d.looksLikeUtf8() || (bytes.end() == std::find_if(bytes.begin(), bytes.end(), [](char c) {
                                     return static_cast<unsigned char>(c) >= 0x80;
                                 }));
}

int cp932Width(std::string_view utf8) {
    int width = 0;
    forEachCodePoint(utf8, [&](char32_t c, std::size_t, std::size_t) {
        width += charWidth(normalisedChar(c));
        return true;
    });
    return width;
}

std::string cutToCp932Width(std::string_view utf8, int maxBytes) {
    int width = 0;
    std::size_t cut = 0;
    // Example with maxBytes 2: "aあb" counts a → 1 (cut 1), あ → 3, which is over, so the walk stops
    // and "a" is returned; a maxBytes of 0 or less returns empty text.
    forEachCodePoint(utf8, [&](char32_t c, std::size_t, std::size_t end) {
        width += charWidth(normalisedChar(c));
        if (width > maxBytes)
            return false;
        cut = end;
        return true;
    });
    return std::string(utf8.substr(0, cut));
}

std::string describeCodePoint(char32_t c) {
    std::string out = "「";
    appendUtf8(out, c);
    std::array<char, 24> hex{};
    // The UTF-8 corner bracket is three bytes; the buffer holds it, the text and the hex digits of
    // any char32_t, with room to spare.
    std::snprintf(hex.data(), hex.size(), "」(U+%04X)", static_cast<unsigned>(c));
    return out + hex.data();
}

} // namespace koeki::util
