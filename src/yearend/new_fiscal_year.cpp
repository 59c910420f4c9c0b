/*
 * Carries out the new-fiscal-year update. It first checks the typed folder, the closing boundary,
 * and that every unit computes over the closed year. It then copies the data path into a new
 * folder, rolls each unit's accounts forward there, rebuilds unit 0, purges the old year's
 * vouchers and renumbers, and sets the new fiscal dates. Only after that does it point headM and
 * PathRec at the new folder. The new folder carries an unfinished mark from its creation until the
 * switch, so a stopped run leaves a folder that unfinishedNewYearFolder recognises and
 * removeUnfinishedNewYearFolder can delete. Hooks receive each stage's progress.
 */
#include "yearend/new_fiscal_year.h"

#include "compute/calc_accounts.h"
#include "core/actor.h"
#include "core/directories.h"
#include "store/schema.h"
#include "util/errors.h"
#include "util/files.h"
#include "util/text.h"
#include "yearend/unit_total.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <iostream>

namespace fs = std::filesystem;

namespace koeki::yearend {

using store::Db;
using store::Store;
using store::Transaction;

namespace {

// A typed path containing any of these characters is refused outright.
constexpr const char* kForbiddenCharacters = "*;<>?";

void report(const NewYearHooks& hooks, NewYearStage stage, int done, int total) {
    if (hooks.progress)
        hooks.progress(stage, done, total);
}

// Trailing slashes are removed, but a lone "/" is kept.
std::string withoutSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// If weakly_canonical fails, a lexical normalisation is used, so the comparisons below still have
// a path to work with.
fs::path canonicalFolder(const std::string& dir) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(withoutSlash(dir)), ec);
    return ec ? fs::path(withoutSlash(dir)).lexically_normal() : p;
}

// True only when inner lies strictly below outer. For example, /d/fy/sub under /d/fy gives "sub"
// and true; outer itself gives "." and false; /d/other gives "../other" and false.
bool isInside(const fs::path& inner, const fs::path& outer) {
    auto rel = inner.lexically_relative(outer);
    return !rel.empty() && rel.native() != "." && rel.native().rfind("..", 0) != 0;
}

// Units 1 … 19 that have rows of their own; units without any change nothing when rolled.
std::vector<int> unitsWithRows(Store& store) {
    std::vector<int> units;
    // Units 1 to 19 only; unit 0 is handled by rebuildUnitZero.
    for (const auto& r : store.query("SELECT DISTINCT B_ID FROM " + Store::qualified(Db::AAA, "Mkamoku") +
                                     " WHERE B_ID BETWEEN 1 AND 19 ORDER BY B_ID"))
        units.push_back(static_cast<int>(store::asInt(r.at(0))));
    return units;
}

bool unitZeroHasRows(Store& store) {
    return store.queryOne("SELECT 1 FROM " + Store::qualified(Db::AAA, "Mkamoku") + " WHERE B_ID=0 LIMIT 1")
        .has_value();
}

// Gives "部門N", followed by the BUMON name in brackets when that name is not blank.
std::string unitLabel(Store& store, int unit) {
    auto r = store.queryOne("SELECT Bumonmei FROM " + Store::qualified(Db::AAA, "BUMON") + " WHERE code=?",
                            {std::int64_t(unit)});
    std::string name = r ? util::trimBlanks(store::asText(r->at(0))) : "";
    return "部門" + std::to_string(unit) + (name.empty() ? "" : "「" + name + "」");
}

// The session as the processing sees one unit: all vouchers count.
core::Session unitSession(const core::Session& session, int unit) {
    // A copy of the caller's session: the caller's session is left unchanged.
    core::Session s = session;
    s.currentUnit = unit;
    s.currentUnitText = std::to_string(unit);
    s.adjustmentChoice = 0;
    s.unsettledChoice = 0;
    s.totalDone = false;
    return s;
}

compute::Period fullYear(util::Date fiscalStart, util::Date boundary) {
    return {fiscalStart, fiscalStart, boundary, 0, 0};
}

std::string resolvedTarget(const core::Session& session, const std::string& typed) {
    // The typed text is normalised and then made absolute against the program directory.
    return core::absoluteDataPath(session.programDirectory, core::normaliseDataPath(typed));
}

