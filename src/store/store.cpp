#include "store/store.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace koeki::store {

namespace {

// Masking with 0xff keeps the primary result code, so an extended code such as
// SQLITE_BUSY_SNAPSHOT still becomes StoreBusy rather than StoreError.
[[noreturn]] void raise(const std::string& detail, int code) {
    const int primary = code & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        throw StoreBusy(detail, code);
    throw StoreError(detail, code);
}

// Must run right after the failing call, before another call on the connection replaces its error
// code and message; without a connection the code falls back to SQLITE_ERROR.
[[noreturn]] void fail(sqlite3* db, const std::string& context) {
    int code = db ? sqlite3_extended_errcode(db) : SQLITE_ERROR;
    std::string msg = db ? sqlite3_errmsg(db) : "no connection";
    raise(context + ": " + msg, code);
}

// Accounting data is confidential: a database this program creates is readable by its owner only
// (an empty file is a valid empty database), and its WAL files, which SQLite creates with the
// database's mode, follow it; so do WAL files left by an earlier version.
void createPrivateFile(const std::string& file) {
    // O_EXCL makes the open fail on an existing file, so an existing database is never truncated
    // or re-moded; any failure is ignored and left for ATTACH to report.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

// Copies the database's permission bits onto any -wal or -shm file present; a filesystem error
// just leaves the modes as they were.
void keepPrivate(const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto mode = fs::status(file, ec).permissions();
    if (ec)
        return;
    for (const char* sidecar : {"-wal", "-shm"})
        if (fs::exists(file + sidecar, ec))
            fs::permissions(file + sidecar, mode, fs::perm_options::replace, ec);
}

// Percent-encodes a path for an SQLite "file:" URI.
std::string uriPath(const std::string& path) {
    // Only '%', '?', '#' and control bytes are escaped; UTF-8 bytes pass through unchanged, so
    // "a?b" becomes "a%3Fb".
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Relies on the enumerators HM, AAA and WWW counting 0, 1 and 2 to index dirs_ and attached_.
int index(Db db) {
    return static_cast<int>(db);
}

// Statements kept per connection; beyond this, new SQL texts are prepared for one use only.
constexpr std::size_t kCacheLimit = 512;

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
// A multiset because two Stores may attach the same file; unregisterFile erases one occurrence
// only, so the file stays listed while another Store still holds it.
std::multiset<std::string>& registry() {
    static std::multiset<std::string> files;
    return files;
}

// On any filesystem error the path is returned as given; register and unregister both call this so
// their keys match.
std::string canonicalFile(const std::string& file) {
    std::error_code ec;
    auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec), ec);
    return ec ? file : p.string();
}

void registerFile(const std::string& file) {
    std::lock_guard lock(registryMutex());
    registry().insert(file);
}

void unregisterFile(const std::string& file) {
    std::lock_guard lock(registryMutex());
    auto it = registry().find(file);
    if (it != registry().end())
        registry().erase(it);
}

// Rewinds a statement borrowed from the cache when the caller is done, however it leaves.
struct Rewind {
    // The destructor runs even when step or bind throws, so a borrowed cached statement always
    // returns unbusy and unbound.
    Statement& st;
    ~Rewind() { st.rewind(); }
};

} // namespace

// These are the schema names used in ATTACH and in qualified names; "main" is reached only by a
// value outside the enum.
const char* dbName(Db db) {
    switch (db) {
    case Db::HM:
        return "HM";
    case Db::AAA:
        return "AAA";
    case Db::WWW:
        return "WWW";
    }
    return "main";
}

// --- Record -------------------------------------------------------------------------------------

const Value& Record::operator[](std::string_view field) const {
    // A linear scan, so with duplicate column names the first one wins.
    for (std::size_t i = 0; i < names_->size(); ++i)
        if ((*names_)[i] == field)
            return values_[i];
    throw StoreError("unknown field " + std::string(field), SQLITE_ERROR);
}

bool Record::has(std::string_view field) const {
    for (const auto& n : *names_)
        if (n == field)
            return true;
    return false;
}

// --- Statement ----------------------------------------------------------------------------------

Statement::Statement(Statement&& o) noexcept : db_(o.db_), stmt_(o.stmt_), names_(std::move(o.names_)) {
    // The source gives up its handle so that only one destructor finalizes it.
    o.stmt_ = nullptr;
}

Statement::~Statement() {
    if (stmt_)
        sqlite3_finalize(stmt_);
}

