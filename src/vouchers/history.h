#pragma once
// Voucher history (伝票履歴): every change of a stored voucher leaves one entry in the data path's
// rireki table, written in the transaction of the change itself, with the voucher as it stood
// before and after. Entries are only ever appended; each carries a hash over its content and the
// previous entry's hash, so a later edit of the table shows in verifyHistory.
#include "store/store.h"
#include "util/date.h"
#include "util/money.h"
#include "vouchers/voucher.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace koeki::vouchers {

enum class HistoryOperation { New = 1, Correct = 2, Delete = 3, Move = 4, Renumber = 5, Import = 6, Purge = 7 };
const char* operationText(HistoryOperation op); // "新規", "訂正", "削除", "部門移動", "番号変更", "取込", "繰越削除"

// Where a change came from, as the history shows it.
inline constexpr const char* kSourceEntry = "伝票入力";
inline constexpr const char* kSourceCashBook = "出納帳";
inline constexpr const char* kSourceMaintenance = "補助作業";
std::string importSource(const std::string& file); // "取込：vouchers.csv" (the file's name, no folder)

// Writes the entries of one operation. Takes the open transaction, so history is never written
// outside the change it records. Two ways to use it: remember vouchers before the change
// (snapshot) and let recordChanges compare them with what is stored afterwards, or hand it both
// states (record) where the writer already holds them (the bulk import). Writers of one
// transaction take turns: the chain's end is read at a writer's first entry, so an earlier writer
// adds nothing once a later one has written.
class HistoryWriter {
public:
    HistoryWriter(store::Transaction& tx, std::string source);
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    void snapshot(int number);
    void snapshot(const std::set<int>& numbers);
    // Every voucher; recordChanges then follows each one to its new number by its lines.
    void snapshotAll();
    // One entry for every remembered voucher that changed (renumbered: old number → new number).
    // `changed` names a change that keeps the voucher's number and unit (Import: new vouchers are
    // recorded as imported). Returns the entries written.
    int recordChanges(HistoryOperation changed = HistoryOperation::Correct, const std::map<int, int>& renumbered = {});
    // One entry with the given states (nullptr: no voucher); nothing when they are the same.
    void record(HistoryOperation op, const Voucher* before, const Voucher* after);
    // One entry naming every voucher the new fiscal year left behind.
    void recordPurge(const std::vector<int>& numbers, util::Date boundary);

private:
    void append(HistoryOperation op, const Voucher* before, const Voucher* after, const std::string& beforeText,
                const std::string& afterText);

    store::Store& store_;
    std::string source_;
    std::map<int, std::optional<Voucher>> before_;
    std::map<std::int64_t, int> rowNumbers_; // snapshotAll: each line's number, to follow renumbering
    bool started_ = false;
    std::int64_t lastId_ = 0;
    std::string lastHash_, time_, cut_;
    std::string anchorKey_; // the data path's anchor row; empty without a program directory
    int today_ = 0, login_ = 0, unit_ = -1;
    util::Date fiscalStart_;
};

// The voucher as stored now, or nullopt when there is none.
std::optional<Voucher> storedVoucher(store::Store& store, int number);

// The canonical text of a voucher as the history keeps it, and back.
std::string voucherText(const Voucher& v);
std::optional<Voucher> voucherFromText(const std::string& text);

// --- Reading ---------------------------------------------------------------------------------------

struct HistoryEntry {
    std::int64_t id = 0;
    std::string time; // "2026-12-13 08:01:02"
    util::Date entryDate;
    int login = 0; // core::LoginKind
    int unit = -1; // the unit chosen when the change was made; -1 none
    HistoryOperation op = HistoryOperation::New;
    std::string source;
    std::optional<int> number, previousNumber;
    bool late = false;
    std::optional<Voucher> before, after;
    std::string purged; // Purge: the numbers left behind ("1-250, 300")
};

// Conditions of the history search, all optional, combined with AND. The text is taken literally
// (quotes, % and _ are plain characters) and looked for in both descriptions.
struct HistoryQuery {
    std::optional<int> voucher;           // the number before or after
    std::optional<util::Date> entryFrom, entryTo;   // the day the change was made
    std::optional<util::Date> voucherFrom, voucherTo; // the voucher's date before or after
    std::optional<util::Money> amountMin, amountMax;  // some side of some line, before or after
    std::string account;                  // a side's account code, before or after
    std::string text;                     // part of a description, before or after
    std::size_t limit = 0;                // more than 0: only the latest `limit` entries that match
};

// Entries in the order they were written.
std::vector<HistoryEntry> searchHistory(store::Store& store, const HistoryQuery& query);

// The versions of one voucher, oldest first, following it back through moves and renumbering.
std::vector<HistoryEntry> voucherHistory(store::Store& store, int number);

// The first entry whose hash does not match its content and the entry before it; nullopt when
// the whole chain holds.
struct HistoryBreak {
    std::int64_t id = 0;
    std::string message;
};
// Also compares the chain's end with the anchor (see HistoryAnchor): a cut tail, entries added
// behind the program's back, or a cut noticed earlier are each a break.
std::optional<HistoryBreak> verifyHistory(store::Store& store);
std::int64_t historyCount(store::Store& store);

// The chain's head kept outside the table it protects: one row per data path in the program
// directory's database, written in the transaction of every entry. The history table alone can
// then not lose its newest entries unnoticed; someone who rewrites both databases is not caught.
struct HistoryAnchor {
    std::int64_t count = 0; // entries in the chain (the last entry's ID)
    std::string lastHash;   // the last entry's hash; empty with no entries
    std::string cut;        // a mismatch a writer found and went past, kept until the chain is rebuilt
};
// nullopt: this data path has no anchor yet (made before anchors were kept), or the program
// directory is not attached.
std::optional<HistoryAnchor> historyAnchor(store::Store& store);
// The key the anchor is kept under: the data path folder, relative to the program directory
// when inside it.
std::string historyAnchorKey(store::Store& store);
// The anchor as a small tab-separated text (a caption line, then データパス, 件数, 最終ハッシュ,
// 欠落), which a backup lays beside its copy of the database; empty when there is none.
// A data path with entries but no anchor cannot show a cut tail: the message that says so, or
// nullopt when there is an anchor or nothing to anchor.
std::optional<std::string> missingAnchorMessage(store::Store& store);
inline constexpr const char* kHistoryAnchorFile = "rireki-hikae.txt";
std::string historyAnchorText(store::Store& store);

// The new fiscal year's data path: keeps the entries of the vouchers still there (numbers as the
// vouchers carry them when `kept` is read) and chains them again. Refused when the chain of the
// old data path is broken.
void keepHistoryOf(store::Transaction& tx, const std::set<int>& kept);

// A change counts as late when it is made more than two months after the end of the fiscal year
// the voucher's date lies in (fiscal years repeat from the data path's fiscal start).
bool isLateEntry(util::Date today, util::Date voucherDate, util::Date fiscalStart);

// Tests: the clock the entries take their time from ("YYYY-MM-DD HH:MM:SS"); empty: the real one.
void setHistoryClock(std::function<std::string()> clock);

} // namespace koeki::vouchers
