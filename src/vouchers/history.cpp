#include "vouchers/history.h"

#include "core/actor.h"
#include "store/schema.h"
#include "util/errors.h"

#include <sodium.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <limits>
#include <sstream>

namespace koeki::vouchers {

using store::Db;
using store::Statement;
using store::Store;
using store::Value;
using util::Money;

namespace {

std::string q(const char* t) {
    return Store::qualified(Db::AAA, t);
}

// The columns that make up an entry, in the order they are hashed.
constexpr const char* kColumns =
    "ID, Nichiji, Kinyubi, Login, Bumon, Sousa, Motosaki, SNo, MaeSNo, Hizuke, MaeHizuke, Okure, Mae, Ato";
constexpr int kColumnCount = 14;

std::function<std::string()>& clock() {
    static std::function<std::string()> c;
    return c;
}

std::string now() {
    if (clock())
        return clock()();
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[20];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// The hash of an entry: the previous entry's hash, then each value with its kind and length, so
// no two different rows hash the same input.
std::string entryHash(const std::string& previous, const std::vector<Value>& values) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
    auto add = [&](std::string_view s) {
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(s.data()), s.size());
    };
    add(previous);
    for (const auto& v : values) {
        if (store::isNull(v)) {
            add("n;");
        } else if (std::holds_alternative<std::int64_t>(v)) {
            add("i" + std::to_string(std::get<std::int64_t>(v)) + ";");
        } else if (std::holds_alternative<double>(v)) {
            std::ostringstream o;
            o.precision(17);
            o << std::get<double>(v);
            add("r" + o.str() + ";");
        } else {
            const auto& t = std::get<std::string>(v);
            add("t" + std::to_string(t.size()) + ":");
            add(t);
            add(";");
        }
    }
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash_final(&state, out, sizeof out);
    static const char* digits = "0123456789abcdef";
    std::string hex;
    hex.reserve(sizeof out * 2);
    for (unsigned char c : out) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Text fields of the canonical form: tab, line break and backslash escaped.
void putText(std::string& out, const std::string& s) {
    for (char c : s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\t') {
            out.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            char n = line[++i];
            out.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            out.back() += c;
        }
    }
    return out;
}

template <typename T>
void putOpt(std::string& out, const std::optional<T>& o) {
    if (o)
        out += std::to_string(*o);
}

std::optional<std::int64_t> readOpt(const std::string& s) {
    if (s.empty())
        return std::nullopt;
    try {
        std::size_t used = 0;
        long long v = std::stoll(s, &used);
        if (used != s.size())
            return std::nullopt;
        return v;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

const std::string& selectVoucherSql() {
    static const std::string sql =
        "SELECT SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, tekiyou1, tekiyou2, LflgS, "
        "RflgS, FlgT, FlgU, FlgV, FlgW FROM " +
        q("denpyou1");
    return sql;
}

// Adds the current row of a denpyou1 select (selectVoucherSql's columns) to its voucher.
void addRow(Statement& st, Voucher& v) {
    auto opt = [&](int i) {
        Value x = st.value(i);
        return store::isNull(x) ? std::optional<int>() : std::optional<int>(static_cast<int>(store::asInt(x)));
    };
    auto amount = [&](int i) {
        Value x = st.value(i);
        return store::isNull(x) ? std::optional<Money>() : std::optional<Money>(Money(store::asInt(x)));
    };
    if (v.lines.empty()) {
        v.number = static_cast<int>(store::asInt(st.value(0)));
        v.date = util::Date::fromInt(static_cast<int>(store::asInt(st.value(2))));
        v.unit = static_cast<int>(store::asInt(st.value(13)));
        v.adjusting = store::asInt(st.value(14)) == 1;
        v.unsettled = store::asInt(st.value(15)) == 1;
    }
    Line l;
    l.subNo = static_cast<int>(store::asInt(st.value(1)));
    l.debit = {store::asText(st.value(3)), store::asText(st.value(5)), amount(7), opt(11)};
    l.credit = {store::asText(st.value(4)), store::asText(st.value(6)), amount(8), opt(12)};
    l.description1 = store::asText(st.value(9));
    l.description2 = store::asText(st.value(10));
    l.internalMark = opt(16);
    v.lines.push_back(std::move(l));
}

Value optNumber(const Voucher* v) {
    return v ? Value{std::int64_t(v->number)} : Value{};
}

Value optDate(const Voucher* v) {
    return v ? Value{std::int64_t(v->date.toInt())} : Value{};
}

// "1-3, 7" for 1, 2, 3, 7.
std::string numberRanges(std::vector<int> numbers) {
    std::sort(numbers.begin(), numbers.end());
    std::string out;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        out += (out.empty() ? "" : ", ") + std::to_string(numbers[i]);
        if (j > i)
            out += "-" + std::to_string(numbers[j]);
        i = j + 1;
    }
    return out;
}

util::Date addMonths(util::Date d, int months) {
    int m = d.month() - 1 + months;
    int y = d.year() + m / 12;
    m = m % 12 + 1;
    int day = d.day();
    util::Date r;
    while (day > 0 && !(r = util::Date::fromYmd(y, m, day)).isValid())
        --day;
    return r;
}

constexpr const char* kAnchorTable = "rirekiHikae";

std::string anchorTable() {
    return Store::qualified(Db::HM, kAnchorTable);
}

void ensureAnchorTable(Store& store) {
    if (!store.tableExists(Db::HM, kAnchorTable))
        store.createTable(Db::HM, store::schema::rirekiHikae());
}

// Writes the chain's end as this data path's anchor, keeping a cut noted before.
void writeAnchor(Store& store, std::int64_t count, const std::string& hash, const std::string& cut) {
    if (!store.isAttached(Db::HM))
        return;
    ensureAnchorTable(store);
    store.exec("INSERT INTO " + anchorTable() +
                   " (DataPath, Kensu, Hash, Ketsuraku) VALUES (?,?,?,?) ON CONFLICT(DataPath) DO UPDATE SET "
                   "Kensu=excluded.Kensu, Hash=excluded.Hash, Ketsuraku=excluded.Ketsuraku",
               {historyAnchorKey(store), count, hash, cut});
}

// What the table's end says against the anchor; empty when they agree.
std::string anchorMismatch(const HistoryAnchor& anchor, std::int64_t lastId, const std::string& lastHash) {
    if (lastId < anchor.count)
        return "履歴の末尾が " + std::to_string(anchor.count - lastId) + " 件失われています（控えの件数 " +
               std::to_string(anchor.count) + "、残っている記録 " + std::to_string(lastId) + " 件）";
    if (lastId > anchor.count)
        return "控えにない履歴の項目が " + std::to_string(lastId - anchor.count) + " 件あります（控えの件数 " +
               std::to_string(anchor.count) + "）";
    // Same count, other end: the tail was cut and written again.
    if (lastHash != anchor.lastHash)
        return "履歴の最後の項目（" + std::to_string(lastId) + "）が控えと一致しません";
    return {};
}

} // namespace

std::string historyAnchorKey(Store& store) {
    namespace fs = std::filesystem;
    auto clean = [](const std::string& dir) {
        std::error_code ec;
        fs::path p = fs::weakly_canonical(fs::path(dir), ec);
        if (ec)
            p = fs::path(dir).lexically_normal();
        std::string s = p.generic_string();
        while (s.size() > 1 && s.back() == '/')
            s.pop_back();
        return s;
    };
    std::string data = clean(store.directory(Db::AAA));
    if (store.isAttached(Db::HM)) {
        fs::path rel = fs::path(data).lexically_relative(fs::path(clean(store.directory(Db::HM))));
        std::string r = rel.generic_string();
        if (!r.empty() && r != "." && r.rfind("..", 0) != 0)
            return r;
    }
    return data;
}

std::optional<HistoryAnchor> historyAnchor(Store& store) {
    if (!store.isAttached(Db::HM) || !store.tableExists(Db::HM, kAnchorTable))
        return std::nullopt;
    auto r = store.queryOne("SELECT Kensu, Hash, Ketsuraku FROM " + anchorTable() + " WHERE DataPath=?",
                            {historyAnchorKey(store)});
    if (!r)
        return std::nullopt;
    HistoryAnchor a;
    a.count = store::asInt(r->at(0));
    a.lastHash = store::isNull(r->at(1)) ? "" : store::asText(r->at(1));
    a.cut = store::isNull(r->at(2)) ? "" : store::asText(r->at(2));
    return a;
}

std::optional<std::string> missingAnchorMessage(Store& store) {
    std::int64_t count = historyCount(store);
    if (count == 0 || historyAnchor(store))
        return std::nullopt;
    return "伝票履歴 " + std::to_string(count) +
           " 件の記録はつながっていますが、控え（件数と最終ハッシュ）がまだありませんので、"
           "末尾が失われていないかは確かめられません。控えは次の伝票の変更で作られます。";
}

std::string historyAnchorText(Store& store) {
    auto a = historyAnchor(store);
    if (!a)
        return {};
    std::string line = "データパス\t件数\t最終ハッシュ\t欠落\n";
    putText(line, historyAnchorKey(store));
    line += "\t" + std::to_string(a->count) + "\t" + a->lastHash + "\t";
    putText(line, a->cut);
    return line + "\n";
}

const char* operationText(HistoryOperation op) {
    switch (op) {
    case HistoryOperation::New:
        return "新規";
    case HistoryOperation::Correct:
        return "訂正";
    case HistoryOperation::Delete:
        return "削除";
    case HistoryOperation::Move:
        return "部門移動";
    case HistoryOperation::Renumber:
        return "番号変更";
    case HistoryOperation::Import:
        return "取込";
    case HistoryOperation::Purge:
        return "繰越削除";
    }
    return "";
}

std::string importSource(const std::string& file) {
    return "取込：" + std::filesystem::path(file).filename().string();
}

void setHistoryClock(std::function<std::string()> c) {
    clock() = std::move(c);
}

bool isLateEntry(util::Date today, util::Date voucherDate, util::Date fiscalStart) {
    if (!today.isValid() || !voucherDate.isValid() || !fiscalStart.isValid())
        return false;
    util::Date start = fiscalStart;
    while (start.fiscalYearEnd() < voucherDate)
        start = start.sameDayNextYear();
    while (start > voucherDate) {
        util::Date earlier = util::Date::fromYmd(start.year() - 1, start.month(), start.day());
        start = earlier.isValid() ? earlier : util::Date::fromYmd(start.year() - 1, 3, 1);
    }
    return today > addMonths(start.fiscalYearEnd(), 2);
}

// --- Canonical text --------------------------------------------------------------------------------

std::string voucherText(const Voucher& v) {
    std::string out = std::to_string(v.number) + "\t" + std::to_string(v.date.toInt()) + "\t" +
                      std::to_string(v.unit) + "\t" + (v.adjusting ? "1" : "0") + "\t" + (v.unsettled ? "1" : "0");
    for (const auto& l : v.lines) {
        out += "\n" + std::to_string(l.subNo);
        for (const Side* s : {&l.debit, &l.credit}) {
            out += "\t";
            putText(out, s->code);
            out += "\t";
            putText(out, s->subCode);
            out += "\t";
            if (s->amount)
                out += std::to_string(s->amount->yen());
            out += "\t";
            putOpt(out, s->taxClass);
        }
        out += "\t";
        putText(out, l.description1);
        out += "\t";
        putText(out, l.description2);
        out += "\t";
        putOpt(out, l.internalMark);
    }
    return out;
}

std::optional<Voucher> voucherFromText(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    Voucher v;
    std::size_t start = 0;
    bool header = true;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        auto f = splitFields(text.substr(start, end - start));
        start = end + 1;
        if (header) {
            if (f.size() < 5)
                return std::nullopt;
            v.number = static_cast<int>(readOpt(f[0]).value_or(0));
            v.date = util::Date::fromInt(static_cast<int>(readOpt(f[1]).value_or(0)));
            v.unit = static_cast<int>(readOpt(f[2]).value_or(0));
            v.adjusting = f[3] == "1";
            v.unsettled = f[4] == "1";
            header = false;
            continue;
        }
        if (f.size() < 12)
            continue;
        Line l;
        l.subNo = static_cast<int>(readOpt(f[0]).value_or(0));
        auto side = [&](int at) {
            Side s;
            s.code = f[at];
            s.subCode = f[at + 1];
            if (auto a = readOpt(f[at + 2]))
                s.amount = Money(*a);
            if (auto t = readOpt(f[at + 3]))
                s.taxClass = static_cast<int>(*t);
            return s;
        };
        l.debit = side(1);
        l.credit = side(5);
        l.description1 = f[9];
        l.description2 = f[10];
        if (auto m = readOpt(f[11]))
            l.internalMark = static_cast<int>(*m);
        v.lines.push_back(std::move(l));
    }
    return v;
}

