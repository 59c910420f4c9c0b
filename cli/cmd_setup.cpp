// install, init, status, password.
#include "cli.h"

#include "core/data_paths.h"
#include "core/directories.h"
#include "core/passwords.h"
#include "core/startup.h"
#include "masters/accounting_standard.h"
#include "masters/chart.h"
#include "masters/chart_propagation.h"
#include "masters/fiscal_header.h"
#include "masters/units.h"
#include "util/errors.h"
#include "util/era.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace koeki::cli {

int cmdInstall(Context& ctx) {
    std::string home = core::resolveProgramDirectory(ctx.args.home);
    core::installProgramDirectory(ctx.store, home);
    std::cout << "プログラムディレクトリ: " << home << "\n";
    return 0;
}

namespace {

constexpr const char* kMsgNeedsTemplate =
    "新しいデータパスには --template で雛型の勘定科目を指定してください: 1 公益法人（平成20年基準）、"
    "2 一般法人、3 令和6年基準。";

// --numbering, --unit CODE:NAME[:F1[:ACTIVITY]] and --template: the unit registration, followed by closing the
// chart window so every named unit gets its rows.
void registerUnits(Context& ctx) {
    auto& store = ctx.store;
    if (auto n = ctx.args.option("--numbering")) {
        if (*n != "0" && *n != "1")
            throw Refusal("--numbering には 0（全体の連番）か 1（部門別の連番）を指定してください。");
        masters::setNumberingMode(store, *n == "1" ? 1 : 0);
    }
    auto unitArgs = ctx.args.all("--unit");
    auto templateArg = ctx.args.option("--template");
    if (unitArgs.empty() && !templateArg)
        return;

    masters::openUnitRegistration(store);
    for (const auto& unitArg : unitArgs) {
        // CODE:NAME[:F1[:ACTIVITY]]
        std::vector<std::string> parts;
        for (std::size_t from = 0;;) {
            auto colon = unitArg.find(':', from);
            parts.push_back(unitArg.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
            if (colon == std::string::npos)
                break;
            from = colon + 1;
        }
        const std::string& code = parts[0];
        std::string name = parts.size() > 1 ? parts[1] : "";
        std::string kind = parts.size() > 2 && !parts[2].empty() ? parts[2] : "1";
        std::string activity = parts.size() > 3 ? parts[3] : "";
        const std::string shape =
            "--unit は 番号(1～19):名称[:集計区分(0～3)[:事業区分(公1…、収1…、法人)]] の形で指定してください: " + unitArg;
        if (parts.size() > 4 || name.empty() || kind.size() != 1 || kind.find_first_not_of("0123") != std::string::npos ||
            (!activity.empty() && !masters::parseActivity(activity)))
            throw Refusal(shape);
        int unit = 0;
        try {
            unit = numberText("--unit", code, 1, core::kHighestUnit);
        } catch (const Refusal&) {
            throw Refusal(shape);
        }
        masters::saveUnit(store, {unit, name, kind[0] - '0'});
        if (!activity.empty())
            masters::setUnitActivity(store, unit, activity);
    }
    if (templateArg) {
        if (*templateArg != "1" && *templateArg != "2" && *templateArg != "3")
            throw Refusal("--template には 1、2、3（令和6年基準）のいずれかを指定してください。");
        masters::executeUnitRegistration(store, ctx.session.programDirectory, (*templateArg)[0] - '0');
    }
    if (!core::initialiseDataPath(store, ctx.session, util::Date::today()))
        throw Refusal(core::kMsgBadDataPath);
    masters::markInternalTransactions(store);
    masters::propagateChart(store, ctx.session, /*perUnitNames=*/true);
}

} // namespace

int cmdInit(Context& ctx) {
    openAndLogin(ctx, /*writes=*/true);
    auto path = ctx.args.option("--data-path");
    if (!path || core::normaliseDataPath(*path).empty())
        throw Refusal("--data-path を指定してください。");

    std::optional<util::Date> fiscalStart;
    if (auto fs = ctx.args.option("--fiscal-start")) {
        fiscalStart = util::Date::parse(*fs);
        if (!fiscalStart || !fiscalStart->isValid())
            throw Refusal("会計期首の日付が正しくありません: " + *fs);
    }

    // An existing empty folder is taken as new; anything else must already be a data path.
    std::string dir = core::absoluteDataPath(ctx.session.programDirectory, core::normaliseDataPath(*path));
    std::error_code ec;
    const bool fresh = !fs::exists(dir, ec) || (fs::is_directory(dir, ec) && fs::is_empty(dir, ec));
    // Without a template a new data path has no chart: every voucher would be refused and every
    // statement printed empty.
    if (fresh && !ctx.args.option("--template"))
        throw Refusal(kMsgNeedsTemplate);
    if (fs::is_directory(dir, ec) && fs::is_empty(dir, ec))
        fs::remove(dir, ec);

    auto accepted = core::acceptDataPath(ctx.store, ctx.session, *path);
    if (!accepted.accepted)
        throw Refusal(accepted.message.empty() ? "データパス名が空です。" : accepted.message);
    if (!core::initialiseDataPath(ctx.store, ctx.session, util::Date::today()))
        throw Refusal(core::kMsgBadDataPath);
    // Stamp the edition tag now, so a second init finds the folder exactly as the first left it.
    if (auto msg = core::editionTagCheck(ctx.session.dataPathDirectory(), core::TagCheckVariant::DataPathDialog))
        throw Refusal(*msg);
    // A data path an earlier init left without a chart gets one now, or is refused as a new one.
    if (!ctx.args.option("--template") && masters::templateChoiceEnabled(ctx.store))
        throw Refusal(kMsgNeedsTemplate);

    if (fiscalStart)
        masters::setFiscalStart(ctx.store, *fiscalStart);
    if (auto standard = ctx.args.option("--standard")) {
        auto s = masters::parseStandard(*standard);
        if (!s)
            throw Refusal("--standard には h20（平成20年基準）か r6（令和6年基準）を指定してください。");
        masters::setAccountingStandard(ctx.store, *s);
    }
    registerUnits(ctx);
    core::resetWorkHeadPeriod(ctx.store);
    std::cout << "データパス: " << ctx.session.dataPath << "\n";
    return 0;
}

int cmdStatus(Context& ctx) {
    openAndLogin(ctx, /*writes=*/false);
    const auto& s = ctx.session;
    std::cout << "プログラムディレクトリ: " << s.programDirectory << "\n";
    std::cout << "法人名: " << s.corporationName << "\n";
    std::cout << "データパス: " << (s.dataPath.empty() ? "(未設定)" : s.dataPath) << "\n";
    if (s.dataPath.empty() || core::dataPathNeedsDialog(s))
        return 0;
    if (!core::initialiseDataPath(ctx.store, ctx.session, util::Date::today()))
        throw Refusal(core::kMsgBadDataPath);

    util::Date start = masters::loadFiscalHeader(ctx.store).fiscalStart;
    std::cout << "会計年度: "
              << (start.isValid() ? start.toIsoString() + " - " + start.fiscalYearEnd().toIsoString() : "") << "\n";
    std::cout << "伝票番号: " << (s.numberingMode == 0 ? "全体の連番" : "部門別の連番(既定)") << "\n";
    std::cout << "年の表示: " << (s.yearDisplayMode == 0 ? "和暦表示" : "西暦表示") << "\n";
    std::cout << "会計基準: " << masters::standardName(masters::accountingStandard(ctx.store)) << "\n";
    std::cout << "消費税: " << (s.taxMethod == 0 ? "本則計算" : s.taxMethod == 1 ? "簡易計算" : "しない") << "\n";
    std::cout << "会計:\n";
    for (int i = 0; i <= s.highestUnit; ++i) {
        if (s.unitNames[i].empty())
            continue;
        std::cout << "  " << i << ": " << s.unitNames[i];
        if (s.unitSubtotalKinds[i] >= 2)
            std::cout << " [小計]";
        if (i > 0)
            if (auto a = masters::unitActivity(ctx.store, i))
                std::cout << " [" << a->text() << "]";
        std::cout << "\n";
    }
    return 0;
}

int cmdPassword(Context& ctx) {
    openAndLogin(ctx, /*writes=*/true);
    auto kind = ctx.args.option("--kind").value_or("");
    core::PasswordKind k;
    if (kind == "user")
        k = core::PasswordKind::User;
    else if (kind == "view")
        k = core::PasswordKind::ViewOnly;
    else if (kind == "master")
        k = core::PasswordKind::Master;
    else
        throw Refusal("--kind には user、view、master のいずれかを指定してください。");
    // Like the login password, the new one never comes from the command line, where every user of the
    // machine can read it. Removing a password is asked for explicitly, never the result of a missing value.
    std::string value;
    if (ctx.args.option("--clear")) {
        value.clear();
    } else if (auto file = ctx.args.option("--new-file")) {
        value = readPasswordFile(*file);
    } else if (const char* env = std::getenv("KOEKI_NEW_PASSWORD")) {
        value = env;
    } else if (auto typed = promptPassword("新しいパスワード: ")) {
        auto again = promptPassword("もう一度入力してください: ");
        if (!again || *again != *typed)
            throw Refusal("入力した二つのパスワードが一致しません。何も変更していません。");
        value = *typed;
    } else {
        throw Refusal("新しいパスワードは --new-file FILE（1行目）か環境変数 KOEKI_NEW_PASSWORD で指定してください。"
                      "解除するときは --clear を指定してください。");
    }
    core::setPassword(ctx.store, k, value);
    std::cout << (value.empty() ? "パスワードを解除しました。" : "パスワードを設定しました。") << "\n";
    return 0;
}

} // namespace koeki::cli
