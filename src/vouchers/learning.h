#pragma once
// The learnt lists that make entry fast: recent debit accounts, the credit accounts used with each
// debit account, and the descriptions used with each pair. They live in the work directory and
// serve every data path of the installation.
#include "store/store.h"

#include <optional>
#include <string>
#include <vector>

namespace koeki::vouchers {

inline constexpr const char* kMsgPressEnter = "エンターキーを押してください。";
inline constexpr const char* kMsgConfirmRebuildLearning = "学習箱の再構築を実行します。";

// A description is kept up to and including its first "／" (水道代／６月分 → 水道代／).
std::string learntDescription(const std::string& description);

// Debit accounts, most recent first (at most 21 after entry has used the list).
void learnDebit(store::Store& store, const std::string& code);
// Credit accounts used with a debit account, most recent first.
void learnCredit(store::Store& store, const std::string& debitCode, const std::string& creditCode);

struct LearntAccount {
    int rank;
    std::string code;
    std::string name; // from the working copy; empty when the account is not there
};
std::vector<LearntAccount> debitBox(store::Store& store);
std::vector<LearntAccount> creditBox(store::Store& store, const std::string& debitCode);
// "不要科目の削除": the line goes, the others are numbered 1 … n again.
void forgetDebit(store::Store& store, int rank);
void forgetCredit(store::Store& store, const std::string& debitCode, int rank);

// The description dictionary of one (debit, credit) pair. With scope 1 ("部門別に学習する",
// headM.PM15) only the entries learnt in the unit are offered.
struct DictionaryEntry {
    int rank;
    std::string text;
    std::string unit; // BMNFlg as text
};
int dictionaryScope(store::Store& store);
std::vector<DictionaryEntry> dictionaryEntries(store::Store& store, const std::string& debitCode,
                                               const std::string& creditCode, int scope, const std::string& unitText);
// The entries of the pair whose description contains `text` (a plain substring: % and _ are not
// wildcards).
std::vector<DictionaryEntry> searchDictionary(store::Store& store, const std::string& debitCode,
                                              const std::string& creditCode, int scope, const std::string& unitText,
                                              const std::string& text);
// Enter on an entry (or on a new one): stores the description (cut after "／") at rank 1 of the
// pair and returns it. A pair with both codes empty is refused with kMsgPressEnter.
std::string useDictionaryEntry(store::Store& store, const std::string& debitCode, const std::string& creditCode,
                               std::optional<int> rank, const std::string& text, const std::string& unitText);
// Stores an edited description in place (an entry with that rank, or a new one).
void editDictionaryEntry(store::Store& store, const std::string& debitCode, const std::string& creditCode, int rank,
                         const std::string& text, const std::string& unitText);
void deleteDictionaryEntry(store::Store& store, const std::string& debitCode, const std::string& creditCode, int rank);

// "学習箱の再編成": the three lists rebuilt from every stored voucher line, in first-use order.
void rebuildLearning(store::Store& store);

} // namespace koeki::vouchers