// Strings are bound with SQLITE_TRANSIENT, so SQLite copies them and the Value may go away before
// step; the explicit length keeps embedded NUL bytes.
Statement& Statement::bind(int pos, const Value& v) {
    int rc = SQLITE_OK;
    if (isNull(v))
        rc = sqlite3_bind_null(stmt_, pos);
    else if (auto i = std::get_if<std::int64_t>(&v))
        rc = sqlite3_bind_int64(stmt_, pos, *i);
    else if (auto d = std::get_if<double>(&v))
        rc = sqlite3_bind_double(stmt_, pos, *d);
    else {
        const auto& s = std::get<std::string>(v);
        rc = sqlite3_bind_text(stmt_, pos, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

Statement& Statement::bindInt(int pos, std::int64_t v) {
    if (sqlite3_bind_int64(stmt_, pos, v) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

Statement& Statement::bindText(int pos, std::string_view text) {
    if (sqlite3_bind_text(stmt_, pos, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

Statement& Statement::bindNull(int pos) {
    if (sqlite3_bind_null(stmt_, pos) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

Statement& Statement::bindAll(const std::vector<Value>& params) {
    for (std::size_t i = 0; i < params.size(); ++i)
        bind(static_cast<int>(i + 1), params[i]);
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The SQL text is copied before the reset so the error message can quote up to 200 characters
    // of it; the reset lets the statement be used again.
    std::string sql = sqlite3_sql(stmt_) ? sqlite3_sql(stmt_) : "";
    sqlite3_reset(stmt_);
    fail(db_, "step [" + sql.substr(0, 200) + "]");
}

void Statement::reset() {
    sqlite3_reset(stmt_);
}

void Statement::rewind() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    names_.reset(); // the column list of "SELECT *" changes when a field is added
}

// True after a step returned a row and before a reset; reusable uses this to refuse a statement
// that an outer loop is still stepping.
bool Statement::busy() const {
    return sqlite3_stmt_busy(stmt_) != 0;
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

std::string Statement::columnName(int i) const {
    const char* n = sqlite3_column_name(stmt_, i);
    return n ? n : "";
}

// TEXT and BLOB both become std::string sized by byte count.
Value Statement::value(int i) const {
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt_, i);
    case SQLITE_NULL:
        return std::monostate{};
    default: {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
        return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)));
    }
    }
}

// Only INTEGER storage takes the direct path; anything else converts through asInt, exactly as
// value() would.
std::int64_t Statement::intAt(int i) const {
    if (sqlite3_column_type(stmt_, i) == SQLITE_INTEGER)
        return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, i));
    return asInt(value(i));
}

std::string_view Statement::textViewAt(int i) const {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    if (!p)
        return {};
    return {p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i))};
}

bool Statement::nullAt(int i) const {
    return sqlite3_column_type(stmt_, i) == SQLITE_NULL;
}

// Numbers are formatted by asText rather than by SQLite's own text conversion, so textAt and
// asText(value(i)) agree.
std::string Statement::textAt(int i) const {
    const int type = sqlite3_column_type(stmt_, i);
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
        return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)));
    }
    return asText(value(i));
}

// The name list is built on the first record after a rewind and shared by every later Record,
// which keeps it alive through its shared_ptr.
Record Statement::record() const {
    int n = columnCount();
    if (!names_) {
        auto names = std::make_shared<std::vector<std::string>>();
        for (int i = 0; i < n; ++i)
            names->push_back(columnName(i));
        names_ = names;
    }
    std::vector<Value> values;
    values.reserve(n);
    for (int i = 0; i < n; ++i)
        values.push_back(value(i));
    return Record(names_, std::move(values));
}

// --- Store --------------------------------------------------------------------------------------

Store::Store() {
    // One connection per Store, used by one thread at a time: no per-call locking needed.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    // SQLITE_OPEN_URI allows the "file:...?mode=rw" form used by attach when the file must already
    // exist.
    if (sqlite3_open_v2(":memory:", &db_, flags, nullptr) != SQLITE_OK)
        fail(db_, "open");
    // A database locked by another process is waited for a few seconds before the user is told.
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA temp_store=MEMORY");
}

Store::~Store() {
    // Cached statements are finalized before the connection closes and before the files leave the
    // registry.
    clearCache();
    for (int i = 0; i < 3; ++i)
        if (attached_[i])
            unregisterFile(canonicalFile(dirs_[i] + kDatabaseFile));
    if (db_)
        sqlite3_close_v2(db_);
}

std::vector<std::string> openDatabaseFiles() {
    std::lock_guard lock(registryMutex());
    std::vector<std::string> out;
    // Deduplicating through a set lists a file held by two Stores once: four paths, not eight.
    for (const auto& f : std::set<std::string>(registry().begin(), registry().end()))
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            out.push_back(f + suffix);
    return out;
}