std::optional<Voucher> storedVoucher(Store& store, int number) {
    Statement& st = store.cached(selectVoucherSql() + " WHERE SNo=? ORDER BY Sub_No");
    st.bind(1, Value{std::int64_t(number)});
    Voucher v;
    while (st.step())
        addRow(st, v);
    st.rewind();
    if (v.lines.empty())
        return std::nullopt;
    return v;
}

// --- Writing ---------------------------------------------------------------------------------------

HistoryWriter::HistoryWriter(store::Transaction& tx, std::string source)
    : store_(tx.store()), source_(std::move(source)) {}

void HistoryWriter::snapshot(int number) {
    if (!before_.count(number))
        before_[number] = storedVoucher(store_, number);
}

void HistoryWriter::snapshot(const std::set<int>& numbers) {
    for (int n : numbers)
        snapshot(n);
}

void HistoryWriter::snapshotAll() {
    Statement st = store_.prepare(selectVoucherSql() + " ORDER BY SNo, Sub_No");
    std::optional<Voucher>* current = nullptr;
    int currentNumber = 0;
    while (st.step()) {
        int n = static_cast<int>(store::asInt(st.value(0)));
        if (!current || n != currentNumber) {
            current = &before_[n];
            *current = Voucher{};
            currentNumber = n;
        }
        addRow(st, **current);
    }
    Statement rows = store_.prepare("SELECT rowid, SNo FROM " + q("denpyou1"));
    while (rows.step())
        rowNumbers_[store::asInt(rows.value(0))] = static_cast<int>(store::asInt(rows.value(1)));
}

