#pragma once
// Values read from files made elsewhere (CSV files, another installation's folder): one amount
// rule for every importer, and values shown in messages with their control characters visible.
#include "util/money.h"

#include <optional>
#include <string>
#include <string_view>

namespace koeki::util {

inline constexpr const char* kWhyNotAnAmount = "金額は整数で書いてください";
inline constexpr const char* kWhyAmountTooLong = "金額は13桁（10兆円未満）までです";

// An amount as vouchers hold it: a whole number of at most 13 digits with its sign, written as
// parseAmount reads it ("1,234", "-1234", "△1,234", full-width digits). nullopt with `why` set to
// kWhyNotAnAmount or kWhyAmountTooLong otherwise. The text must not be empty.
std::optional<Money> readImportedAmount(std::string_view text, std::string& why);

// The text with every control character written out ("\0", "\t", "\r", "\n", "\x1B"), so a
// message about it shows where such a character is instead of being cut off by it.
std::string showControls(std::string_view text);

// The text shown in a message about a bad value: control characters written out, and cut to 40
// bytes with "…" when longer.
std::string shownValue(std::string_view text);

// True when the text holds a control character (below 0x20, or DEL).
bool hasControl(std::string_view text);

} // namespace koeki::util
