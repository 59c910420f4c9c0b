#pragma once
// Vouchers to and from CSV files (CP932, CR LF): the 17 fields of denpyou1 in table order.
#include "core/session.h"
#include "store/store.h"

#include <string>

namespace koeki::vouchers {

inline constexpr const char* kMsgExportDone = "ＣＳＶ出力が完了しました。";
inline constexpr const char* kMsgImportDone = "データ読込が完了しました。";

// Lines of the vouchers numbered first … last (every unit), in number and line order.
void exportVouchers(store::Store& store, const std::string& file, int first, int last);

enum class ImportMode {
    Sync = 0, // 同期上書及び新規登録モード（伝票番号不変）: lines replace the lines with the same numbers
    Append = 1, // 無条件追加モード（伝票番号が変わる）: every voucher of the file gets a new number
};

struct ImportResult {
    int lines = 0;
    int vouchers = 0;
    int skippedLines = 0; // lines of other units (one sequence per unit)
};

// Reads a voucher file (CP932, or UTF-8 with or without a byte-order mark), streaming. Values in
// quotes may hold commas; the export's field-name line is skipped. With one sequence per unit only
// the vouchers of `unit` are taken; otherwise every voucher. Sub-account codes become three digits.
// Every line must be complete and valid (17 fields, codes and sub-accounts of the chart, amounts of
// at most 13 digits) and every voucher written must keep the rules of a saved voucher; a sync
// import keeps the file's numbers, which must lie in the unit's range, and replaces only vouchers
// of the same unit. A bad line refuses the whole file with a message naming it, and nothing is
// imported; so is a file that would import nothing. One transaction.
ImportResult importVouchers(store::Store& store, const core::Session& session, const std::string& file, ImportMode mode,
                            int unit);

// Regist row 501, P1: the import mode chosen last (Append before the first choice).
ImportMode lastImportMode(store::Store& store);
void setLastImportMode(store::Store& store, ImportMode mode);

} // namespace koeki::vouchers