int HistoryWriter::recordChanges(HistoryOperation changed, const std::map<int, int>& renumbered) {
    std::map<int, int> followed;
    if (renumbered.empty() && !rowNumbers_.empty()) {
        Statement rows = store_.prepare("SELECT rowid, SNo FROM " + q("denpyou1"));
        while (rows.step()) {
            auto it = rowNumbers_.find(store::asInt(rows.value(0)));
            if (it != rowNumbers_.end())
                followed.emplace(it->second, static_cast<int>(store::asInt(rows.value(1))));
        }
    }
    const std::map<int, int>& numbers = renumbered.empty() ? followed : renumbered;
    int written = 0;
    for (const auto& [number, before] : before_) {
        int now = number;
        bool gone = false;
        if (auto it = numbers.find(number); it != numbers.end())
            now = it->second;
        else
            gone = renumbered.empty() && !rowNumbers_.empty(); // none of its lines is left
        std::optional<Voucher> after = gone ? std::nullopt : storedVoucher(store_, now);
        std::string b = before ? voucherText(*before) : std::string();
        std::string a = after ? voucherText(*after) : std::string();
        if (a == b)
            continue;
        HistoryOperation op = changed;
        if (!before)
            op = changed == HistoryOperation::Import ? HistoryOperation::Import : HistoryOperation::New;
        else if (!after)
            op = HistoryOperation::Delete;
        else if (before->unit != after->unit)
            op = HistoryOperation::Move;
        else if (before->number != after->number)
            op = HistoryOperation::Renumber;
        append(op, before ? &*before : nullptr, after ? &*after : nullptr, b, a);
        ++written;
    }
    before_.clear();
    rowNumbers_.clear();
    return written;
}