bool carriesUnfinishedMark(const fs::path& folder) {
    std::error_code ec;
    return fs::is_directory(folder, ec) && fs::is_regular_file(folder / kUnfinishedMark, ec);
}

std::optional<std::string> pathRefusal(const core::Session& session, const std::string& typed) {
    std::string text = util::trimBlanks(typed);
    // Refuses a blank path or one with a forbidden character; the checks below run in order, and
    // the first one that fails decides the message.
    if (text.empty() || text.find_first_of(kForbiddenCharacters) != std::string::npos)
        return std::string(kMsgBadNewPath);
    fs::path target = canonicalFolder(resolvedTarget(session, text));
    fs::path old = canonicalFolder(session.dataPathDirectory());
    if (target == old)
        return std::string(kMsgFolderExists);
    if (isInside(target, old))
        return std::string(kMsgNewPathInsideOld);
    std::error_code ec;
    // An existing folder with the unfinished mark gets its own message. A file, or a folder with
    // any content, is refused. An empty directory passes.
    if (fs::exists(target, ec)) {
        // An empty folder made beforehand is taken; anything with content is somebody's data.
        if (carriesUnfinishedMark(target))
            return unfinishedFolderText(target.string()) + "\r\n削除してからやり直してください。";
        if (!fs::is_directory(target, ec) || !fs::is_empty(target, ec))
            return std::string(kMsgFolderExists);
    }
    return std::nullopt;
}

std::optional<std::string> boundaryRefusal(Store& store, util::Date fiscalStart, util::Date boundary) {
    if (!fiscalStart.isValid())
        return std::string(kMsgBadFiscalStart);
    if (!boundary.isValid())
        return std::string(kMsgBadBoundary);
    util::Date last = fiscalStart.fiscalYearEnd();
    std::string message = kMsgBadBoundary;
    // The boundary must lie between the fiscal start and that year's end, inclusive.
    if (boundary < fiscalStart || last < boundary) {
        message += "\r\n会計期末期日は ";
        message += fiscalStart.toSlashString();
        message += " から ";
        message += last.toSlashString();
        message += " までの日付にしてください。";
        return message;
    }
    // A shortened year would leave vouchers between the boundary and the next fiscal start in
    // neither year: they would count nowhere.
    util::Date nextStart = fiscalStart.sameDayNextYear();
    // Counts voucher lines dated strictly after the boundary and strictly before the same day of
    // the next year.
    auto r = store.queryOne("SELECT count(*) FROM " + Store::qualified(Db::AAA, "denpyou1") +
                                " WHERE hizuke>? AND hizuke<?",
                            {std::int64_t(boundary.toInt()), std::int64_t(nextStart.toInt())});
    std::int64_t between = r ? store::asInt(r->at(0)) : 0;
    if (between > 0) {
        message += "\r\n";
        message += boundary.addDays(1).toSlashString();
        message += " から ";
        message += nextStart.addDays(-1).toSlashString();
        message += " までの伝票が ";
        message += std::to_string(between);
        message += " 行ありますので、実行できません。";
        return message;
    }
    return std::nullopt;
}

// A consistent copy of the data path's database, then every plain file beside it (footnotes and
// the like). Subfolders belong to the user and stay where they are.
void copyDataPath(Store& store, const std::string& sourceDir, const std::string& targetDir) {
    std::string db = targetDir + store::kDatabaseFile;
    // VACUUM INTO writes a consistent copy of the attached "AAA" database to the new path in one
    // statement.
    store.exec("VACUUM \"AAA\" INTO ?", {db});
    // As confidential as the data path it copies (VACUUM INTO takes the process's default mode).
    const auto owner = fs::perms::owner_read | fs::perms::owner_write;
    std::error_code mode;
    fs::permissions(db, owner, fs::perm_options::replace, mode);
    for (const auto& entry : fs::directory_iterator(withoutSlash(sourceDir))) {
        std::string name = entry.path().filename().string();
        // Subfolders are skipped, and so is any file whose name begins with the database file
        // name, since the vacuum already produced the database.
        if (!entry.is_regular_file() || name.rfind(store::kDatabaseFile, 0) == 0)
            continue;
        std::error_code ec;
        fs::copy_file(entry.path(), fs::path(targetDir) / name, fs::copy_options::overwrite_existing, ec);
        if (ec)
            throw Fault("cannot copy " + entry.path().string() + ": " + ec.message());
        fs::permissions(fs::path(targetDir) / name, owner, fs::perm_options::replace, mode);
    }
}