void Store::clearCache() {
    cache_.clear();
}

// Returns nullptr in two cases, when the cached statement for this text is still busy (the same
// SQL run again inside a loop over its rows) or when the cache already holds 512 entries; callers
// then prepare a one-off statement.
Statement* Store::reusable(std::string_view sql) {
    auto it = cache_.find(std::string(sql));
    if (it != cache_.end())
        return it->second->busy() ? nullptr : it->second.get();
    if (cache_.size() >= kCacheLimit)
        return nullptr;
    auto st = std::make_unique<Statement>(prepare(sql));
    return cache_.emplace(std::string(sql), std::move(st)).first->second.get();
}

// Unlike reusable, this ignores both the limit and busy: it rewinds unconditionally, so a caller
// still stepping this statement loses its position.
Statement& Store::cached(std::string_view sql) {
    auto it = cache_.find(std::string(sql));
    if (it == cache_.end())
        it = cache_.emplace(std::string(sql), std::make_unique<Statement>(prepare(sql))).first;
    it->second->rewind();
    return *it->second;
}

// The cache is cleared because prepared statements were compiled against the previous set of
// attached databases.
void Store::attach(Db db, const std::string& directory, bool mustExist) {
    if (isAttached(db))
        detach(db);
    clearCache();
    std::string dir = directory;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    std::string file = dir + kDatabaseFile;
    // The mode=rw URI stops SQLite from creating a missing file; without mustExist the plain path
    // is used and the file is created beforehand with mode 0600.
    std::string target = mustExist ? "file:" + uriPath(file) + "?mode=rw" : file;
    if (!mustExist) {
        std::error_code ec;
        // An empty directory means the working directory, checked as ".", and the file becomes
        // plain "koeki.db".
        if (!std::filesystem::is_directory(dir.empty() ? "." : dir, ec))
            throw StoreError("no directory " + dir, SQLITE_CANTOPEN);
    }
    if (!mustExist)
        createPrivateFile(file);
    // The path travels as a bound parameter; only the schema name is spliced into the text.
    exec(std::string("ATTACH DATABASE ? AS ") + dbName(db), {target});
    dirs_[index(db)] = dir;
    attached_[index(db)] = true;
    registerFile(canonicalFile(file));
    std::string name = quoteIdent(dbName(db));
    try {
        exec("PRAGMA " + name + ".journal_mode=WAL");
        // The program directory and the data path hold what the user typed: make every commit
        // durable. The work directory holds copies and scratch tables only.
        exec("PRAGMA " + name + ".synchronous=" + (db == Db::WWW ? "NORMAL" : "FULL"));
        // Bulk copies of a year's vouchers go noticeably faster with a larger page cache.
        if (db != Db::HM)
            exec("PRAGMA " + name + ".cache_size=-32000");
    } catch (...) {
        detach(db);
        throw;
    }
    keepPrivate(file);
}

void Store::detach(Db db) {
    if (!isAttached(db))
        return;
    // Cached statements are finalized before DETACH, which cannot release a database that live
    // statements still use.
    clearCache();
    exec(std::string("DETACH DATABASE ") + dbName(db));
    // Cleared again because exec cached the DETACH text itself through reusable.
    clearCache();
    unregisterFile(canonicalFile(dirs_[index(db)] + kDatabaseFile));
    attached_[index(db)] = false;
    dirs_[index(db)].clear();
}

bool Store::isAttached(Db db) const {
    return attached_[index(db)];
}

const std::string& Store::directory(Db db) const {
    return dirs_[index(db)];
}

// Text with a ';' and no parameters goes to sqlite3_exec, which runs every statement in it;
// parameterised SQL must be a single statement, since prepare compiles only the first one.
void Store::exec(std::string_view sql, const std::vector<Value>& params) {
    if (params.empty() && sql.find(';') != std::string_view::npos) {
        char* err = nullptr;
        if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "";
            sqlite3_free(err);
            raise("exec [" + std::string(sql.substr(0, 200)) + "]: " + msg, sqlite3_extended_errcode(db_));
        }
        return;
    }
    if (Statement* st = reusable(sql)) {
        Rewind done{*st};
        st->bindAll(params);
        // Stepped to completion and any rows are discarded.
        while (st->step()) {
        }
        return;
    }
    auto st = prepare(sql);
    st.bindAll(params);
    while (st.step()) {
    }
}

Statement Store::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    // The length is passed, so the string_view need not end in NUL.
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
        fail(db_, "prepare [" + std::string(sql.substr(0, 200)) + "]");
    return Statement(db_, stmt);
}

