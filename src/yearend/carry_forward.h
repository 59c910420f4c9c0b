#pragma once
// Carry-forward balances ("繰越金設定"): per unit, the balance each balance-sheet account brings into
// the fiscal year (期首繰越 of the unit's Mkamoku rows, and of Mhojokamoku rows for accounts with
// sub-accounts), the total rows recomputed from the posting rows, the debit and credit totals for
// checking, unit 0 as the sum of the units, and the CSV exchange of the posting rows.
#include "compute/totals.h"
#include "core/session.h"
#include "store/store.h"

#include <functional>
#include <map>
#include <optional>
#include <istream>
#include <string>
#include <vector>

namespace koeki::yearend {

inline constexpr const char* kMsgNotEditable = "この科目は集計科目か補助科目のある科目ですので、繰越金は入力できません。";

struct CarryForwardRow {
    std::string code, name;
    std::string level;           // FlgA as text
    std::optional<int> c, d, e, g; // FlgC, FlgD, FlgE, FlgG
    compute::Amount balance;     // 期首繰越
    compute::Amount previous, difference; // 前残高, 差異 (printed beside the balance)

    // Typed into: posting rows (levels "0", "10") without sub-accounts and not marked FlgE 10.
    bool editable() const;
    bool isTotal() const { return level != "0" && level != "10"; } // shown blue
    bool hasSubAccounts() const { return d == 1; }                  // shown red
};

struct CheckTotals {
    util::Money debit, credit; // "借方合計", "貸方合計"
    bool agree() const { return debit == credit; }
};

// The unit's balance-sheet rows, debit side first, each side by code.
std::vector<CarryForwardRow> carryForwardRows(store::Store& store, int unit);

// Sub-account balances by account: (sub-account code, 期首繰越).
using SubBalances = std::map<std::string, std::vector<std::pair<std::string, compute::Amount>>>;

// The recomputation in the window's order: link sums of the role-11 accounts' sub-accounts 921 … 926
// into the rows with role 921 … 926, then small, middle and major, block and section totals.
void recomputeRows(std::vector<CarryForwardRow>& rows, const SubBalances& subs);
CheckTotals checkTotals(const std::vector<CarryForwardRow>& rows);

// Recomputes the unit's rows and stores every row's balance (total rows included). Returns the rows.
std::vector<CarryForwardRow> recomputeUnit(store::Store& store, int unit);

// Unit 0 := the sum of the units with F1 1 (balance-sheet rows and every sub-account), then recomputed.
void buildTotalUnit(store::Store& store, const std::function<void(int done, int total)>& progress = {});

// A typed balance of a posting row; refused (kMsgNotEditable) on any other row. Recomputes the unit.
std::optional<std::string> setOpeningBalance(store::Store& store, int unit, const std::string& code,
                                             compute::Amount balance);

struct SubAccountBalance {
    std::string code, name;
    compute::Amount balance;
};
std::vector<SubAccountBalance> subAccountBalances(store::Store& store, int unit, const std::string& account);
// Stores the sub-accounts' balances and sets the account's balance to their sum; recomputes the unit.
void setSubAccountBalances(store::Store& store, int unit, const std::string& account,
                           const std::vector<SubAccountBalance>& balances);

// CSV exchange (CP932, CR LF): header "コード","補助コード","期首繰越", one line per posting row and
// per sub-account. Import reads Shift_JIS or UTF-8 and checks every line first (three fields, a
// posting balance-sheet account, amounts of at most 13 digits); a bad line is refused naming the
// file, line and field, and so is a file without a line to read; then nothing changes. Returns the
// number of balances written.
std::string exportCarryForwardCsv(store::Store& store, int unit);
struct CarryForwardImport {
    bool ok = false;
    std::string message;
    int changed = 0;
};
CarryForwardImport importCarryForwardCsv(store::Store& store, int unit, const std::string& bytes);
// The same, read from a stream row by row (a bad line stops the reading there); `fileName` starts
// the messages.
CarryForwardImport importCarryForwardCsv(store::Store& store, int unit, std::istream& file,
                                         const std::string& fileName);

} // namespace koeki::yearend