// Unit 0 takes its own notes forward, then every amount becomes the sum of the rolled units.
void rebuildUnitZero(Store& target, const core::Session& session) {
    // Unit 0's own copy is loaded, rolled and written back first. Its money columns are then
    // overwritten with the sums of the units in one transaction.
    core::Session s = unitSession(session, 0);
    core::loadWorkingCopy(target, s);
    compute::rollOverAccounts(target);
    Transaction tx(target);
    core::writeBackWorkingCopy(tx, s);
    sumIntoUnitZero(tx, "Mkamoku", {"code"}, moneyColumns(target, "Mkamoku"));
    sumIntoUnitZero(tx, "Mkamoku2", {"SNo"}, moneyColumns(target, "Mkamoku2"));
    sumIntoUnitZero(tx, "Mhojokamoku", {"kamoku_CD", "hojo_CD"}, moneyColumns(target, "Mhojokamoku"));
    tx.commit();
}

void rollNewFolder(Store& target, const core::Session& session, const NewYearRequest& request,
                   util::Date fiscalStart, const NewYearHooks& hooks, NewYearResult& result) {
    // This transaction spans the rolling of all units, the vouchers and the head dates; each
    // unit's write-back runs in its own transaction inside it.
    Transaction tx(target);
    auto units = unitsWithRows(target);
    int step = 0;
    for (int unit : units) {
        report(hooks, NewYearStage::RollOver, step++, static_cast<int>(units.size()));
        core::Session s = unitSession(session, unit);
        // A unit that fails to compute throws a Refusal naming the unit. runNewFiscalYear turns it
        // into a message about the partial folder.
        auto run = compute::calcAccounts(target, s, fullYear(fiscalStart, request.boundary));
        if (!run.ok)
            throw Refusal(unitLabel(target, unit) + "：" + run.message);
        compute::rollOverAccounts(target);
        Transaction unitTx(target);
        core::writeBackWorkingCopy(unitTx, s);
        unitTx.commit();
        // rolledUnits lists the units in the ascending order that unitsWithRows gives.
        result.rolledUnits.push_back(unit);
        if (hooks.afterUnitRolled)
            hooks.afterUnitRolled(unit);
    }
    report(hooks, NewYearStage::RollOver, step, static_cast<int>(units.size()));

    report(hooks, NewYearStage::TotalUnit, 0, 1);
    // Unit 0 is rebuilt only when it has Mkamoku rows of its own.
    if (unitZeroHasRows(target))
        rebuildUnitZero(target, session);
    report(hooks, NewYearStage::TotalUnit, 1, 1);

    report(hooks, NewYearStage::Vouchers, 0, 1);
    const std::string vouchers = Store::qualified(Db::AAA, "denpyou1");
    // The difference between the counts before and after purgeAndRenumber is the number of purged
    // lines.
    std::int64_t before = store::asInt(target.queryOne("SELECT count(*) FROM " + vouchers)->at(0));
    core::Session numbering = session;
    auto head = target.queryOne("SELECT PM1 FROM " + Store::qualified(Db::AAA, "head") + " LIMIT 1");
    // The numbering mode comes from the new folder's head.PM1, and is 1 when there is no head row
    // or PM1 is NULL.
    numbering.numberingMode = head && !head->isNull("PM1") ? static_cast<int>(head->getInt("PM1")) : 1;
    compute::purgeAndRenumber(target, numbering, request.boundary);
    result.keptLines = store::asInt(target.queryOne("SELECT count(*) FROM " + vouchers)->at(0));
    result.purgedLines = before - result.keptLines;
    report(hooks, NewYearStage::Vouchers, 1, 1);

    result.newFiscalStart = fiscalStart.sameDayNextYear();
    // The new fiscal start is one year after the old one. The period start (自期日) is set to it and
    // the period end (至期日) to that year's end.
    target.exec("UPDATE " + Store::qualified(Db::AAA, "head") + " SET \"会計期首\"=?, \"自期日\"=?, \"至期日\"=?",
                {std::int64_t(result.newFiscalStart.toInt()), std::int64_t(result.newFiscalStart.toInt()),
                 std::int64_t(result.newFiscalStart.fiscalYearEnd().toInt())});
    tx.commit();

    // The integrity check runs after the commit, and any answer other than "ok" throws a Fault.
    auto verdict = target.queryOne("PRAGMA \"AAA\".integrity_check");
    if (!verdict || store::asText(verdict->at(0)) != "ok")
        throw Fault("the new data path failed its integrity check");
}

