#pragma once
// Batch operations on the stored vouchers of the data path (補助作業): code replacement, moving
// vouchers to another unit, tax classes in bulk, deleting a range, renumbering. Each runs in one
// transaction and returns how many voucher lines it changed; a refusal (Refusal) changes nothing.
#include "core/session.h"
#include "store/store.h"
#include "util/date.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace koeki::vouchers {

inline constexpr const char* kMsgMaintenanceHeading =
    "この操作を実行すると、データは元には復元できませんので、バックアップコピーをしてから行ってください。";
inline constexpr const char* kMsgConfirmAccountReplace = "科目コードの変更を行います。";
inline constexpr const char* kMsgConfirmSubReplace = "補助科目コードの変更を行います。";
inline constexpr const char* kMsgMissingSubCode = "は存在しない補助コードですので処理を中断します。";
inline constexpr const char* kMsgConfirmUnitMove = "伝票の部門を変更します。";
inline constexpr const char* kMsgIncompleteSettings = "設定項目が不備ですので、中断します。";
inline constexpr const char* kMsgConfirmTaxSet = "消費税区分を一括設定します。";
inline constexpr const char* kMsgTaxCodesMissing = "消費税コードが指定されていませんので変更を実行できませんでした。";
// 一括設定 needs both class numbers of its range ("すべて解除" none).
inline constexpr const char* kMsgTaxClassesMissingForSet =
    "消費税区分コードが指定されていませんので一括設定を実行できませんでした。";
inline constexpr const char* kMsgConfirmTaxChange =
    "消費税区分を変更しますので、必ずバックアップを取ってください。復元は出来ません。実行してもよいですか？";
inline constexpr const char* kMsgNoVouchersInRange = "指定した範囲に伝票がありません。";

struct MaintenanceResult {
    int lines = 0;    // voucher lines changed (deleted lines for a delete)
    int vouchers = 0; // vouchers concerned
    std::string summary; // what changed, in the program's words
};

// Which lines an operation takes: one unit (FlgT) or all, a date range or all dates.
struct LineFilter {
    std::optional<int> unit;
    std::optional<util::Date> from, to;
};

// One row of the conversion table: an account code, or an account's sub-account code when
// fromSub is set. toSub is the new sub-account code (required when the new account has
// sub-accounts and fromSub is set).
struct CodeReplacement {
    std::string fromCode, fromSub, toCode, toSub;
};

// Replaces codes on both sides of every line the filter takes. All rows apply at once (A→B with
// B→C does not chain). Refused when a new account is not in the chart, a sub-account code does not
// exist under its account, or a changed voucher would break the rules of a saved voucher.
MaintenanceResult replaceCodes(store::Store& store, const std::vector<CodeReplacement>& table,
                               const LineFilter& filter = {});

// Moves the vouchers numbered first … last to unit `to`. With one sequence for all units only the
// vouchers of `fromUnit` move (required then). With one sequence per unit every moved voucher takes
// the next free number of its new unit.
MaintenanceResult moveVouchersToUnit(store::Store& store, const core::Session& session, int first, int last, int to,
                                     std::optional<int> fromUnit = std::nullopt);

// Sets (or clears, with an empty class) the tax class of one account's sides of the lines the
// filter takes; `side` 0 both sides, 1 debit, 2 credit.
MaintenanceResult setAccountTaxClass(store::Store& store, const core::Session& session, const std::string& code,
                                     std::optional<int> taxClass, int side, const LineFilter& filter = {});

// 消費税区分の一括設定 over the dated lines: Set/Clear by the accounts' default classes within
// [lo, hi] (a simple line only carries a class on the side facing a fund account), ClearAll empties
// every class.
enum class TaxBulkAction { Set, Clear, ClearAll };
MaintenanceResult bulkSetTaxClasses(store::Store& store, util::Date from, util::Date to, TaxBulkAction action, int lo,
                                    int hi);

// 消費税区分の一括変更: every side with class `from` gets class `to` (all dates, all units).
MaintenanceResult changeTaxClass(store::Store& store, int from, int to);

// Deletes the vouchers numbered first … last (every unit).
MaintenanceResult deleteVoucherRangeCounted(store::Store& store, int first, int last);

// Renumbers every voucher by date in the given numbering mode (stored as the data path's mode).
MaintenanceResult renumberCounted(store::Store& store, core::Session& session, int numberingMode);

// Clears the sub-account codes of one account that no longer has sub-accounts.
MaintenanceResult clearSubCodes(store::Store& store, const std::string& code);

// "摘要名の学習範囲": 0 all units together, 1 each unit on its own (headM.PM15).
void setDictionaryScope(store::Store& store, int scope);

// Tests: called after each line an operation writes, with the count so far; throwing from it
// must leave the data as it was.
void setMaintenanceProbe(std::function<void(int)> probe);

} // namespace koeki::vouchers
