#pragma once
// The chart of accounts of one directory (a data path, or a template folder): accounts (kamoku),
// fund receipts-and-payments lines (kamoku2) and sub-accounts (hojokamoku). The functions work on
// the database attached as AAA.
#include "masters/activity_lines.h"
#include "store/store.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace koeki::masters {

inline constexpr const char* kMsgBadAccountCode = "科目コードが不備です。科目コードの桁数などを確認してください。";
inline constexpr const char* kMsgNoSequence = "連番がありませんので確認してください。";
inline constexpr const char* kMsgNotPostingAccount = "ここは入力科目ではありませんので、補助科目の設定は出来ません。";
inline constexpr const char* kMsgDuplicateAccountCode = "この科目コードはすでに登録されています。";
inline constexpr const char* kMsgDuplicateSequence = "この連番はすでに登録されています。";
inline constexpr const char* kMsgActivityFlagsNotHere =
    "財源区分と活動計算書区分は、活動計算書の仕訳科目（FlgB が 2、FlgA が 0 の科目）にだけ設定できます。";
inline constexpr const char* kMsgBadFundSource = "財源区分は 1（一般）か 2（指定）で指定してください。";
inline constexpr const char* kMsgBadActivityLine = "活動計算書区分に指定できない値です。";
inline constexpr const char* kMsgDuplicateSubAccount = "この補助科目コードはすでに登録されています。";

// FlgA … FlgH; an empty flag stays apart from 0 (an empty FlgF means "outside consumption tax").
struct Flags {
    std::optional<int> a, b, c, d, e, f, g, h;
    static constexpr const char* names[8] = {"FlgA", "FlgB", "FlgC", "FlgD", "FlgE", "FlgF", "FlgG", "FlgH"};
    std::array<std::optional<int>*, 8> all() { return {&a, &b, &c, &d, &e, &f, &g, &h}; }
    std::array<const std::optional<int>*, 8> all() const { return {&a, &b, &c, &d, &e, &f, &g, &h}; }
    int level() const { return a.value_or(0); }
};

struct Account {
    std::string code; // five characters
    std::string name;
    Flags flags;
    // The 令和6年 flags of a P/L posting account (empty: the default, masters/activity_lines.h).
    std::optional<int> fundSource = {};   // FlgI 財源区分
    std::optional<int> activityLine = {}; // FlgK 活動計算書区分
    // A balance-sheet posting account's 控除対象区分 (masters/deduction_kinds.h; empty: the default).
    std::optional<int> deduction = {};
};

struct FundLine {
    std::optional<int> sno;
    std::string code;
    std::string name;
    Flags flags;
};

struct SubAccount {
    std::string accountCode;
    std::string code; // "001" … "999"
    std::string name;
};

std::vector<Account> accounts(store::Store& store); // in code order
std::optional<Account> account(store::Store& store, const std::string& code);
std::vector<FundLine> fundLines(store::Store& store); // in SNo order
std::vector<SubAccount> subAccounts(store::Store& store, const std::string& accountCode);

// Why the account cannot carry its FlgI / FlgK as set (nullopt: it can): a value on a row that is
// not a P/L posting account, or a value the flag does not take.
std::optional<std::string> activityFlagsRefusal(const Account& a);

// What FlgI / FlgK of each P/L posting account come to when they are left empty (by code; the
// accounts in any order). The fund source and line of an entry are the defaults.
std::map<std::string, ResolvedActivityFlags> activityDefaults(std::vector<Account> accounts);

// Posting a row: nullopt when stored, else the message to show (the row stays as typed).
// originalKey: the key the row had when it was read (empty / nullopt for a new row).
// An account's FlgI / FlgK are checked (activityFlagsRefusal) when they differ from what is stored,
// so a row whose flags predate a change of its level still saves.
std::optional<std::string> saveAccount(store::Store& store, const Account& a, const std::string& originalCode);
void deleteAccount(store::Store& store, const std::string& code);
std::optional<std::string> saveFundLine(store::Store& store, const FundLine& f, std::optional<int> originalSno);
void deleteFundLine(store::Store& store, int sno);
std::optional<std::string> saveSubAccount(store::Store& store, const SubAccount& s, const std::string& originalCode);
void deleteSubAccount(store::Store& store, const std::string& accountCode, const std::string& code);

// A typed sub-account code as stored: three characters from "001" to "999", else empty.
std::string validSubAccountCode(const std::string& typed);

// Accounts named "…からの繰入" or "…への繰出" with no role become internal-transaction accounts
// (FlgG 30). Runs when the chart window opens.
void markInternalTransactions(store::Store& store);

// The sub-account window opens for posting accounts with sub-accounts: nullopt to open it, an
// empty text to do nothing, or the refusal to show.
std::optional<std::string> subAccountWindowRefusal(const Account& a);
// The sub-account panel is shown for accounts with sub-accounts, except on templates and on the
// mirrored accounts (roles 11 and 920) whose sub-accounts are common to every unit.
bool subAccountPanelVisible(const Account& a, bool editingTemplate);

// A kamoku row counts as a posting account (pickers, entry): level 0, not a net-asset movement or
// offset row, and not a balance-sheet link target.
bool isPostable(const Account& a);

// The fund line linked through a link number (FlgH 21–50): the first in (FlgC, code) order.
std::optional<FundLine> linkedFundLine(store::Store& store, int linkNumber);

// "資金収支科目へのコードジャンプ": the next fund line after (or before) `fromSno` whose code is the
// account's code; from the account page the search starts at the first (last) line.
std::optional<int> findFundLine(store::Store& store, const std::string& code, std::optional<int> fromSno, bool forward);

} // namespace koeki::masters