// headM and the registry in one transaction: the installation moves to the new folder at once.
void switchInstallation(Store& store, const std::string& typed, const std::string& newPath) {
    Transaction tx(store);
    const std::string headM = Store::qualified(Db::HM, "headM");
    // headM gets a default row when it is empty, so the UPDATE has a row to change.
    if (store.rowCount(Db::HM, "headM") == 0)
        store.exec("INSERT INTO " + headM + " DEFAULT VALUES");
    store.exec("UPDATE " + headM + " SET PathName1=?", {newPath});
    if (!store.tableExists(Db::HM, "PathRec"))
        store.createTable(Db::HM, store::schema::pathRec());
    const std::string pathRec = Store::qualified(Db::HM, "PathRec");
    auto last = store.queryOne("SELECT No FROM " + pathRec + " ORDER BY No DESC LIMIT 1");
    // The new PathRec number is one above the highest, or 1 when the table is empty or the highest
    // is NULL.
    std::int64_t no = (last && !store::isNull(last->at(0)) ? store::asInt(last->at(0)) : 0) + 1;
    store.exec("INSERT INTO " + pathRec + " (No, \"会計年度\", \"データパス名\") VALUES (?, ?, ?)",
               {no, util::trimBlanks(typed) + " 年度会計", newPath});
    tx.commit();
}

std::string partialNote(const std::string& folder) {
    // Appended to every failure message once the new folder exists.
    return "\r\n新年度更新処理は中断しました。データパスは前年度のままです。\r\n作成途中のデータフォルダ　" + folder +
           "　は使用できませんので、削除してください。";
}

} // namespace

// The caption shown for each progress stage; a value outside the enum gives "".
const char* stageCaption(NewYearStage stage) {
    switch (stage) {
    case NewYearStage::Checks:
        return "各部門の計算の確認";
    case NewYearStage::Copy:
        return "データフォルダの複写";
    case NewYearStage::RollOver:
        return "各部門の繰越処理";
    case NewYearStage::TotalUnit:
        return "合計部門の集計";
    case NewYearStage::Vouchers:
        return "前年度伝票の削除と伝票番号の振り直し";
    case NewYearStage::Switch:
        return "データパスの切替";
    }
    return "";
}