void HistoryWriter::record(HistoryOperation op, const Voucher* before, const Voucher* after) {
    std::string b = before ? voucherText(*before) : std::string();
    std::string a = after ? voucherText(*after) : std::string();
    if (a != b)
        append(op, before, after, b, a);
}

void HistoryWriter::recordPurge(const std::vector<int>& numbers, util::Date boundary) {
    if (numbers.empty())
        return;
    std::string text = boundary.toSlashString() + " 以前の伝票 " + std::to_string(numbers.size()) + " 件：" +
                       numberRanges(numbers);
    append(HistoryOperation::Purge, nullptr, nullptr, text, std::string());
}

void HistoryWriter::append(HistoryOperation op, const Voucher* before, const Voucher* after,
                           const std::string& beforeText, const std::string& afterText) {
    if (!started_) {
        core::Actor actor = core::currentActor(store_);
        if (actor.login == core::LoginKind::ViewOnly)
            throw Refusal("閲覧モードでは伝票を変更できません。");
        login_ = static_cast<int>(actor.login);
        unit_ = actor.unit;
        time_ = now();
        auto day = util::Date::parse(time_.substr(0, 10));
        today_ = day ? day->toInt() : 0;
        if (auto head = store_.queryOne("SELECT " + Store::quoteIdent("会計期首") + " FROM " + q("head") + " LIMIT 1"))
            fiscalStart_ = util::Date::fromInt(static_cast<int>(store::asInt(head->at(0))));
        if (auto last = store_.queryOne("SELECT ID, Hash FROM " + q("rireki") + " ORDER BY ID DESC LIMIT 1")) {
            lastId_ = store::asInt(last->at(0));
            lastHash_ = store::asText(last->at(1));
        }
        // Work goes on past a mismatch with the anchor, but the mismatch is kept for verify.
        if (auto anchor = historyAnchor(store_)) {
            cut_ = anchor->cut;
            if (cut_.empty())
                cut_ = anchorMismatch(*anchor, lastId_, lastHash_);
        }
        // The anchor follows every entry; its key (a path made canonical) is found once, not per
        // entry: an import of a year writes hundreds of thousands of them.
        if (store_.isAttached(Db::HM)) {
            ensureAnchorTable(store_);
            anchorKey_ = historyAnchorKey(store_);
        }
        started_ = true;
    }
    const Voucher* shown = after ? after : before;
    // Touching a voucher of a closed period, on either side of the change, is late.
    bool late = false;
    for (const Voucher* v : {before, after})
        late = late || (v && isLateEntry(util::Date::fromInt(today_), v->date, fiscalStart_));
    std::vector<Value> values{std::int64_t(lastId_ + 1),
                              time_,
                              std::int64_t(today_),
                              std::int64_t(login_),
                              unit_ >= 0 ? Value{std::int64_t(unit_)} : Value{},
                              std::int64_t(static_cast<int>(op)),
                              source_,
                              optNumber(after),
                              optNumber(before),
                              shown ? Value{std::int64_t(shown->date.toInt())} : Value{},
                              optDate(before),
                              std::int64_t(late ? 1 : 0),
                              beforeText,
                              afterText};
    std::string hash = entryHash(lastHash_, values);
    static const std::string insertSql =
        "INSERT INTO " + q("rireki") + " (" + kColumns + ", Hash) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    Statement& insert = store_.cached(insertSql);
    for (int i = 0; i < kColumnCount; ++i)
        insert.bind(i + 1, values[static_cast<std::size_t>(i)]);
    insert.bindText(kColumnCount + 1, hash);
    insert.step();
    insert.rewind();
    ++lastId_;
    lastHash_ = std::move(hash);
    if (!anchorKey_.empty()) {
        static const std::string anchorSql = "INSERT INTO " + anchorTable() +
                                             " (DataPath, Kensu, Hash, Ketsuraku) VALUES (?,?,?,?) ON CONFLICT(DataPath) "
                                             "DO UPDATE SET Kensu=excluded.Kensu, Hash=excluded.Hash, "
                                             "Ketsuraku=excluded.Ketsuraku";
        Statement& anchor = store_.cached(anchorSql);
        anchor.bindAll({anchorKey_, lastId_, lastHash_, cut_});
        anchor.step();
        anchor.rewind();
    }
}

