#pragma once
// A voucher (伝票): the denpyou1 rows sharing one number. Each line carries a debit side and a
// credit side; either side may be empty.
#include "util/date.h"
#include "util/money.h"

#include <optional>
#include <string>
#include <vector>

namespace koeki::vouchers {

struct Side {
    std::string code;                  // 5 characters, empty when the side is not used
    std::string subCode;               // 3 characters, empty when the account has no sub-accounts
    std::optional<util::Money> amount; // empty when the side is not used; 0 counts as present
    std::optional<int> taxClass;       // empty: not subject to consumption tax

    bool used() const { return !code.empty() || amount.has_value(); }
};

struct Line {
    int subNo = 0; // 1 … 20, gaps allowed
    Side debit, credit;
    std::string description1, description2;
    std::optional<int> internalMark; // FlgW as loaded; new lines 0

    bool empty() const { return !debit.amount && !credit.amount; }
    // 単一仕訳: both accounts and equal amounts; any other line makes its voucher compound.
    bool simple() const {
        return !debit.code.empty() && !credit.code.empty() && debit.amount && credit.amount &&
               *debit.amount == *credit.amount;
    }
};

struct Voucher {
    int number = 0;
    util::Date date;
    int unit = 0;           // FlgT: 0 common to all units ("自動按分")
    bool adjusting = false; // 整理伝票 (FlgU)
    bool unsettled = false; // 未決済伝票 (FlgV)
    std::vector<Line> lines;
};

// A line as read back for the screens: the stored line with the names and account flags joined.
struct LoadedLine {
    Line line;
    util::Date date;
    int unit = 0;
    bool adjusting = false, unsettled = false;
    std::string debitName, creditName;       // blanks removed
    std::string debitSubName, creditSubName; // blanks removed
    std::string unitName;
    std::optional<int> debitHasSubAccounts, creditHasSubAccounts; // FlgD
    std::optional<int> debitDefaultTax, creditDefaultTax;         // FlgF
};

} // namespace koeki::vouchers