std::vector<Record> Store::query(std::string_view sql, const std::vector<Value>& params) {
    std::optional<Statement> own;
    Statement* st = reusable(sql);
    if (!st)
        st = &own.emplace(prepare(sql));
    // Declared after own, so the rewind happens before a one-off statement is finalized.
    Rewind done{*st};
    st->bindAll(params);
    std::vector<Record> rows;
    while (st->step())
        rows.push_back(st->record());
    return rows;
}

std::optional<Record> Store::queryOne(std::string_view sql, const std::vector<Value>& params) {
    std::optional<Statement> own;
    Statement* st = reusable(sql);
    if (!st)
        st = &own.emplace(prepare(sql));
    Rewind done{*st};
    st->bindAll(params);
    // Only the first row is read; the rewind abandons the rest.
    if (st->step())
        return st->record();
    return std::nullopt;
}

std::int64_t Store::changes() const {
    return sqlite3_changes64(db_);
}

// Inner quotes are doubled, so a"b becomes "a""b".
std::string Store::quoteIdent(std::string_view ident) {
    std::string out = "\"";
    for (char c : ident) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::string Store::qualified(Db db, std::string_view table) {
    return quoteIdent(dbName(db)) + "." + quoteIdent(table);
}

bool Store::tableExists(Db db, std::string_view table) {
    // An unattached database answers false instead of raising the "unknown database" error.
    if (!isAttached(db))
        return false;
    auto row = queryOne("SELECT 1 FROM " + quoteIdent(dbName(db)) +
                            ".sqlite_master WHERE type='table' AND name=? COLLATE NOCASE",
                        {std::string(table)});
    return row.has_value();
}

std::vector<ColumnInfo> Store::columns(Db db, std::string_view table) {
    std::vector<ColumnInfo> out;
    // Prepared afresh on each call, outside the cache; cid order is declaration order.
    auto st = prepare("SELECT name, type FROM pragma_table_info(?, ?) ORDER BY cid");
    st.bindAll({std::string(table), std::string(dbName(db))});
    while (st.step()) {
        ColumnInfo c;
        c.name = asText(st.value(0));
        c.declared = asText(st.value(1));
        c.def = fieldFromDeclared(c.name, c.declared);
        out.push_back(std::move(c));
    }
    return out;
}

bool Store::hasField(Db db, std::string_view table, std::string_view field) {
    for (const auto& c : columns(db, table))
        if (c.name == field)
            return true;
    return false;
}

int Store::declaredWidth(Db db, std::string_view table, std::string_view field) {
    for (const auto& c : columns(db, table))
        if (c.name == field)
            return isNumeric(c.def.type) ? -1 : c.def.width;
    return -1;
}

void Store::createTable(Db db, const TableDef& def) {
    // IF NOT EXISTS leaves an existing table's layout untouched, but any indexes missing from it
    // are still created.
    std::string sql = "CREATE TABLE IF NOT EXISTS " + qualified(db, def.name) + " (";
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        if (i)
            sql += ", ";
        sql += quoteIdent(def.fields[i].name) + " " + declaredType(def.fields[i]);
    }
    if (!def.primaryKey.empty()) {
        sql += ", PRIMARY KEY (";
        for (std::size_t i = 0; i < def.primaryKey.size(); ++i)
            sql += (i ? ", " : "") + quoteIdent(def.primaryKey[i]);
        sql += ")";
    }
    sql += ")";
    exec(sql);
    createMissingIndexes(db, def);
}

void Store::createMissingIndexes(Db db, const TableDef& def) {
    for (const auto& ix : def.indexes) {
        // Index names get the table name and "_" as a prefix because index names share one
        // namespace per database: index k1 on kamoku becomes kamoku_k1; tableDef strips the prefix
        // again.
        std::string sql = "CREATE INDEX IF NOT EXISTS " + quoteIdent(dbName(db)) + "." +
                          quoteIdent(def.name + "_" + ix.name) + " ON " + quoteIdent(def.name) + " (";
        for (std::size_t i = 0; i < ix.fields.size(); ++i)
            sql += (i ? ", " : "") + quoteIdent(ix.fields[i]);
        exec(sql + ")");
    }
}

void Store::addField(Db db, std::string_view table, const FieldDef& f) {
    exec("ALTER TABLE " + qualified(db, table) + " ADD COLUMN " + quoteIdent(f.name) + " " + declaredType(f));
}

void Store::dropTable(Db db, std::string_view table) {
    exec("DROP TABLE IF EXISTS " + qualified(db, table));
}

