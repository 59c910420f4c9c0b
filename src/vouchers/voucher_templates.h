#pragma once
// Voucher templates ("雛型登録" / "雛型読出"): named sets of lines kept in the work directory
// (DMemH, DMem), shared by every data path.
#include "store/store.h"
#include "vouchers/entry.h"

#include <string>
#include <vector>

namespace koeki::vouchers {

inline constexpr const char* kMsgTemplateNameNeeded = "雛型の名前を入れてください。";

struct VoucherTemplate {
    int id = 0; // GID
    std::string name;
    int lines = 0;
};

std::vector<VoucherTemplate> voucherTemplates(store::Store& store);
// Stores the rows that hold something under a new name; returns its id. Refuses an empty name.
int saveVoucherTemplate(store::Store& store, const std::string& name, const std::vector<EntryRow>& rows, int unit,
                        bool adjusting, bool unsettled);
std::vector<EntryRow> voucherTemplateRows(store::Store& store, int id);
void renameVoucherTemplate(store::Store& store, int id, const std::string& name);
void deleteVoucherTemplate(store::Store& store, int id);

// "予算差異等のポップアップ": an account's budget and the year's movements for a unit.
struct AccountFigures {
    std::string code, name;
    util::Money budget;         // 予算 in force
    util::Money broughtForward; // 期首繰越
    util::Money debit, credit;  // the year's lines so far, common lines at the unit's share
    util::Money balance;        // brought forward + debit − credit (credit − debit for credit-natured accounts)
    util::Money budgetLeft;     // budget − the year's movement
};
AccountFigures accountFigures(store::Store& store, int unit, const std::string& code);

} // namespace koeki::vouchers
