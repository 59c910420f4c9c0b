#pragma once
// Start-up: binding the program directory, the login and data-path initialisation.
#include "core/session.h"
#include "store/store.h"
#include "util/date.h"

#include <string>

namespace koeki::core {

inline constexpr const char* kMsgNoEnvironment = "実行できる環境ではありませんので、終了します。";
inline constexpr const char* kMsgWrongPassword = "ユーザーパスワードが違いますので、終了します。";
inline constexpr const char* kMsgBadDataPath = "データパス名が不正ですので、データパス名の設定で確認してください。　";

// Creates the program directory for a new installation: headM with its single row, Regist,
// PathRec, the template charts Data1/ and Data2/, and the work directory. Running it again
// changes nothing.
void installProgramDirectory(store::Store& store, const std::string& programDirectory);

// Binds HM to the program directory and runs the program-directory schema step.
// Returns false (nothing bound) when the directory holds no headM.
bool openProgramDirectory(store::Store& store, Session& session, const std::string& programDirectory);

struct LoginResult {
    bool accepted = false;
    bool viewOnly = false;
};
// Reads the corporation and representative names into the session and checks the typed text
// against the user, master and view-only passwords.
LoginResult login(store::Store& store, Session& session, const std::string& typed);

// Reads headM: data path and unit permission switch.
void readProgramHeader(store::Store& store, Session& session);
bool dataPathNeedsDialog(const Session& session); // empty, or its folder is missing

// Stores the corporation name typed in "法人名登録" (blanks removed). False when nothing is left.
bool registerCorporationName(store::Store& store, Session& session, const std::string& typed);

// (Re)binds AAA and WWW, creates or upgrades the tables, fills the unit choice and clears the
// current unit. Returns false after an error (the caller shows kMsgBadDataPath); a database that
// another process keeps locked throws store::StoreBusy instead, since the path is not at fault.
bool initialiseDataPath(store::Store& store, Session& session, util::Date today);

// The fiscal year used when a data path is new: 1 April of today's year, a year earlier in
// January and February.
int defaultFiscalYear(util::Date today);

// After a data path change: work head period := the data path's fiscal year.
void resetWorkHeadPeriod(store::Store& store);

} // namespace koeki::core
