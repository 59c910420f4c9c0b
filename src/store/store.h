#pragma once
// The table store: one SQLite connection that sees the program directory, the data path and the
// work directory as the attached databases HM, AAA and WWW (one koeki.db in each directory).
// Every value from outside reaches SQL as a bound parameter; identifiers built here are quoted.
#include "store/table_def.h"
#include "store/value.h"
#include "util/errors.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace koeki::store {

enum class Db { HM, AAA, WWW };
const char* dbName(Db db);

inline constexpr const char* kDatabaseFile = "koeki.db";

class StoreError : public std::runtime_error {
public:
    StoreError(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

inline constexpr const char* kMsgDataBusy =
    "他の処理がデータを使用中です。しばらくしてからもう一度実行してください。";

// A database that another process kept locked past the busy timeout: nothing is wrong with the
// data or its path, the user can only wait and try again.
class StoreBusy : public Refusal {
public:
    StoreBusy(std::string detail, int code) : Refusal(kMsgDataBusy), detail_(std::move(detail)), code_(code) {}
    const std::string& detail() const { return detail_; }
    int code() const { return code_; }

private:
    std::string detail_;
    int code_;
};

// One row of a result, readable by field name or by position.
class Record {
public:
    Record() = default;
    Record(std::shared_ptr<const std::vector<std::string>> names, std::vector<Value> values)
        : names_(std::move(names)), values_(std::move(values)) {}

    std::size_t size() const { return values_.size(); }
    const Value& at(std::size_t pos) const { return values_.at(pos); }
    const Value& operator[](std::string_view field) const; // throws StoreError for an unknown field
    bool has(std::string_view field) const;
    const std::string& name(std::size_t pos) const { return names_->at(pos); }
    const std::vector<Value>& values() const { return values_; }

    std::int64_t getInt(std::string_view f) const { return asInt((*this)[f]); }
    double getReal(std::string_view f) const { return asReal((*this)[f]); }
    std::string getText(std::string_view f) const { return asText((*this)[f]); }
    bool isNull(std::string_view f) const { return store::isNull((*this)[f]); }

private:
    std::shared_ptr<const std::vector<std::string>> names_;
    std::vector<Value> values_;
};

class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& o) noexcept;
    ~Statement();

    Statement& bind(int pos, const Value& v); // 1-based
    Statement& bindAll(const std::vector<Value>& params);
    // Without building a Value first (bulk writers).
    Statement& bindInt(int pos, std::int64_t v);
    Statement& bindText(int pos, std::string_view text);
    Statement& bindNull(int pos);
    bool step();  // true while a row is available
    void reset(); // keeps the bindings
    void rewind(); // reset, bindings cleared: ready for another use of the same SQL
    bool busy() const;
    int columnCount() const;
    std::string columnName(int i) const;
    Value value(int i) const;
    // As asInt(value(i)) and asText(value(i)), without building a Value (rows read by the thousand).
    std::int64_t intAt(int i) const;
    std::string textAt(int i) const;
    // Without a copy: valid until the next step (rows read by the hundred thousand). NULL reads as "".
    std::string_view textViewAt(int i) const;
    bool nullAt(int i) const;
    Record record() const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
    mutable std::shared_ptr<const std::vector<std::string>> names_;
};

struct ColumnInfo {
    std::string name;
    std::string declared;
    FieldDef def;
};

class Store {
public:
    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Binds a database name to a directory (its koeki.db is created unless mustExist).
    // The previous binding of that name is released first.
    void attach(Db db, const std::string& directory, bool mustExist = false);
    void detach(Db db);
    bool isAttached(Db db) const;
    const std::string& directory(Db db) const;

    // exec, query and queryOne reuse prepared statements by their SQL text.
    void exec(std::string_view sql, const std::vector<Value>& params = {});
    Statement prepare(std::string_view sql);
    // The statement prepared for this SQL text, kept for reuse and rewound (no row, no bindings).
    // For bulk writers: the reference stays valid until the next attach or detach; a statement
    // must not be stepped by two callers at once.
    Statement& cached(std::string_view sql);
    std::vector<Record> query(std::string_view sql, const std::vector<Value>& params = {});
    std::optional<Record> queryOne(std::string_view sql, const std::vector<Value>& params = {});
    std::int64_t changes() const;

    // Tables (names are compared without regard to ASCII case).
    bool tableExists(Db db, std::string_view table);
    std::vector<ColumnInfo> columns(Db db, std::string_view table);
    bool hasField(Db db, std::string_view table, std::string_view field);
    int declaredWidth(Db db, std::string_view table, std::string_view field); // -1: no such text field
    void createTable(Db db, const TableDef& def);
    void createMissingIndexes(Db db, const TableDef& def);
    void addField(Db db, std::string_view table, const FieldDef& f);
    void dropTable(Db db, std::string_view table);
    void renameTable(Db db, std::string_view from, std::string_view to);
    void emptyTable(Db db, std::string_view table);
    std::int64_t rowCount(Db db, std::string_view table);
    // Every row of a table in primary-key order (insertion order without a key).
    Statement scanInKeyOrder(Db db, std::string_view table);
    // The table's definition as stored (fields, primary key, indexes).
    TableDef tableDef(Db db, std::string_view table);

    // "AAA"."denpyou1" for use in SQL text.
    static std::string qualified(Db db, std::string_view table);
    static std::string quoteIdent(std::string_view ident);

    int transactionDepth() const { return depth_; }
    sqlite3* handle() const { return db_; }

private:
    friend class Transaction;
    void begin();
    void commit();
    void rollback();
    // A cached statement free for use, or nullptr when the cache cannot serve this text now.
    Statement* reusable(std::string_view sql);
    void clearCache();

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Statement>> cache_;
    std::string dirs_[3];
    bool attached_[3] = {false, false, false};
    int depth_ = 0;
};

// The database files every Store of this process has attached, with their -wal, -shm and
// -journal companions (absolute, symbolic links resolved). Nothing the program writes as an
// output file may land on one of them.
std::vector<std::string> openDatabaseFiles();

// A scoped transaction: rolls back in its destructor unless committed. Writers that change more
// than one row take one by reference, so they cannot run outside a transaction. Nested scopes use
// savepoints.
class Transaction {
public:
    explicit Transaction(Store& store);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    Store& store() { return store_; }

private:
    Store& store_;
    bool open_ = true;
};

} // namespace koeki::store