void Store::renameTable(Db db, std::string_view from, std::string_view to) {
    exec("ALTER TABLE " + qualified(db, from) + " RENAME TO " + quoteIdent(to));
}

void Store::emptyTable(Db db, std::string_view table) {
    exec("DELETE FROM " + qualified(db, table));
}

std::int64_t Store::rowCount(Db db, std::string_view table) {
    auto row = queryOne("SELECT count(*) FROM " + qualified(db, table));
    return row ? asInt(row->at(0)) : 0;
}

Statement Store::scanInKeyOrder(Db db, std::string_view table) {
    // Uses the stored name from tableDef, so a name in another ASCII case works; the result is a
    // fresh uncached statement, which the caller may keep across other queries.
    auto def = tableDef(db, table);
    std::string order;
    for (const auto& k : def.primaryKey)
        order += (order.empty() ? "" : ", ") + quoteIdent(k);
    return prepare("SELECT * FROM " + qualified(db, def.name) + " ORDER BY " + (order.empty() ? "rowid" : order));
}

TableDef Store::tableDef(Db db, std::string_view table) {
    TableDef def;
    auto master = queryOne("SELECT name FROM " + quoteIdent(dbName(db)) +
                               ".sqlite_master WHERE type='table' AND name=? COLLATE NOCASE",
                           {std::string(table)});
    if (!master)
        throw StoreError("no table " + std::string(table), SQLITE_ERROR);
    def.name = asText(master->at(0));
    for (auto& c : columns(db, def.name))
        def.fields.push_back(c.def);

    auto pk =
        query("SELECT name FROM pragma_table_info(?, ?) WHERE pk > 0 ORDER BY pk", {def.name, std::string(dbName(db))});
    for (auto& r : pk)
        def.primaryKey.push_back(asText(r.at(0)));

    // origin 'c' keeps indexes made by CREATE INDEX and leaves out those SQLite makes for the
    // primary key or UNIQUE.
    auto list = query("SELECT name FROM pragma_index_list(?, ?) WHERE origin = 'c' ORDER BY name",
                      {def.name, std::string(dbName(db))});
    for (auto& r : list) {
        IndexDef ix;
        ix.name = asText(r.at(0));
        std::string prefix = def.name + "_";
        // The prefix is stripped only when something follows it; an index named without it keeps
        // its full name.
        if (ix.name.size() > prefix.size() && ix.name.compare(0, prefix.size(), prefix) == 0)
            ix.name = ix.name.substr(prefix.size());
        for (auto& f : query("SELECT name FROM pragma_index_info(?, ?) ORDER BY seqno",
                             {asText(r.at(0)), std::string(dbName(db))}))
            ix.fields.push_back(asText(f.at(0)));
        def.indexes.push_back(std::move(ix));
    }
    return def;
}

void Store::begin() {
    // IMMEDIATE takes the write lock at the start, so a busy database surfaces here rather than
    // halfway through the writes; depth 1 adds SAVEPOINT sp1, depth 2 adds sp2.
    if (depth_ == 0)
        exec("BEGIN IMMEDIATE");
    else
        exec("SAVEPOINT sp" + std::to_string(depth_));
    ++depth_;
}

// At depth 2 this releases sp1, the savepoint begin created at depth 1.
void Store::commit() {
    // The depth drops only once the commit went through, so a failed commit is still rolled back.
    if (depth_ == 1)
        exec("COMMIT");
    else
        exec("RELEASE sp" + std::to_string(depth_ - 1));
    --depth_;
}

void Store::rollback() {
    // Decremented first so the name matches begin's: at depth 2 the result is 1, giving ROLLBACK
    // TO sp1, and the RELEASE follows because ROLLBACK TO leaves the savepoint open.
    --depth_;
    if (depth_ == 0) {
        exec("ROLLBACK");
    } else {
        std::string sp = "sp" + std::to_string(depth_);
        exec("ROLLBACK TO " + sp);
        exec("RELEASE " + sp);
    }
}

// --- Transaction --------------------------------------------------------------------------------

Transaction::Transaction(Store& store) : store_(store) {
    // If begin throws, the object is never constructed and no rollback follows.
    store_.begin();
}

Transaction::~Transaction() {
    if (open_) {
        try {
            store_.rollback();
        } catch (...) {
            // Nothing sensible left to do while unwinding.
        }
    }
}

void Transaction::commit() {
    if (!open_)
        return;
    // If the store commit throws, open_ stays true, so the destructor still rolls back.
    store_.commit();
    open_ = false;
}

} // namespace koeki::store
