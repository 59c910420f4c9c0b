/*
 * Declares the layout of every table the program keeps and brings existing databases up to it.
 * Each builder returns a TableDef of name, fields, primary key and indexes, assembled from shared
 * field groups; the work copies of the account tables are the per-unit tables with their first
 * field, B_ID, removed. Three steps, for the program directory (HM), the data path (AAA) and the
 * work directory (WWW), first create missing tables and then upgrade: adding fields behind a probe
 * field, rebuilding a table whose text field has an old width, adding indexes and seeding the tax
 * table. Each upgrade checks before it acts, so it takes effect once.
 */
#include "store/schema.h"

#include "util/text.h"

#include <cstdio>

namespace koeki::store::schema {

namespace {

using Fields = std::vector<FieldDef>;

void append(Fields& to, const Fields& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Zero-pads to two digits: 5 gives "05", 25 gives "25"; 100 or more keeps all its digits.
std::string twoDigits(int i) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", i);
    return buf;
}

// FlgA … FlgL and FlgAN.
Fields flags() {
    // Each account table appends these thirteen int16 fields right after 科目名.
    Fields f;
    for (char c = 'A'; c <= 'L'; ++c)
        f.push_back(int16(std::string("Flg") + c));
    f.push_back(int16("FlgAN"));
    return f;
}

// make builds each field, so one numbering serves int16 and int32: numbered("A", 0, 25, int16)
// gives A00 to A25, 26 fields.
Fields numbered(const std::string& prefix, int from, int to, FieldDef (*make)(std::string)) {
    Fields f;
    for (int i = from; i <= to; ++i)
        f.push_back(make(prefix + twoDigits(i)));
    return f;
}

// The figures of a per-unit account row, 当初予算 … 注記２.
Fields accountFigures() {
    return {money("当初予算"), money("補正額１"), money("補正額２"),   money("補正額３"),     money("補正額４"),
            money("補正額５"), money("予算"),     money("前年度予算"), money("予算増減額"),   money("期首繰越"),
            money("前残高"),   money("借方"),     money("貸方"),       money("残高"),         money("残高合計"),
            money("差異"),     real("比"),        money("次年度予算"), money("予算増減額２"), text("注記", 40),
            text("注記２", 40)};
}

Fields previousYearFigures() {
    return {money("前年実績"), money("差異２"), real("実績比")};
}

Fields subAccountFigures() {
    return {money("予算"), money("期首繰越"), money("前残高"), money("借方"), money("貸方"),
            money("残高"), money("残高合計"), money("差異"),   real("比")};
}

Fields voucherLine() {
    return {int32("SNo"),         int32("Sub_No"),   date("hizuke"),    text("Lcode", 5),  text("Rcode", 5),
            text("LHcode", 3),    text("RHcode", 3), money("Lkingaku"), money("Rkingaku"), text("tekiyou1", 40),
            text("tekiyou2", 40), int16("LflgS"),    int16("RflgS"),    int16("FlgT"),     int16("FlgU"),
            int16("FlgV"),        int16("FlgW")};
}

// Regist and Regist2 differ only in their count of S text fields, 10 or 20; P1 to P20, F1 to F10
// and D1 to D10 follow in both.
Fields registFields(int textCount) {
    Fields f{int32("ID")};
    for (int i = 1; i <= textCount; ++i)
        f.push_back(varText("S" + std::to_string(i), 50));
    for (int i = 1; i <= 20; ++i)
        f.push_back(int32("P" + std::to_string(i)));
    for (int i = 1; i <= 10; ++i)
        f.push_back(real("F" + std::to_string(i)));
    for (int i = 1; i <= 10; ++i)
        f.push_back(date("D" + std::to_string(i)));
    return f;
}

// The monthly and by-unit tables share their leading fields.
Fields totalsHead(bool bySequence) {
    // bySequence gives the SNo-keyed variant of the tables ending in 2, which append code at the
    // end instead.
    Fields f{bySequence ? int32("SNo") : text("code", 5), text("科目名", 40)};
    append(f, flags());
    return f;
}

} // namespace

// --- Program directory --------------------------------------------------------------------------

TableDef headM() {
    Fields f{text("法人名", 100),  text("施設名", 100), text("代表者", 20),
             text("郵便番号", 15), text("住所", 100),   text("電話", 15)};
    for (int i = 1; i <= 15; ++i)
        f.push_back(int32("PM" + std::to_string(i)));
    append(f, {text("PassWord", 10), text("PassWord1", 10), text("PassWord2", 10), boolean("PassCheck"),
               text("PathName1", 100), text("PathName2", 100), text("PathName3", 100)});
    // The empty key and index lists leave HeadM without a primary key.
    return {"HeadM", f, {}, {}};
}

TableDef regist() {
    return {"Regist", registFields(10), {"ID"}, {}};
}

TableDef pathRec() {
    return {"PathRec", {int32("No"), text("会計年度", 50), text("データパス名", 100)}, {"No"}, {}};
}

// --- Data path ----------------------------------------------------------------------------------

TableDef head() {
    Fields f{text("法人名", 40),   text("施設名", 40), text("代表者", 20),
             text("郵便番号", 10), text("住所", 40),   text("電話", 15)};
    for (int i = 1; i <= 5; ++i)
        f.push_back(int32("PM" + std::to_string(i)));
    append(f, {date("会計期首"), date("自期日"), date("至期日"), text("PassWord", 10), text("PathName1", 30),
               text("PathName2", 30)});
    for (const char* s : {"職印１", "職印２", "職印３", "職印４", "職印５"})
        f.push_back(text(s, 8));
    append(f, {text("開始科目code", 5), text("開始科目名", 40), text("終了科目code", 5), text("終了科目名", 40),
               text("開始補助code1", 5), text("開始補助code2", 3), text("終了補助code1", 5), text("終了補助code2", 3),
               text("K1", 40), text("K2", 20), text("K3", 40), text("K4", 20)});
    for (int i = 0; i <= 5; ++i)
        f.push_back(boolean("chk" + std::to_string(i)));
    return {"Head", f, {}, {}};
}

TableDef bumon() {
    return {"BUMON",
            {int32("code"), text("Bumonmei", 40), text("Path", 200), int32("F1"), int32("F2"), int32("F3")},
            {"code"},
            {}};
}

TableDef kamoku() {
    Fields f{text("code", 5), text("科目名", 40)};
    append(f, flags());
    // runDataPathStep adds the B group to data paths whose kamoku lacks B01.
    append(f, numbered("A", 0, 25, int16));
    append(f, numbered("B", 0, 25, int16));
    return {"kamoku", f, {"code"}, {{"FlgCBcode", {"FlgC", "FlgB", "code"}}}};
}

TableDef kamoku2() {
    Fields f{int32("SNo"), text("科目名", 40)};
    append(f, flags());
    append(f, numbered("A", 0, 25, int16));
    // kamoku2 is keyed by SNo; code is an ordinary field, indexed with FlgC as CCode.
    f.push_back(text("code", 5));
    return {"kamoku2", f, {"SNo"}, {{"CCode", {"FlgC", "code"}}, {"FlgCBcode", {"FlgC", "FlgB", "SNo"}}}};
}

TableDef hojokamoku() {
    return {
        "hojokamoku", {text("kamoku_CD", 5), text("hojo_CD", 3), text("補助科目名", 20)}, {"kamoku_CD", "hojo_CD"}, {}};
}

TableDef mkamoku() {
    Fields f{int16("B_ID"), text("code", 5), text("科目名", 40)};
    append(f, flags());
    // B_ID must stay the first field: workKamoku removes the first field to drop it.
    append(f, accountFigures());
    append(f, previousYearFigures());
    return {"Mkamoku", f, {"B_ID", "code"}, {{"FlgCBcode", {"B_ID", "FlgC", "FlgB", "code"}}}};
}

TableDef mkamoku2() {
    Fields f{int16("B_ID"), int32("SNo"), text("科目名", 40)};
    append(f, flags());
    append(f, accountFigures());
    f.push_back(text("code", 5));
    return {"Mkamoku2",
            f,
            {"B_ID", "SNo"},
            {{"FlgCBcode", {"B_ID", "FlgC", "FlgB", "SNo"}}, {"CCode", {"B_ID", "FlgC", "code"}}}};
}

TableDef mhojokamoku() {
    Fields f{int16("B_ID"), text("kamoku_CD", 5), text("hojo_CD", 3), text("補助科目名", 20)};
    append(f, subAccountFigures());
    return {"Mhojokamoku", f, {"B_ID", "kamoku_CD", "hojo_CD"}, {}};
}

TableDef denpyou1() {
    // The cash book and its balances read one account's lines of one unit over a period: the Lcode
    // and Rcode indexes hold everything the balances add up, so they are answered from the index alone.
    return {"denpyou1",
            voucherLine(),
            {"SNo", "Sub_No"},
            {{"hizuke", {"hizuke", "SNo", "Sub_No"}},
             {"Lcode", {"Lcode", "FlgT", "hizuke", "LHcode", "Lkingaku"}},
             {"Rcode", {"Rcode", "FlgT", "hizuke", "RHcode", "Rkingaku"}},
             // The computation reads a unit's lines in this order from the index alone: lines that
             // differ only in unit, date, marks and amounts come together and are added up as one.
             // FlgT is not its first field, so lookups of a unit's lines in number order keep
             // their plan (the primary key, no sort).
             {"Keisan",
              {"Lcode", "Rcode", "LHcode", "RHcode", "tekiyou1", "FlgT", "hizuke", "FlgU", "FlgV", "FlgW", "Lkingaku",
               "Rkingaku", "SNo"}}}};
}

TableDef syohizei() {
    Fields f{int32("zeiID"), text("zeimei", 20), real("zeiritu"), int32("kubun")};
    for (int i = 1; i <= 5; ++i)
        f.push_back(real("P" + std::to_string(i)));
    for (int i = 1; i <= 3; ++i)
        f.push_back(text("S" + std::to_string(i), 20));
    return {"syohizei", f, {"zeiID"}, {}};
}

TableDef regist2() {
    return {"Regist2", registFields(20), {"ID"}, {}};
}

TableDef rireki() {
    // Voucher history: appended to, never changed; Hash chains each entry to the one before.
    Fields f{int32("ID"),        text("Nichiji", 19), date("Kinyubi"),     int16("Login"),
             int16("Bumon"),     int16("Sousa"),      varText("Motosaki", 200), int32("SNo"),
             int32("MaeSNo"),    date("Hizuke"),      date("MaeHizuke"),   int16("Okure"),
             varText("Mae", 65535), varText("Ato", 65535),   text("Hash", 64)};
    // One index only: a year's import writes an entry per voucher, and every index slows it down.
    // Entries are in time order by ID; the search reads them in that order anyway.
    return {"rireki", f, {"ID"}, {{"SNo", {"SNo"}}}};
}

TableDef rirekiHikae() {
    // Kensu and Hash repeat the end of a data path's rireki; Ketsuraku keeps a mismatch once seen.
    Fields f{varText("DataPath", 1000), int32("Kensu"), text("Hash", 64), varText("Ketsuraku", 1000)};
    return {"rirekiHikae", f, {"DataPath"}, {}};
}

// Regist2 is here but not in runDataPathStep's required list, so it is created only when a
// required table is missing too.
std::vector<TableDef> dataPathTables() {
    return {head(),     bumon(),       kamoku(),   kamoku2(),  hojokamoku(), mkamoku(),
            mkamoku2(), mhojokamoku(), denpyou1(), syohizei(), regist2()};
}

// --- Work directory -----------------------------------------------------------------------------

TableDef workDenpyou1() {
    auto t = denpyou1();
    t.indexes.resize(1); // the working copy is rebuilt often: only the date index
    // naitori puts FlgT beside the voucher key SNo, Sub_No.
    t.indexes.push_back({"naitori", {"SNo", "Sub_No", "FlgT"}});
    return t;
}

TableDef workKamoku() {
    auto t = mkamoku();
    // Erases B_ID, the first field: the work copy's kamoku has no unit column and is keyed by code
    // alone. The supplementary schedules read its 前残高, 借方, 貸方 and 残高合計.
    t.fields.erase(t.fields.begin());
    t.name = "kamoku";
    t.primaryKey = {"code"};
    // The indexes are restated because the inherited ones name B_ID.
    t.indexes = {{"FlgCBcode", {"FlgC", "FlgB", "code"}}};
    return t;
}

TableDef workKamoku2() {
    auto t = mkamoku2();
    t.fields.erase(t.fields.begin());
    t.name = "kamoku2";
    t.primaryKey = {"SNo"};
    // As workKamoku, plus an index on FlgH.
    t.indexes = {{"FlgCBcode", {"FlgC", "FlgB", "SNo"}}, {"CCode", {"FlgC", "code"}}, {"FlgH", {"FlgH"}}};
    return t;
}

TableDef workHojokamoku() {
    auto t = mhojokamoku();
    t.fields.erase(t.fields.begin());
    t.name = "hojokamoku";
    // Mhojokamoku declares no secondary indexes, so only the key is restated.
    t.primaryKey = {"kamoku_CD", "hojo_CD"};
    return t;
}

TableDef tukibetu() {
    Fields f = totalsHead(false);
    append(f, {money("予算"), money("前残高"), money("月合計"), money("予算差異")});
    for (int i = 1; i <= 15; ++i)
        f.push_back(money("M" + std::to_string(i)));
    return {"tukibetu", f, {"code"}, {{"FlgCBcode", {"FlgC", "FlgB", "code"}}}};
}

TableDef tukibetu2() {
    Fields f = totalsHead(true);
    append(f, {money("予算"), money("前残高"), money("月合計"), money("予算差異")});
    for (int i = 1; i <= 15; ++i)
        f.push_back(money("M" + std::to_string(i)));
    f.push_back(text("code", 5));
    return {"tukibetu2", f, {"SNo"}, {{"FlgCBcode", {"FlgC", "FlgB", "SNo"}}, {"CCode", {"FlgC", "code"}}}};
}

namespace {
// Four totals, then a 部門 column per unit with full-width digits; budgets and balances add 予算 and
// 残高 per unit. Bumonbetu: 20 units with both, 4 + 60 = 64 fields; wkBmn: 30 without, 34.
Fields byUnitFigures(int columns, bool withBudgetsAndBalances) {
    Fields f{money("予算"), money("前残高"), money("部門合計"), money("予算差異")};
    for (int i = 1; i <= columns; ++i)
        f.push_back(money("部門" + util::toFullWidthDigits(i)));
    if (withBudgetsAndBalances) {
        for (int i = 1; i <= columns; ++i)
            f.push_back(money("予算" + util::toFullWidthDigits(i)));
        for (int i = 1; i <= columns; ++i)
            f.push_back(money("残高" + util::toFullWidthDigits(i)));
    }
    return f;
}
} // namespace

TableDef bumonbetu() {
    Fields f = totalsHead(false);
    append(f, byUnitFigures(20, true));
    return {"Bumonbetu", f, {"code"}, {{"FlgCBcode", {"FlgC", "FlgB", "code"}}}};
}

TableDef bumonbetu2() {
    Fields f = totalsHead(true);
    append(f, byUnitFigures(20, true));
    f.push_back(text("code", 5));
    return {"Bumonbetu2", f, {"SNo"}, {{"FlgCBSNo", {"FlgC", "FlgB", "SNo"}}, {"CCode", {"FlgC", "code"}}}};
}

TableDef wktbl0() {
    return {"WKTBL0", {int16("renNo"), text("code1", 5), int16("F")}, {"renNo"}, {}};
}

TableDef wktbl1() {
    return {"WKTBL1", {text("code1", 5), int16("renNo"), text("code2", 5), int16("F")}, {"code1", "renNo"}, {}};
}

TableDef tekiyou() {
    return {"TEKIYOU",
            {text("code1", 5), text("code2", 5), int16("RenNo"), text("摘要名", 60), int16("BMNFlg")},
            {"code1", "code2", "RenNo"},
            {}};
}

TableDef dmemH() {
    return {"DMemH", {int32("GID"), int32("ID"), text("Name", 20)}, {"GID", "ID"}, {}};
}

TableDef dmem() {
    Fields f{int32("GID")};
    append(f, voucherLine());
    append(f, {text("Lkamoku", 40), text("Rkamoku", 40), text("LHkamoku", 20), text("RHkamoku", 20),
               text("Bumonmei", 20)});
    // DMem's key puts GID in front of the voucher key SNo, Sub_No.
    return {"DMem", f, {"GID", "SNo", "Sub_No"}, {{"hizuke", {"hizuke"}}}};
}

TableDef inputMoto() {
    return {"InputMoto",
            {int32("SNo"), int32("Sub_No"), date("hizuke"), text("ACode", 5), text("AHCode", 3), text("BCode", 5),
             text("BHcode", 3), money("Okingaku"), money("Ikingaku"), text("tekiyou1", 40), text("tekiyou2", 40),
             int16("LflgS"), int16("RflgS"), int16("FlgT"), int16("FlgU"), int16("FlgV"), int16("FlgW")},
            {"SNo", "Sub_No"},
            {}};
}

TableDef wdenpyo() {
    Fields f = voucherLine();
    append(f, {text("Lkamokumei", 40), text("Rkamokumei", 40), text("LHkamokumei", 20), text("RHkamokumei", 20),
               boolean("chkmdy")});
    return {"wdenpyo", f, {"SNo", "Sub_No"}, {{"hizuke", {"hizuke", "SNo", "Sub_No"}}}};
}

TableDef wkBmn() {
    Fields f{int32("SNo"), text("code", 5), text("科目名", 40)};
    append(f, flags());
    append(f, byUnitFigures(30, false));
    return {
        "wkBmn", f, {"SNo"}, {{"Code", {"code"}}, {"FlgCBSNo", {"FlgC", "FlgB", "SNo"}}, {"CCode", {"FlgC", "code"}}}};
}

TableDef wkdenpyo() {
    return {"wkdenpyo",
            {int32("SNo"),         real("Sub_No"),      date("Hizuke"),      text("Lcode", 5),    text("Rcode", 5),
             text("LHcode", 3),    text("RHcode", 3),   text("Lkamoku", 40), text("Rkamoku", 40), text("LHkamoku", 20),
             text("RHkamoku", 20), money("LKingaku"),   money("RKingaku"),   int32("LflgS"),      int32("RflgS"),
             text("LkubunS", 10),  text("RkubunS", 10), int32("flgT"),       int32("flgU"),       int32("flgV"),
             int32("flgW"),        int32("LflgF"),      int32("RflgF"),      text("Bumonmei", 20)},
            {"SNo", "Sub_No"},
            {}};
}

// head() is here too, so the work directory has its own Head in the data path's layout, and
// runWorkDirectoryStep rebuilds it the same way.
std::vector<TableDef> workTables() {
    return {head(),      workDenpyou1(), workKamoku(), workKamoku2(), workHojokamoku(), tukibetu(),
            tukibetu2(), bumonbetu(),    bumonbetu2(), wktbl0(),      wktbl1(),         tekiyou(),
            dmemH(),     dmem(),         inputMoto(),  wdenpyo(),     wkBmn()};
}

// --- Steps --------------------------------------------------------------------------------------

void rebuildTable(Store& store, Db db, const std::string& from, const std::string& to) {
    // Copies the rows of from into to, then puts to under from's name. Columns match by name in
    // the source's order; a column only in to gets no value from the copy, one only in from is
    // lost.
    auto target = store.columns(db, to);
    auto source = store.columns(db, from);
    std::vector<std::string> shared;
    for (const auto& s : source)
        for (const auto& t : target)
            if (s.name == t.name)
                shared.push_back(s.name);

    std::string cols, marks;
    for (std::size_t i = 0; i < shared.size(); ++i) {
        cols += (i ? ", " : "") + Store::quoteIdent(shared[i]);
        marks += i ? ", ?" : "?";
    }
    // All rows are read before inserting; each row's values come in the SELECT's column order, the
    // order bindAll fills the marks.
    auto rows = store.query("SELECT " + cols + " FROM " + Store::qualified(db, from));
    auto insert = store.prepare("INSERT INTO " + Store::qualified(db, to) + " (" + cols + ") VALUES (" + marks + ")");
    for (const auto& r : rows) {
        try {
            // reset before each bind lets the one prepared statement serve every row.
            insert.reset();
            insert.bindAll(r.values());
            insert.step();
        } catch (const StoreError&) {
            // A row that does not fit the new layout is left behind; the others are copied.
        }
    }
    // After the drop and rename, from names a table in the new layout.
    store.dropTable(db, from);
    store.renameTable(db, to, from);
}

namespace {

// Rebuilds a table into its current layout when one of its text fields still has an old width.
void rebuildWhenWidth(Store& store, Db db, const TableDef& current, const std::string& field, int oldWidth) {
    // Acts only when the declared width equals oldWidth exactly; any other width, including the
    // current one, leaves the table alone.
    if (!store.tableExists(db, current.name) || store.declaredWidth(db, current.name, field) != oldWidth)
        return;
    Transaction tx(store);
    TableDef tmp = current;
    // The copy goes into current.name with $ appended; any table already under that name is
    // dropped first, so createTable starts from an empty one.
    tmp.name = current.name + "$";
    store.dropTable(db, tmp.name);
    store.createTable(db, tmp);
    // The source is named as the database spells it: head() declares Head while the steps check
    // head, and the rebuilt table takes over that spelling.
    auto actual = store.tableDef(db, current.name).name;
    rebuildTable(store, db, actual, tmp.name);
    // Create, copy, drop and rename all come before this single commit.
    tx.commit();
}

void addFieldsWhenMissing(Store& store, Db db, const std::string& table, const std::string& probe,
                          const std::vector<FieldDef>& fields) {
    // The probe stands for the whole set: once it exists nothing is added, even if another field
    // of the set is absent. While it is missing, each absent field is added and present ones
    // skipped. A missing table makes the call do nothing.
    if (!store.tableExists(db, table) || store.hasField(db, table, probe))
        return;
    Transaction tx(store);
    for (const auto& f : fields)
        if (!store.hasField(db, table, f.name))
            store.addField(db, table, f);
    tx.commit();
}

void seedSyohizei(Store& store) {
    // zeiID = 10 × rate generation + class; the reduced rate of 2019-10-01 is generation 3. Missing
    // rows are added on every start, so older data paths learn the newer generations.
    static const char* names[] = {"非課税科目", "課税科目", "課税個別対応科目", "使途特定の特定収入",
                                  "使途不特定の特定収入"};
    struct Band {
        int base;
        double rate, p1, p2, p3, p4;
        const char* prefix;
    };
    // Four bands of five classes give 20 rows with zeiID 0–4, 10–14, 20–24 and 30–34. Base 30,
    // class 2 gives zeiID 32, named 軽減・課税個別対応科目, zeiritu 1.08.
    static const Band bands[] = {{0, 1.05, 105, 4, 25, 100, ""},
                                 {10, 1.08, 108, 6.3, 17, 63, ""},
                                 {20, 1.1, 110, 7.8, 22, 78, ""},
                                 {30, 1.08, 108, 6.24, 22, 78, "軽減・"}};
    Transaction tx(store);
    // OR IGNORE leaves a row whose zeiID exists untouched; P5 and S1 to S3 are not written.
    auto insert = store.prepare("INSERT OR IGNORE INTO " + Store::qualified(Db::AAA, "syohizei") +
                                " (zeiID, zeimei, zeiritu, kubun, P1, P2, P3, P4) VALUES (?,?,?,?,?,?,?,?)");
    for (const auto& b : bands) {
        for (int k = 0; k < 5; ++k) {
            insert.reset();
            insert.bindAll({std::int64_t(b.base + k), std::string(b.prefix) + names[k], b.rate, std::int64_t(k), b.p1,
                            b.p2, b.p3, b.p4});
            insert.step();
        }
    }
    tx.commit();
}

} // namespace

void runProgramDirectoryStep(Store& store) {
    {
        // The tables are created before the field upgrades, since addFieldsWhenMissing does
        // nothing on a missing table.
        Transaction tx(store);
        if (!store.tableExists(Db::HM, "headM"))
            store.createTable(Db::HM, headM());
        if (!store.tableExists(Db::HM, "Regist"))
            store.createTable(Db::HM, regist());
        if (!store.tableExists(Db::HM, "rirekiHikae"))
            store.createTable(Db::HM, rirekiHikae());
        tx.commit();
    }
    // headM() already declares PathName3, so only older tables get it. For the hashes the probe is
    // the master hash: a table with it gets none of the three.
    addFieldsWhenMissing(store, Db::HM, "headM", "PathName3", {text("PathName3", 100)});
    // Passwords are kept as hashes in fields of their own; the old integer fields stay empty.
    addFieldsWhenMissing(store, Db::HM, "headM", kMasterPassHash,
                         {text(kUserPassHash, 200), text(kViewPassHash, 200), text(kMasterPassHash, 200)});
}

void runDataPathStep(Store& store) {
    // If any of these ten is missing, every missing table of dataPathTables is created in one
    // transaction.
    static const char* required[] = {"kamoku",      "kamoku2", "Mkamoku",  "Mkamoku2", "hojokamoku",
                                     "Mhojokamoku", "head",    "denpyou1", "BUMON",    "syohizei"};
    bool anyMissing = false;
    for (const char* t : required)
        anyMissing = anyMissing || !store.tableExists(Db::AAA, t);
    if (anyMissing) {
        Transaction tx(store);
        for (const auto& def : dataPathTables())
            if (!store.tableExists(Db::AAA, def.name))
                store.createTable(Db::AAA, def);
        tx.commit();
    }
    // head's 職印 fields and BUMON's Path are rebuilt only while their widths are still 6 and 50.
    rebuildWhenWidth(store, Db::AAA, head(), "職印１", 6);
    rebuildWhenWidth(store, Db::AAA, bumon(), "Path", 50);
    addFieldsWhenMissing(store, Db::AAA, "Mkamoku", "前年実績", previousYearFigures());
    addFieldsWhenMissing(store, Db::AAA, "kamoku", "B01", numbered("B", 0, 25, int32));
    addFieldsWhenMissing(store, Db::AAA, "BUMON", kUnitPassHash, {text(kUnitPassHash, 200)});
    if (store.tableExists(Db::AAA, "denpyou1")) {
        // Data paths made before the cash book's indexes get them once (a no-op afterwards).
        Transaction tx(store);
        store.createMissingIndexes(Db::AAA, denpyou1());
        tx.commit();
    }
    addFieldsWhenMissing(store, Db::AAA, "BUMON", kActivityField, {text(kActivityField, 8)});
    addFieldsWhenMissing(store, Db::AAA, "head", kStandardField, {int16(kStandardField)});
    // zaisan is not created by this step; its field is added only where the table already exists.
    addFieldsWhenMissing(store, Db::AAA, "zaisan", kPurposeField, {text(kPurposeField, 100)});
    addFieldsWhenMissing(store, Db::AAA, "kamoku", kDeductionField, {int16(kDeductionField)});
    // Runs on every start; rows already there are kept as they are.
    if (store.tableExists(Db::AAA, "syohizei"))
        seedSyohizei(store);
    // rireki is outside the required check, so a data path with every other table still gets it.
    if (!store.tableExists(Db::AAA, "rireki"))
        store.createTable(Db::AAA, rireki());
}

void runWorkDirectoryStep(Store& store) {
    {
        // Each missing work table is created, so a partly set-up work directory gets the rest.
        Transaction tx(store);
        for (const auto& def : workTables())
            if (!store.tableExists(Db::WWW, def.name))
                store.createTable(Db::WWW, def);
        tx.commit();
    }
    addFieldsWhenMissing(store, Db::WWW, "TEKIYOU", "BMNFlg", {int16("BMNFlg")});
    // The work directory's Head gets the same width rebuild as the data path's.
    rebuildWhenWidth(store, Db::WWW, head(), "職印１", 6);
    addFieldsWhenMissing(store, Db::WWW, "kamoku", "前年実績", previousYearFigures());
    // PathRec belongs to the program directory's database, yet this step creates it.
    if (!store.tableExists(Db::HM, "PathRec")) {
        Transaction tx(store);
        store.createTable(Db::HM, pathRec());
        tx.commit();
    }
}

} // namespace koeki::store::schema