// Proposes the next year's folder from the current path. Trailing separators are removed, and the
// folder's last component is searched from its end for a run of exactly four digits with no digit
// on either side. That run is increased by one. For example, "data/fy2024" gives "data/fy2025/",
// while "r12345" has no such run.
std::string proposedNewDataPath(const std::string& current, util::Date fiscalStart) {
    std::string path = util::trimBlanks(current);
    while (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    const std::size_t nameStart = path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1;
    // The last run of four digits in the folder's own name is its year.
    for (std::size_t end = path.size(); end >= nameStart + 4; --end) {
        std::size_t begin = end - 4;
        bool year = true;
        for (std::size_t i = begin; i < end; ++i)
            year = year && path[i] >= '0' && path[i] <= '9';
        bool alone = (begin == nameStart || !std::isdigit(static_cast<unsigned char>(path[begin - 1]))) &&
                     (end == path.size() || !std::isdigit(static_cast<unsigned char>(path[end])));
        if (year && alone)
            return path.substr(0, begin) + std::to_string(std::stoi(path.substr(begin, 4)) + 1) + path.substr(end) +
                   "/";
    }
    // When no year is found, the next year after the fiscal start is appended, or "_新年度" when the
    // start is invalid. An empty path gives just that year with a slash, or "" when there is no
    // year.
    int next = fiscalStart.isValid() ? fiscalStart.year() + 1 : 0;
    if (path.empty())
        return next ? std::to_string(next) + "/" : std::string();
    return path + (next ? std::to_string(next) : std::string("_新年度")) + "/";
}

std::optional<std::string> newPathRefusal(const core::Session& session, const std::string& typed) {
    if (auto refusal = pathRefusal(session, typed))
        return refusal;
    // The nearest folder that exists must take a new folder.
    fs::path target = resolvedTarget(session, util::trimBlanks(typed));
    fs::path probe = target;
    std::error_code ec;
    // Walks up to the nearest existing ancestor, and stops at the root, where parent_path returns
    // the same path.
    while (!probe.empty() && !fs::exists(probe, ec) && probe != probe.parent_path())
        probe = probe.parent_path();
    // That ancestor must be a directory that this process can write to and enter, or the new
    // folder could not be created.
    if (probe.empty() || !fs::is_directory(probe, ec) || ::access(probe.c_str(), W_OK | X_OK) != 0)
        return std::string(kMsgCannotCreateNewFolder) + "\r\n" + target.string();
    return std::nullopt;
}

std::optional<std::string> unfinishedNewYearFolder(const core::Session& session, const std::string& typed) {
    std::string text = util::trimBlanks(typed);
    // Bad text is not an error here: it just means no unfinished folder.
    if (text.empty() || text.find_first_of(kForbiddenCharacters) != std::string::npos)
        return std::nullopt;
    fs::path target = canonicalFolder(resolvedTarget(session, text));
    fs::path old = canonicalFolder(session.dataPathDirectory());
    // The folder in use, or one that holds it, is never taken for an unfinished one.
    if (target == old || isInside(old, target) || !carriesUnfinishedMark(target))
        return std::nullopt;
    // Returns the canonical path, the same form that removeUnfinishedNewYearFolder then deletes.
    return target.string();
}

std::string unfinishedFolderText(const std::string& folder) {
    return "新年度のデータフォルダ　" + folder + "　は、中断した新年度更新処理が作成途中で残したものです。";
}

void removeUnfinishedNewYearFolder(const core::Session& session, const std::string& typed) {
    // Only a folder that unfinishedNewYearFolder recognises is removed, along with its whole tree;
    // anything else is refused.
    auto folder = unfinishedNewYearFolder(session, typed);
    if (!folder)
        throw Refusal(kMsgFolderExists);
    std::error_code ec;
    fs::remove_all(*folder, ec);
    if (ec)
        throw Refusal("作成途中のデータフォルダ　" + *folder + "　が削除できませんでした。\r\n" + ec.message());
}

util::Date proposedBoundary(util::Date fiscalStart) {
    return fiscalStart.fiscalYearEnd();
}

util::Date dataPathFiscalStart(Store& store) {
    auto head = store.queryOne("SELECT \"会計期首\" FROM " + Store::qualified(Db::AAA, "head") + " LIMIT 1");
    // Gives an invalid Date when there is no head row or the start is NULL; boundaryRefusal then
    // refuses it.
    return head && !head->isNull("会計期首") ? util::Date::fromInt(static_cast<int>(head->getInt("会計期首")))
                                            : util::Date();
}

std::optional<std::string> newYearRefusal(Store& store, const core::Session& session, const NewYearRequest& request,
                                          const NewYearHooks& hooks) {
    // The checks run cheapest first: view-only, then the path, the boundary, and finally one
    // calcAccounts run per unit.
    if (session.viewOnly)
        return std::string(kMsgViewOnlyNewYear);
    if (auto refusal = pathRefusal(session, request.target))
        return refusal;
    util::Date fiscalStart = dataPathFiscalStart(store);
    if (auto refusal = boundaryRefusal(store, fiscalStart, request.boundary))
        return refusal;
    // Every unit must compute over the whole closed year before anything is copied: a unit stopped
    // by a bad sub-account code would otherwise start the new year from incomplete figures.
    auto units = unitsWithRows(store);
    int step = 0;
    for (int unit : units) {
        report(hooks, NewYearStage::Checks, step++, static_cast<int>(units.size()));
        auto run = compute::calcAccounts(store, unitSession(session, unit), fullYear(fiscalStart, request.boundary));
        if (!run.ok)
            return unitLabel(store, unit) + "：" + run.message;
    }
    report(hooks, NewYearStage::Checks, step, static_cast<int>(units.size()));
    return std::nullopt;
}

NewYearResult runNewFiscalYear(Store& store, core::Session& session, const NewYearRequest& request,
                               const NewYearHooks& hooks) {
    NewYearResult result;
    // The checks overwrite the work tables: unit 0's combined figures are gone afterwards.
    session.totalDone = false;
    if (auto refusal = newYearRefusal(store, session, request, hooks)) {
        result.message = *refusal;
        return result;
    }
    // newPath, in normalised form, is what headM, PathRec and the session store. targetDir is the
    // absolute folder used on disk.
    const std::string newPath = core::normaliseDataPath(request.target);
    const std::string targetDir = resolvedTarget(session, request.target);
    util::Date fiscalStart = dataPathFiscalStart(store);

    std::error_code ec;
    util::createPath(withoutSlash(targetDir) + "/"); // new folders are the owner's alone
    // Success is judged by whether the directory exists afterwards, not by createPath itself.
    if (!fs::is_directory(withoutSlash(targetDir), ec)) {
        result.message = kMsgCannotCreateNewFolder;
        result.message += "\r\n";
        result.message += targetDir;
        return result;
    }
    // Marked first, so a folder left by a killed run is known for what it is.
    {
        std::ofstream mark(fs::path(withoutSlash(targetDir)) / kUnfinishedMark, std::ios::trunc);
        mark << "新年度更新処理の作成途中です。\n";
        // If the mark cannot be written, the run stops before anything is copied.
        if (!mark) {
            result.message = std::string(kMsgCannotCreateNewFolder) + "\r\n" + targetDir;
            return result;
        }
    }
    try {
        report(hooks, NewYearStage::Copy, 0, 1);
        copyDataPath(store, session.dataPathDirectory(), targetDir);
        report(hooks, NewYearStage::Copy, 1, 1);
        {
            // A separate connection for the new folder. It closes at the end of this block, before
            // the installation is switched.
            Store target;
            // The program directory too: the new folder's history anchor is written with its chain.
            target.attach(Db::HM, session.programDirectory, /*mustExist=*/true);
            target.attach(Db::AAA, targetDir, /*mustExist=*/true);
            target.attach(Db::WWW, session.workDirectory, /*mustExist=*/true);
            // The new folder's changes are recorded under the same actor as the current
            // connection.
            core::setActor(target, core::currentActor(store));
            rollNewFolder(target, session, request, fiscalStart, hooks, result);
        } // closing the connection folds its journal into the new folder's database
        report(hooks, NewYearStage::Switch, 0, 1);
        switchInstallation(store, request.target, newPath);
        // The mark is removed only after the switch has committed. A failure before that point
        // leaves the folder marked as unfinished.
        fs::remove(fs::path(withoutSlash(targetDir)) / kUnfinishedMark, ec);
        report(hooks, NewYearStage::Switch, 1, 1);
    } catch (const Refusal& e) {
        result = {};
        result.partialFolder = targetDir;
        result.message = std::string(e.what()) + partialNote(targetDir);
        return result;
    } catch (const std::exception& e) {
        std::cerr << "koeki: new fiscal year failed: " << e.what() << "\n";
        result = {};
        result.partialFolder = targetDir;
        result.message = std::string("新年度のデータフォルダが作成できませんでした。") + partialNote(targetDir);
        return result;
    }
    // The session moves to the new data path only after every stage has succeeded.
    session.dataPath = newPath;
    result.ok = true;
    result.newDataPath = newPath;
    result.message = "新年度更新処理が終わりました。\r\n新年度のデータパスは　" + newPath + "　です。";
    return result;
}

} // namespace koeki::yearend
