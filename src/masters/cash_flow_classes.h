#pragma once
// Which section of the cash-flow statement each balance-sheet posting account's change belongs to:
// 現金及び現金同等物 (the figure the statement explains), 事業活動, 投資活動, 財務活動, or none (the net
// assets, whose change is the statement's starting line). Kept per data path in the table
// CF区分 (code, 区分); an account without a row there takes the default below, so a chart needs no
// setting up and an old data path reads as before.
#include "store/store.h"

#include <optional>
#include <string>
#include <vector>

namespace koeki::masters {

enum CashFlowClass : int {
    kCashFlowNone = 0,      // 対象外 (純資産)
    kCashFlowCash = 1,      // 現金及び現金同等物
    kCashFlowOperating = 2, // 事業活動
    kCashFlowInvesting = 3, // 投資活動
    kCashFlowFinancing = 4, // 財務活動
};

inline constexpr const char* kCashFlowTable = "CF区分";
inline constexpr const char* kCashFlowFile = "kamoku-cf.CSV";
inline constexpr const char* kMsgCashFlowClassNotHere =
    "キャッシュ・フロー区分は、貸借対照表の仕訳科目（FlgB が 1、FlgA が 0 の科目）にだけ設定できます。";
inline constexpr const char* kMsgBadCashFlowClass =
    "キャッシュ・フロー区分は 0（対象外）、1（現金及び現金同等物）、2（事業活動）、3（投資活動）、4（財務活動）で指定してください。";

// "対象外", "現金及び現金同等物", "事業活動", "投資活動", "財務活動"; nullptr for another value.
const char* cashFlowClassName(int cls);
// "", "0" … "4" or a name above into the stored value (nullopt: the default); throws Refusal.
std::optional<int> parseCashFlowClass(const std::string& text);

// A balance-sheet row of the chart as the default rule needs it.
struct CashFlowChartRow {
    std::string code, name;
    int level = 9;  // FlgA (empty: a heading)
    int sheet = 0;  // FlgB
    int nature = 0; // FlgC
    int small = 0;  // FlgE
    int role = 0;   // FlgG
    std::optional<int> stored;
};

struct ResolvedCashFlowClass {
    std::string code, name;
    int nature = 0;
    int cls = kCashFlowNone;
    bool isDefault = true;
};

// The class in force of every balance-sheet posting account, in code order. Unset: the working
// capital accounts (role 1) under 現金預金 (FlgE 1) or named 現金 / 預金 are cash, the other role-1
// accounts 事業活動; other assets 投資活動; liabilities named 借入金 財務活動, other liabilities
// 事業活動; everything after the liabilities' total (the first credit-side total of level 4 or
// more) is the net assets, 対象外.
std::vector<ResolvedCashFlowClass> resolveCashFlowClasses(const std::vector<CashFlowChartRow>& chart);

// The same for the chart of the data path attached as AAA.
std::vector<ResolvedCashFlowClass> cashFlowClasses(store::Store& store);

// Creates the table when the data path has none (the data-path step does so on start-up).
void ensureCashFlowTable(store::Store& store);

// Why the account cannot carry the class (nullopt: it can).
std::optional<std::string> cashFlowClassRefusal(store::Store& store, const std::string& code, std::optional<int> cls);

// Sets (or clears, nullopt) one account's class in one transaction; throws Refusal as above.
void setCashFlowClass(store::Store& store, const std::string& code, std::optional<int> cls);

// Several accounts at once (the chart window's list), every one checked first, in one transaction.
void setCashFlowClasses(store::Store& store, const std::vector<std::pair<std::string, std::optional<int>>>& classes);

// kamoku-cf.CSV in the chart's exchange conventions (Shift_JIS, CR LF, a header line, text quoted):
// コード, 科目名, キャッシュ・フロー区分, one line per balance-sheet posting account, the class as
// stored (empty: the default).
void exportCashFlowClasses(store::Store& store, const std::string& folder);
// Reads kamoku-cf.CSV when the folder has one (returns its lines; -1 when there is none) against the
// chart as it now stands, inside the caller's transaction. Every bad line is named, up to ten;
// any of them refuses the file. Accounts the file does not list keep their class; a line at the
// default for an account the chart no longer has is passed over (an export whose chart was edited).
int importCashFlowClasses(store::Store& store, const std::string& folder);

} // namespace koeki::masters
