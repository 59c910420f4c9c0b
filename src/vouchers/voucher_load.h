#pragma once
// 期間指定した伝票の読込: the vouchers of a period appended from another data folder, for users who
// handed their data folder to an accounting office and kept entering vouchers meanwhile.
#include "core/session.h"
#include "store/store.h"
#include "util/date.h"

#include <optional>
#include <string>

namespace koeki::vouchers {

inline constexpr const char* kMsgConfirmVoucherLoad =
    "この処理を実行すると、読込先データから期間指定された伝票を読込ます。実行する前には必ず、バックアップを取ってください。"
    "実行してもよいですか。";
inline constexpr const char* kMsgVoucherLoadDone = "件の仕訳の読み込みが完了しました。";
inline constexpr const char* kMsgVoucherLoadTwice = "二度読み込みをすると、重複読込になりますのでご注意ください。";

struct VoucherLoadResult {
    int lines = 0, vouchers = 0;
    std::string message; // as shown to the user
};

// Appends the source folder's voucher lines dated from … to (every unit) in date order. Each source
// voucher becomes a new voucher with the next free number of its unit (one sequence, or the unit's
// range), so a voucher is never merged into another. Nothing checks for vouchers already present:
// loading twice appends twice. One transaction.
VoucherLoadResult loadVouchersFromFolder(store::Store& store, const core::Session& session, const std::string& folder,
                                         util::Date from, util::Date to);

// Regist row 220: the folder and period of the last load.
struct VoucherLoadSettings {
    std::string folder;
    util::Date from, to;
};
std::optional<VoucherLoadSettings> lastVoucherLoad(store::Store& store);
void saveVoucherLoad(store::Store& store, const VoucherLoadSettings& settings);

} // namespace koeki::vouchers
