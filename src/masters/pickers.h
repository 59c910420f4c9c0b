#pragma once
// The rules of the account, sub-account and fund-line pickers and of the display-account window
// "科目表示選択": which rows may be chosen, what a key does, and the display marks B00 … B20.
#include "masters/chart.h"
#include "store/store.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace koeki::masters {

inline constexpr const char* kMsgConfirmBulkAll = "一括設定を実行してもよいですか。";
inline constexpr const char* kMsgConfirmBulkColumn = "列の一括設定を実行してもよいですか。";

// One row of a picker list.
struct PickerRow {
    std::string key; // what jumps compare with: code, SNo as text, kamoku_CD
    std::string code;
    std::string name;
    std::optional<int> sno;
    bool choosable = true;       // drawn blue when false
    bool hasSubAccounts = false; // drawn red
    std::string accountName;     // the list of every account's sub-accounts: the account's name
};

bool fundLineChoosable(const FundLine& f);

// The current unit's accounts (work kamoku, code order); onlyMarked keeps headings and totals and
// the posting accounts marked for the unit (FlgJ 1).
std::vector<PickerRow> accountPickerRows(store::Store& store, bool onlyMarked);
// The fund lines of the data path (SNo order); the key is the SNo.
std::vector<PickerRow> fundLinePickerRows(store::Store& store);
// The sub-accounts of the working copy, of one account or (empty code) of all accounts with the
// account's name.
std::vector<PickerRow> subAccountPickerRows(store::Store& store, const std::string& accountCode);

// What a key in a picker list does. The jump text collects digits between jumps.
enum class PickerKey { Digit, Enter, Other };
struct PickerAction {
    enum Kind { Stay, Choose, MoveTo } kind = Stay;
    std::size_t row = 0;
};
PickerAction pickerKey(const std::vector<PickerRow>& rows, std::size_t current, std::string& jumpText, PickerKey key,
                       char digit = 0);
// The first row at or after `key` (keys compare as text; numeric keys compare as numbers); the last
// row when none.
std::size_t nearestRow(const std::vector<PickerRow>& rows, const std::string& key, bool numeric = false);
// A typed start of a code: the first row at or after it that can be chosen (headings and totals are
// passed over), else the nearest row.
std::size_t nearestChoosableRow(const std::vector<PickerRow>& rows, const std::string& key);

// The account picker's "表示選択" and the display window's "伝票入力時": Regist row 2, P1.
int displayChoice(store::Store& store); // 0 all, 1 only the marked accounts
void setDisplayChoice(store::Store& store, int choice);

// The display-account window.
struct DisplayMarkRow {
    std::string code, name;
    std::optional<int> level, side, nature; // FlgA, FlgB, FlgC
    std::optional<int> total;               // A00
    std::optional<int> role;                // FlgG
    std::array<bool, 21> marks{};           // B00 … B20
};
std::vector<DisplayMarkRow> displayMarkRows(store::Store& store);
// " 0" … "20", then the unit names without blanks ("自動按分科目" for column 0); and the number of
// unit columns in use (1 + the highest named unit).
std::array<std::string, 21> displayMarkTitles(store::Store& store, int* columnsInUse = nullptr);
bool displayMarkEditable(const DisplayMarkRow& row, int column);
// Double click: 1 ↔ empty; false when the cell may not be changed.
bool toggleDisplayMark(store::Store& store, DisplayMarkRow& row, int column);
// "[全] 一括設定" over columns 0 … columnsInUse − 1, and "[列] 一括設定" of one column.
void setAllDisplayMarks(store::Store& store, bool set, int columnsInUse);
void setDisplayMarkColumn(store::Store& store, int column, bool set);
// "CSV出力" / "CSV入力": code, 科目名, B00 … B20; the import finds rows by code and appends others.
void exportDisplayMarks(store::Store& store, const std::string& file);
void importDisplayMarks(store::Store& store, const std::string& file);

} // namespace koeki::masters