// --- Reading ---------------------------------------------------------------------------------------

namespace {

HistoryEntry entryFrom(const store::Record& r) {
    HistoryEntry e;
    e.id = r.getInt("ID");
    e.time = r.getText("Nichiji");
    e.entryDate = util::Date::fromInt(static_cast<int>(r.getInt("Kinyubi")));
    e.login = static_cast<int>(r.getInt("Login"));
    e.unit = r.isNull("Bumon") ? -1 : static_cast<int>(r.getInt("Bumon"));
    e.op = static_cast<HistoryOperation>(r.getInt("Sousa"));
    e.source = r.getText("Motosaki");
    if (!r.isNull("SNo"))
        e.number = static_cast<int>(r.getInt("SNo"));
    if (!r.isNull("MaeSNo"))
        e.previousNumber = static_cast<int>(r.getInt("MaeSNo"));
    e.late = r.getInt("Okure") == 1;
    if (e.op == HistoryOperation::Purge) {
        e.purged = r.getText("Mae");
    } else {
        e.before = voucherFromText(r.getText("Mae"));
        e.after = voucherFromText(r.getText("Ato"));
    }
    return e;
}

bool anySide(const HistoryEntry& e, const std::function<bool(const Line&, const Side&)>& test) {
    for (const auto* v : {&e.before, &e.after})
        if (*v)
            for (const auto& l : (*v)->lines)
                for (const Side* s : {&l.debit, &l.credit})
                    if (test(l, *s))
                        return true;
    return false;
}

} // namespace

