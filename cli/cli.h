#pragma once
// koeki-cli: the program's operations without a window.
#include "core/session.h"
#include "store/store.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace koeki::cli {

inline constexpr const char* kMsgViewOnly = "閲覧専用のパスワードでは、この処理は実行できません。";
inline constexpr const char* kMsgPasswordOption =
    "--password は使えません（コマンド行は他のユーザーからも見えます）。"
    "環境変数 KOEKI_PASSWORD か --password-file FILE で指定してください。";
inline constexpr const char* kMsgNewPasswordOption =
    "新しいパスワードはコマンド行では受け付けません（他の利用者にも見えるため）。"
    "--new-file FILE か環境変数 KOEKI_NEW_PASSWORD で指定してください。";

// Parsed command line: global options, the command and its own options.
struct Args {
    std::optional<std::string> home;
    std::optional<std::string> passwordFile;
    std::string command;
    std::vector<std::string> positional;
    std::multimap<std::string, std::string> options; // "--unit" may repeat

    std::optional<std::string> option(const std::string& name) const;
    std::vector<std::string> all(const std::string& name) const;
    bool flag(const std::string& name) const;
};

struct Context {
    store::Store store;
    core::Session session;
    Args args;
};

// Opens the program directory and logs in (password from --password-file, KOEKI_PASSWORD, the
// default while none is set, or a prompt on a terminal). Throws Refusal with the program's message
// on failure.
void openAndLogin(Context& ctx, bool writes);
// The first line of a password file, without its line end.
std::string readPasswordFile(const std::string& path);
// Asks on the terminal without echo; nothing when standard input is not a terminal.
std::optional<std::string> promptPassword(const char* prompt);

// A whole-number option from lowest to highest: trailing text ("1x") is refused, not dropped.
// Without the option: the fallback, or a refusal when there is none.
int numberOption(const Context& ctx, const std::string& name, int lowest, int highest,
                 std::optional<int> fallback = std::nullopt);
// The same for a text taken from an option (a part of "N-M", "CODE:K", a list): `name` is the
// option named in the message.
int numberText(const std::string& name, const std::string& text, int lowest, int highest);
// "1,2,5": each entry a whole number from lowest to highest, none twice.
std::vector<int> numberList(const std::string& name, const std::string& text, int lowest, int highest);

int cmdInstall(Context& ctx);
int cmdInit(Context& ctx);
int cmdStatus(Context& ctx);
int cmdPassword(Context& ctx);
int cmdBackup(Context& ctx);
int cmdRepair(Context& ctx);
int cmdChart(Context& ctx);
int cmdImportVouchers(Context& ctx);
int cmdExportVouchers(Context& ctx);
int cmdCompute(Context& ctx);
int cmdDump(Context& ctx);
int cmdReport(Context& ctx);
int cmdNewYear(Context& ctx);
int cmdCarryForward(Context& ctx);
int cmdMaintenance(Context& ctx);
int cmdUnitData(Context& ctx);
int cmdConvertExport(Context& ctx);
int cmdConvertStandard(Context& ctx);
int carryForwardUnit(Context& ctx);
int cmdBudget(Context& ctx);
int cmdActuals(Context& ctx);
int cmdFootnotes(Context& ctx);
int cmdNotes(Context& ctx);
int cmdInventory(Context& ctx);
int cmdCheckVouchers(Context& ctx);
int cmdTotal(Context& ctx);
int cmdHistory(Context& ctx);
void chooseUnit(Context& ctx, int unit);

// Opens the data path, makes --unit current and runs the computation for --from/--to (default: the
// fiscal year) with --adjust and --unsettled; a run that stops is a Refusal with its message.
// For --unit 0 the total processing of the stored selection runs first (each call is a session of
// its own), with --eliminate the elimination of lines marked as internal transactions.
struct ComputedPeriod {
    util::Date from, to;
};
ComputedPeriod computeUnit(Context& ctx, bool writes);

// Unit 0 is current: the two merges of the total processing for the stored selection (a Refusal when
// no unit is selected), then the elimination by mark when --eliminate is given.
void prepareUnitZero(Context& ctx);

// Binds the data path of the program header; a refusal when it is missing or broken.
void openDataPath(Context& ctx);

} // namespace koeki::cli
