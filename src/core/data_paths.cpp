#include "core/data_paths.h"

#include "core/directories.h"
#include "core/startup.h"
#include "store/schema.h"
#include "util/files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace koeki::core {

using store::Db;
using store::Store;
using store::Transaction;

namespace {

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

void storePathName1(Store& store, const std::string& text) {
    Transaction tx(store);
    if (store.rowCount(Db::HM, "headM") == 0)
        store.exec("INSERT INTO " + Store::qualified(Db::HM, "headM") + " DEFAULT VALUES");
    store.exec("UPDATE " + Store::qualified(Db::HM, "headM") + " SET PathName1=?", {text});
    tx.commit();
}

std::string fourDigits(int year) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.4d", year);
    return buf;
}

bool isDirectory(const std::string& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

} // namespace

std::optional<std::string> editionTagCheck(const std::string& folder, TagCheckVariant variant) {
    // The folder's head is read through a connection of its own, not the session's databases.
    Store probe;
    try {
        probe.attach(Db::AAA, folder, /*mustExist=*/true);
    } catch (const store::StoreError&) {
        return std::string(kMsgNotDataDirectory);
    }
    if (!probe.tableExists(Db::AAA, "head"))
        return std::string(kMsgNotDataDirectory);

    auto row = probe.queryOne("SELECT PassWord FROM " + Store::qualified(Db::AAA, "head") + " LIMIT 1");
    std::string tag = row ? store::asText(row->at(0)) : "";
    if (variant == TagCheckVariant::PathRegistry && upper(tag) == "TSXP4Q7")
        tag.clear();
    if (tag.empty() || upper(tag) == "TSXP4Q8") {
        Transaction tx(probe);
        if (!row)
            probe.exec("INSERT INTO " + Store::qualified(Db::AAA, "head") + " DEFAULT VALUES");
        probe.exec("UPDATE " + Store::qualified(Db::AAA, "head") + " SET PassWord=?", {std::string(kEditionCode)});
        tx.commit();
        tag = kEditionCode;
    }
    if (upper(tag) != upper(kEditionCode))
        return std::string(kMsgOtherEdition);
    return std::nullopt;
}

std::string relativeExample(int year) {
    return "(例１) " + fourDigits(year) + "/";
}

std::string absoluteExample(int year, const std::string& /*programDirectory*/) {
    return "(例２) /home/…/" + fourDigits(year) + "/";
}

std::string prepareDataPathDialog(Store& store, const Session& session, util::Date today) {
    auto row = store.queryOne("SELECT PathName1 FROM " + Store::qualified(Db::HM, "headM") + " LIMIT 1");
    std::string text = row ? store::asText(row->at(0)) : "";
    if (text.empty()) {
        text = fourDigits(defaultFiscalYear(today)) + "/";
        storePathName1(store, text);
    }
    return text;
}

std::string browsedFolderText(const std::string& programDirectory, const std::string& picked) {
    std::string dir = programDirectory;
    if (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    std::string p = picked;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (p.size() > dir.size() + 1 && p.compare(0, dir.size(), dir) == 0 && p[dir.size()] == '/')
        p = p.substr(dir.size() + 1);
    return p + "/";
}

AcceptResult acceptDataPath(Store& store, Session& session, const std::string& typed) {
    storePathName1(store, typed);
    std::string text = normaliseDataPath(typed);
    if (text.empty())
        return {false, ""};
    // Stored before the checks: a refused folder stays in headM until a good one is accepted.
    storePathName1(store, text);
    session.dataPath = text;

    std::string dir = session.dataPathDirectory();
    if (isDirectory(dir)) {
        if (auto msg = editionTagCheck(dir, TagCheckVariant::DataPathDialog))
            return {false, *msg};
    } else if (!util::createPath(dir)) {
        return {false, kMsgCannotCreateFolder};
    }
    return {true, ""};
}

std::vector<PathRecRow> pathRecRows(Store& store) {
    std::vector<PathRecRow> rows;
    if (!store.tableExists(Db::HM, "PathRec"))
        return rows;
    for (const auto& r :
         store.query("SELECT No, " + Store::quoteIdent("会計年度") + ", " + Store::quoteIdent("データパス名") +
                     " FROM " + Store::qualified(Db::HM, "PathRec") + " ORDER BY No"))
        rows.push_back({static_cast<int>(store::asInt(r.at(0))), store::asText(r.at(1)), store::asText(r.at(2))});
    return rows;
}

int pathRecCurrentRow(const std::vector<PathRecRow>& rows, const std::string& dataPath) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].folder == dataPath)
            return static_cast<int>(i);
    return static_cast<int>(rows.size()) - 1;
}

PathRecRow addPathRecRow(Store& store) {
    Transaction tx(store);
    if (!store.tableExists(Db::HM, "PathRec"))
        store.createTable(Db::HM, store::schema::pathRec());
    auto last = store.queryOne("SELECT max(No) FROM " + Store::qualified(Db::HM, "PathRec"));
    int no = static_cast<int>(last ? store::asInt(last->at(0)) : 0) + 1;
    store.exec("INSERT INTO " + Store::qualified(Db::HM, "PathRec") + " (No) VALUES (?)", {std::int64_t(no)});
    tx.commit();
    return {no, "", ""};
}

void updatePathRecRow(Store& store, const PathRecRow& row) {
    store.exec("UPDATE " + Store::qualified(Db::HM, "PathRec") + " SET " + Store::quoteIdent("会計年度") + "=?, " +
                   Store::quoteIdent("データパス名") + "=? WHERE No=?",
               {row.fiscalYear, row.folder, std::int64_t(row.no)});
}

void deletePathRecRow(Store& store, int no) {
    store.exec("DELETE FROM " + Store::qualified(Db::HM, "PathRec") + " WHERE No=?", {std::int64_t(no)});
}

std::optional<AcceptResult> selectPathRecRow(Store& store, Session& session, const PathRecRow& row) {
    std::string p = normaliseDataPath(row.folder);
    if (p.empty())
        return std::nullopt;
    std::string dir = absoluteDataPath(session.programDirectory, p);
    if (!isDirectory(dir))
        return AcceptResult{false, kMsgCannotSelect};
    if (auto msg = editionTagCheck(dir, TagCheckVariant::PathRegistry))
        return AcceptResult{false, *msg};
    session.dataPath = p;
    storePathName1(store, p);
    return AcceptResult{true, ""};
}

} // namespace koeki::core