std::vector<HistoryEntry> searchHistory(Store& store, const HistoryQuery& query) {
    std::string sql = "SELECT * FROM " + q("rireki") + " WHERE 1=1";
    std::vector<Value> params;
    if (query.voucher) {
        sql += " AND (SNo=? OR MaeSNo=?)";
        params.insert(params.end(), {std::int64_t(*query.voucher), std::int64_t(*query.voucher)});
    }
    if (query.entryFrom) {
        sql += " AND Kinyubi>=?";
        params.push_back(std::int64_t(query.entryFrom->toInt()));
    }
    if (query.entryTo) {
        sql += " AND Kinyubi<=?";
        params.push_back(std::int64_t(query.entryTo->toInt()));
    }
    if (query.voucherFrom || query.voucherTo) {
        std::int64_t lo = query.voucherFrom ? query.voucherFrom->toInt() : 0;
        std::int64_t hi = query.voucherTo ? query.voucherTo->toInt() : 99991231;
        sql += " AND ((Hizuke BETWEEN ? AND ?) OR (MaeHizuke BETWEEN ? AND ?))";
        params.insert(params.end(), {lo, hi, lo, hi});
    }
    // instr() compares bytes, so the text is never a pattern. Mae and Ato hold the canonical
    // text, where backslash, tab and line breaks are escaped: the narrowing looks for the text
    // escaped the same way, and the exact test on the descriptions follows below.
    auto escaped = [](const std::string& text) {
        std::string out;
        putText(out, text);
        return out;
    };
    if (!query.text.empty()) {
        sql += " AND (instr(Mae, ?) > 0 OR instr(Ato, ?) > 0)";
        params.insert(params.end(), {escaped(query.text), escaped(query.text)});
    }
    if (!query.account.empty()) {
        sql += " AND (instr(Mae, ?) > 0 OR instr(Ato, ?) > 0)";
        params.insert(params.end(), {escaped(query.account), escaped(query.account)});
    }
    sql += query.limit ? " ORDER BY ID DESC" : " ORDER BY ID";
    std::vector<HistoryEntry> out;
    Statement st = store.prepare(sql);
    st.bindAll(params);
    while (st.step()) {
        if (query.limit && out.size() >= query.limit)
            break;
        HistoryEntry e = entryFrom(st.record());
        if (!query.text.empty() && !anySide(e, [&](const Line& l, const Side&) {
                return l.description1.find(query.text) != std::string::npos ||
                       l.description2.find(query.text) != std::string::npos;
            }))
            continue;
        if (!query.account.empty() &&
            !anySide(e, [&](const Line&, const Side& s) { return s.code == query.account; }))
            continue;
        if ((query.amountMin || query.amountMax) && !anySide(e, [&](const Line&, const Side& s) {
                return s.amount && (!query.amountMin || *s.amount >= *query.amountMin) &&
                       (!query.amountMax || *s.amount <= *query.amountMax);
            }))
            continue;
        out.push_back(std::move(e));
    }
    if (query.limit)
        std::reverse(out.begin(), out.end());
    return out;
}

