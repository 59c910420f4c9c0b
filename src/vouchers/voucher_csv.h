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
};

// Reads a voucher file. Values in quotes may hold commas; a header line (first value not a
// number) is skipped. With one sequence per unit only the lines of `unit` are taken; otherwise
// every line with a unit. Sub-account codes become three digits. Every voucher written must keep
// the rules of a saved voucher. A bad line refuses the whole file with a message naming it, and
// nothing is imported. One transaction.
ImportResult importVouchers(store::Store& store, const core::Session& session, const std::string& file, ImportMode mode,
                            int unit);

// Regist row 501, P1: the import mode chosen last (Append before the first choice).
ImportMode lastImportMode(store::Store& store);
void setLastImportMode(store::Store& store, ImportMode mode);

} // namespace koeki::vouchers
