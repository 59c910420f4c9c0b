#include "vouchers/conversion_export.h"

#include "store/schema.h"
#include "store/table_csv.h"
#include "util/cp932.h"
#include "util/errors.h"
#include "util/files.h"

#include <filesystem>

namespace koeki::vouchers {

using store::Db;
using store::Store;

std::string cleanConversionDescription(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' || text[i] == ',')
            continue;
        if (text.substr(i, 3) == "\xEF\xBD\xA5") { // ･ U+FF65
            out += "・";
            i += 2;
            continue;
        }
        out += text[i];
    }
    return util::cutToCp932Width(out, 40);
}

namespace {

// Writes a table's rows with its descriptions cleaned through a connection-private scratch table,
// so the stored rows keep their text.
int exportCleaned(Store& store, Db db, const std::string& table, const std::string& orderBy, const std::string& file) {
    auto def = store.tableDef(db, table);
    store.exec("DROP TABLE IF EXISTS temp.conv_text");
    store.exec("CREATE TEMP TABLE conv_text (r INTEGER PRIMARY KEY, t1 TEXT, t2 TEXT)");
    auto insert = store.prepare("INSERT INTO temp.conv_text (r, t1, t2) VALUES (?,?,?)");
    int rows = 0;
    for (const auto& r : store.query("SELECT rowid, tekiyou1, tekiyou2 FROM " + Store::qualified(db, table))) {
        insert.reset();
        store::Value t1 = store::isNull(r.at(1)) ? store::Value{} : store::Value{cleanConversionDescription(store::asText(r.at(1)))};
        store::Value t2 = store::isNull(r.at(2)) ? store::Value{} : store::Value{cleanConversionDescription(store::asText(r.at(2)))};
        insert.bindAll({r.at(0), t1, t2});
        insert.step();
        ++rows;
    }
    std::string list;
    for (const auto& f : def.fields) {
        if (!list.empty())
            list += ",";
        if (f.name == "tekiyou1")
            list += "c.t1";
        else if (f.name == "tekiyou2")
            list += "c.t2";
        else
            list += "d." + Store::quoteIdent(f.name);
    }
    store::exportCsv(store, def.fields,
                     "SELECT " + list + " FROM " + Store::qualified(db, table) +
                         " d JOIN temp.conv_text c ON c.r=d.rowid ORDER BY " + orderBy,
                     {}, file);
    store.exec("DROP TABLE temp.conv_text");
    return rows;
}

} // namespace

ConversionResult conversionExport(Store& store, const std::string& folder) {
    if (folder.empty())
        throw Refusal("出力先のフォルダが指定されていません。");
    std::string dir = util::withTrailingSlash(folder);
    util::createPath(dir);
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        throw Refusal("出力先のフォルダ【" + dir + "】を作成できませんでした。");

    ConversionResult result;
    auto write = [&](const std::string& name, auto&& writer) {
        writer(dir + name);
        result.files.push_back(name);
    };
    // The unit table without the unit passwords (old number field and hash).
    {
        auto def = store.tableDef(Db::AAA, "BUMON");
        std::vector<store::FieldDef> fields;
        std::string list;
        for (const auto& f : def.fields) {
            if (f.name == store::schema::kUnitPassHash)
                continue;
            fields.push_back(f);
            list += (list.empty() ? "" : ",") + (f.name == "F2" ? std::string("NULL") : Store::quoteIdent(f.name));
        }
        write("ConvBUMON.CSV", [&](const std::string& file) {
            store::exportCsv(store, fields, "SELECT " + list + " FROM " + Store::qualified(Db::AAA, "BUMON") + " ORDER BY code",
                             {}, file);
        });
    }
    const std::pair<const char*, const char*> dataTables[] = {
        {"Convkamoku.CSV", "kamoku"},         {"Convkamoku2.CSV", "kamoku2"},
        {"Convhojokamoku.CSV", "hojokamoku"}, {"ConvMkamoku.CSV", "Mkamoku"},
        {"ConvMkamoku2.CSV", "Mkamoku2"},     {"ConvMhojokamoku.CSV", "Mhojokamoku"},
    };
    for (const auto& [name, table] : dataTables)
        write(name, [&](const std::string& file) { store::exportCsv(store, Db::AAA, table, file); });
    const std::pair<const char*, const char*> workTables[] = {
        {"Convtekiyou.CSV", "TEKIYOU"}, {"ConvWKTBL0.CSV", "WKTBL0"}, {"ConvWKTBL1.CSV", "WKTBL1"}, {"ConvDMemH.CSV", "DMemH"}};
    bool work = store.isAttached(Db::WWW);
    for (const auto& [name, table] : workTables)
        if (work && store.tableExists(Db::WWW, table))
            write(name, [&](const std::string& file) { store::exportCsv(store, Db::WWW, table, file); });
    write("Convdenpyou1.CSV", [&](const std::string& file) {
        result.voucherLines = exportCleaned(store, Db::AAA, "denpyou1", "d.SNo, d.Sub_No", file);
    });
    if (work && store.tableExists(Db::WWW, "DMem"))
        write("ConvDMem.CSV", [&](const std::string& file) {
            exportCleaned(store, Db::WWW, "DMem", "d.GID, d.SNo, d.Sub_No", file);
        });
    result.summary = std::to_string(result.files.size()) + " 個のファイルを " + dir + " に出力しました（仕訳 " +
                     std::to_string(result.voucherLines) + " 行）";
    return result;
}

} // namespace koeki::vouchers