std::vector<HistoryEntry> voucherHistory(Store& store, int number) {
    // Newest first: an entry belongs to the voucher when its number after the change is the one
    // the voucher had then; before that the voucher carried the number before the change.
    std::vector<HistoryEntry> out;
    std::int64_t below = std::numeric_limits<std::int64_t>::max();
    int current = number;
    for (;;) {
        auto r = store.queryOne("SELECT * FROM " + q("rireki") + " WHERE SNo=? AND ID<? ORDER BY ID DESC LIMIT 1",
                                {std::int64_t(current), below});
        if (!r)
            break;
        HistoryEntry e = entryFrom(*r);
        below = e.id;
        out.push_back(e);
        if (!e.previousNumber)
            break;
        current = *e.previousNumber;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

std::int64_t historyCount(Store& store) {
    return store.rowCount(Db::AAA, "rireki");
}

std::optional<HistoryBreak> verifyHistory(Store& store) {
    Statement st = store.prepare(std::string("SELECT ") + kColumns + ", Hash FROM " + q("rireki") + " ORDER BY ID");
    std::string previous;
    std::int64_t expectedId = 0;
    std::vector<Value> values(kColumnCount);
    while (st.step()) {
        for (int i = 0; i < kColumnCount; ++i)
            values[static_cast<std::size_t>(i)] = st.value(i);
        std::int64_t id = store::asInt(values[0]);
        std::string stored = store::asText(st.value(kColumnCount));
        ++expectedId;
        if (entryHash(previous, values) != stored) {
            std::string why = id == expectedId ? "内容が記録時と一致しません"
                                               : "直前の項目（" + std::to_string(expectedId) + "）がありません";
            return HistoryBreak{id, "伝票履歴の項目 " + std::to_string(id) + " で記録がつながりません（" + why +
                                        "）。履歴が書き換えられています。"};
        }
        previous = stored;
        expectedId = id;
    }
    if (auto anchor = historyAnchor(store)) {
        std::string why = anchor->cut.empty() ? anchorMismatch(*anchor, expectedId, previous) : anchor->cut;
        if (!why.empty())
            return HistoryBreak{expectedId + 1, "伝票履歴が控え（件数と最終ハッシュ）と合いません：" + why +
                                                    "。履歴が書き換えられています。"};
    }
    return std::nullopt;
}

void keepHistoryOf(store::Transaction& tx, const std::set<int>& kept) {
    Store& store = tx.store();
    if (auto broken = verifyHistory(store))
        throw Refusal(broken->message + "新しい年度へ履歴を引き継げません。");
    // Walk back from the newest entry with the numbers the kept vouchers had at each point.
    std::set<int> numbers = kept;
    std::vector<std::int64_t> drop;
    {
        Statement st = store.prepare("SELECT ID, SNo, MaeSNo FROM " + q("rireki") + " ORDER BY ID DESC");
        while (st.step()) {
            std::int64_t id = store::asInt(st.value(0));
            Value after = st.value(1), before = st.value(2);
            if (!store::isNull(after) && numbers.erase(static_cast<int>(store::asInt(after)))) {
                if (!store::isNull(before))
                    numbers.insert(static_cast<int>(store::asInt(before)));
                continue;
            }
            drop.push_back(id);
        }
    }
    auto del = store.prepare("DELETE FROM " + q("rireki") + " WHERE ID=?");
    for (std::int64_t id : drop) {
        del.reset();
        del.bind(1, Value{id});
        del.step();
    }
    // Number the kept entries 1, 2, … again and chain them anew.
    std::vector<std::vector<Value>> rows;
    {
        Statement st = store.prepare(std::string("SELECT ") + kColumns + " FROM " + q("rireki") + " ORDER BY ID");
        while (st.step()) {
            std::vector<Value> v(kColumnCount);
            for (int i = 0; i < kColumnCount; ++i)
                v[static_cast<std::size_t>(i)] = st.value(i);
            rows.push_back(std::move(v));
        }
    }
    store.exec("DELETE FROM " + q("rireki"));
    auto insert = store.prepare("INSERT INTO " + q("rireki") + " (" + kColumns +
                                ", Hash) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    std::string previous;
    std::int64_t id = 0;
    for (auto& v : rows) {
        v[0] = ++id;
        previous = entryHash(previous, v);
        insert.reset();
        for (int i = 0; i < kColumnCount; ++i)
            insert.bind(i + 1, v[static_cast<std::size_t>(i)]);
        insert.bindText(kColumnCount + 1, previous);
        insert.step();
    }
    // The chain was checked against its anchor above and is rebuilt whole here: a fresh anchor.
    writeAnchor(store, id, previous, std::string());
}

} // namespace koeki::vouchers
