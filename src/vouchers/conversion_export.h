#pragma once
// The conversion export: the masters, dictionaries and every voucher of the data path as CSV files
// in a folder, for moving to another accounting product. Descriptions are cleaned in the files
// only; the stored vouchers keep their text. No password or password hash is written.
#include "core/session.h"
#include "store/store.h"

#include <string>
#include <string_view>
#include <vector>

namespace koeki::vouchers {

struct ConversionResult {
    std::vector<std::string> files; // names written, in order
    int voucherLines = 0;
    std::string summary;
};

// Half-width blanks and commas removed, the half-width middle dot written "・", at most 40 CP932
// bytes without splitting a character.
std::string cleanConversionDescription(std::string_view text);

// Writes the files into `folder` (created when missing); each file replaces one of the same name.
ConversionResult conversionExport(store::Store& store, const std::string& folder);

} // namespace koeki::vouchers
