#pragma once
// What every importer of vouchers (the CSV import, the unit import) checks and writes once the
// lines are read (voucher_file.h): the same rules as voucher entry, through one checker.
#include "core/session.h"
#include "store/store.h"
#include "vouchers/voucher_file.h"
#include "vouchers/voucher_store.h"

#include <optional>
#include <string>

namespace koeki::vouchers {

struct ImportProblem {
    // A line the voucher rules did not get to: its unit or chart; the message names its place.
    const FileLine* line = nullptr;
    // Otherwise a rule of a saved voucher broken (message of validateVoucher) at the voucher's line
    // `row` (its Sub_No in `v`; 0 for the voucher as a whole): the caller says where.
    int row = 0;
    std::string message;
};

// Why a voucher read from outside cannot be stored, or nullopt: its unit is not registered, a side
// names an account the chart lacks, a total or heading row, or a sub-account the account does not
// have (chartRefusal); then the rules of a saved voucher (validateVoucher: date in the fiscal
// year, amounts, complete and balanced sides, internal-transaction lines, a common voucher's
// rules). `v` is the voucher as it will be written (tidied by validateVoucher): its first lines are
// `fv`'s lines in their order, any lines after them were stored before.
std::optional<ImportProblem> importedVoucherProblem(const ChartFacts& chart, const core::Session& session,
                                                    const FileVoucher& fv, Voucher& v);

// The insert of denpyou1's 17 fields, and the lines of a checked voucher bound into it one by one.
std::string voucherInsertSql(bool replace);
void insertVoucherLines(store::Statement& insert, const Voucher& v);

} // namespace koeki::vouchers
