// koeki-cli: every operation of the program that can run without a window.
#include "cli.h"
#include "report_registry.h"

#include "core/directories.h"
#include "core/passwords.h"
#include "core/startup.h"
#include "util/errors.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace koeki::cli {

std::optional<std::string> Args::option(const std::string& name) const {
    auto it = options.find(name);
    if (it == options.end())
        return std::nullopt;
    return it->second;
}

std::vector<std::string> Args::all(const std::string& name) const {
    std::vector<std::string> out;
    auto [a, b] = options.equal_range(name);
    for (auto it = a; it != b; ++it)
        out.push_back(it->second);
    return out;
}

bool Args::flag(const std::string& name) const {
    return options.count(name) > 0;
}

int numberOption(const Context& ctx, const std::string& name, int lowest, int highest, std::optional<int> fallback) {
    auto v = ctx.args.option(name);
    if (!v) {
        if (!fallback)
            throw Refusal(name + " を指定してください。");
        return *fallback;
    }
    return numberText(name, *v, lowest, highest);
}

int numberText(const std::string& name, const std::string& text, int lowest, int highest) {
    // The whole text must be the number: "1x" is not unit 1.
    const std::string range = std::to_string(lowest) + "～" + std::to_string(highest);
    std::string digits = text;
    const bool negative = !digits.empty() && digits[0] == '-';
    if (negative)
        digits.erase(0, 1);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        throw Refusal(name + " には " + range + " の数値を指定してください: " + text);
    const long long n = (negative ? -1 : 1) * std::stoll(digits);
    if (n < lowest || n > highest)
        throw Refusal(name + " には " + range + " の数値を指定してください: " + text);
    return static_cast<int>(n);
}

std::vector<int> numberList(const std::string& name, const std::string& text, int lowest, int highest) {
    std::vector<int> out;
    for (std::size_t start = 0;;) {
        const auto comma = text.find(',', start);
        const int n = numberText(name, text.substr(start, comma == std::string::npos ? comma : comma - start),
                                 lowest, highest);
        if (std::find(out.begin(), out.end(), n) != out.end())
            throw Refusal(name + " に " + std::to_string(n) + " が二度指定されています。");
        out.push_back(n);
        if (comma == std::string::npos)
            return out;
        start = comma + 1;
    }
}

std::string readPasswordFile(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line))
        throw Refusal("パスワードファイルを読めません: " + path);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return line;
}

// Asks on the terminal without echoing what is typed.
std::optional<std::string> promptPassword(const char* prompt) {
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    std::cerr << prompt << std::flush;
    termios saved{};
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::cerr << "\n";
    return line;
}

void openAndLogin(Context& ctx, bool writes) {
    std::string home = core::resolveProgramDirectory(ctx.args.home);
    if (!core::openProgramDirectory(ctx.store, ctx.session, home))
        throw Refusal(core::kMsgNoEnvironment);
    // The password never comes from the command line, where every user of the machine can read it.
    std::optional<std::string> password;
    if (ctx.args.passwordFile)
        password = readPasswordFile(*ctx.args.passwordFile);
    else if (const char* env = std::getenv("KOEKI_PASSWORD"); env && *env)
        password = env;
    bool accepted = false;
    if (password) {
        accepted = core::login(ctx.store, ctx.session, *password).accepted;
    } else {
        // While no password is set the default one opens; otherwise a terminal is asked.
        accepted = core::login(ctx.store, ctx.session, core::kDefaultUserPassword).accepted;
        if (!accepted)
            if (auto typed = promptPassword("パスワード: "))
                accepted = core::login(ctx.store, ctx.session, *typed).accepted;
    }
    if (!accepted)
        throw Refusal(core::kMsgWrongPassword);
    if (writes && ctx.session.viewOnly)
        throw Refusal(kMsgViewOnly);
    core::readProgramHeader(ctx.store, ctx.session);
}

namespace {

const char* kUsage = R"(使い方: koeki-cli [--home DIR] [--password-file FILE] COMMAND [OPTIONS]

  install                               プログラムディレクトリを作成します
  init --data-path P [--fiscal-start YYYY-MM-DD] [--numbering 0|1] [--standard h20|r6]
       [--template 1|2|3] [--unit CODE:NAME[:F1[:ACTIVITY]]]...
                                        データパスを設定し、初期化します（会計の登録と雛型科目の複写を含む。
                                        --standard は会計基準、ACTIVITY は事業区分 公1…、収1…、法人）
  chart export|import DIR               勘定科目を kamoku.CSV / kamoku2.CSV で出力・入力します
  chart cash-flow-class CODE [CLASS]    貸借対照表科目のキャッシュ・フロー区分を表示・設定します
                                        （0 対象外、1 現金及び現金同等物、2 事業活動、3 投資活動、4 財務活動、既定）
  import-vouchers FILE [--mode append|sync] [--unit N]
                                        伝票を CSV ファイルから読み込みます
  export-vouchers FILE [--from N --to N]
                                        伝票を CSV ファイルに出力します
  check-vouchers                        伝票の科目・補助科目の参照と内部取引の行の金額を点検します
                                        （不正があれば終了コード 1）
  status                                現在の設定を表示します
  password --kind user|view|master [--new-file FILE | --clear]
                                        パスワードを設定します（FILE の1行目、KOEKI_NEW_PASSWORD、
                                        端末での入力の順に読みます。--clear で解除）
  total --units 1,2[,…] [--subtotal UNIT:2|3]... [--hide UNIT]... [--name TEXT]
                                        合計する会計を選択し、合計処理を実行します
  compute --unit N [--from D] [--to D] [--adjust 0|1|2] [--unsettled 0|1] [--eliminate] [--copy]
                                        会計の計算を実行し、作業テーブルに結果を残します
                                        （--unit 0 は選択済みの会計の合計。--eliminate で内部取引消去。
                                        --copy で会計の伝票の作業コピー denpyou1 も作ります）
  dump TABLE                            作業テーブルを CSV（UTF-8）で表示します
  report NAME --unit N [OPTIONS] --format pdf|xlsx|csv [-o FILE]
                                        帳票を計算して出力します（NAME と OPTIONS は report --list、
                                        report NAME の使い方で確認できます）
  report --list                         出力できる帳票の一覧を表示します
  notes [--show KEY | --set KEY --file FILE|- | --not-applicable KEY | --forget KEY]
                                        財務諸表に対する注記の一覧（計算・記入済・該当なし・未記入）、本文の表示と入力
  footnotes --unit N [--set FILE|-]     決算書の脚注（注記）を表示、またはファイルの内容で置き換えます
  inventory --unit N [--from D] [--to D] [--line CODE [--code NEW] [--name T] [--note T] [--purpose T] | --delete CODE]
                                        財産目録を計算結果で更新して一覧し、または行を追加・変更・削除します
  backup [--to DIR] [--mode 0|1]        データパスをバックアップします（0 時系列保存、1 上書保存）
  repair                                破損ファイルの修復を実行します
  carry-forward export|import FILE --unit N
                                        繰越金（コード,補助コード,期首繰越）を CSV で出力・入力します
  maintenance replace-code --from CODE[:SUB] --to CODE[:SUB] [--from-date D --to-date D] [--unit U]
  maintenance move-unit --vouchers N-M --to-unit U [--from-unit U]
  maintenance set-tax-class --account CODE --class K|none [--side debit|credit]
  maintenance change-tax-class --from K --to K
  maintenance delete --vouchers N-M
  maintenance renumber [--numbering 0|1]
  maintenance load DIR --from-date D --to-date D
                                        伝票を一括で修正します（一つのトランザクション、変更した行数を表示）
  unit export DIR --unit U [--unit U]... 部門のデータ（科目・伝票）をフォルダに出力します（部門別の連番のみ）
  unit import DIR --unit U              フォルダから部門のデータを入力します（科目と番号範囲を確認してから）
  convert-standard --to r6 --propose FILE | --mapping FILE [--backup-to DIR]
                                        令和6年基準の科目（雛型3）へ移行します（--propose は対応表の案の出力。
                                        移行はバックアップの後、一つのトランザクションで伝票と残高を移します）
  convert-export DIR                    他の会計ソフトへの移行用 CSV を出力します（摘要は出力側だけ整形）
  history [--voucher N] [--from D] [--to D] [--voucher-from D] [--voucher-to D] [--amount-min X]
       [--amount-max Y] [--account CODE] [--text T] --format csv|pdf|xlsx [-o FILE]
                                        伝票の訂正・削除の履歴を検索して出力します（--from/--to は記録日、
                                        条件はすべて満たすもの、--text は文字どおりに摘要を探します）
  history verify                        伝票履歴の改ざんを確認します（壊れた記録、控えの件数と最終ハッシュに
                                        合わない末尾、控えのない履歴は終了コード 1）
  new-year --to PATH [--boundary YYYY-MM-DD] [--backup-to DIR] [--progress] [--replace-unfinished]
                                        新年度更新処理を実行します（全部門の繰越、前年度伝票の削除、
                                        新しいデータパスへの切替。失敗時は何も変更しません。
                                        --replace-unfinished は中断した処理が残した作成途中のフォルダを
                                        削除してからやり直します）
  budget export|import FILE --unit N    会計の予算を CSV で出力・入力します（コード,当初予算,補正額１～４,
                                        前年度予算,次年度予算,注記。収支科目のコードは S+SNo）
  budget recalc|copy-to-funds|copy-to-next-year --unit N
       [--internal include|exclude] [--year this|next] [--notes no|yes]
                                        予算の再計算（会計 0 は合計の作成）、正味財産の予算の収支への複写、
                                        当年度予算の次年度への複写
  actuals export|import FILE --unit N   会計の前年度実績を CSV で出力・入力します（コード,科目名,前年実績）

  パスワードは環境変数 KOEKI_PASSWORD か --password-file FILE（1行目）で渡します。どちらもなく、
  パスワードが設定されていれば、端末から入力を求めます（画面には表示しません）。
  プログラムディレクトリは --home、KOEKI_HOME、~/.local/share/koeki の順に決まります。
)";

// Options that take no value.
bool isFlag(const std::string& name) {
    if (name == "--help" || name == "--list" || name == "--progress" || name == "--replace-unfinished" ||
        name == "--eliminate" || name == "--clear" || name == "--copy")
        return true;
    for (const auto& report : reportCommands())
        for (const auto& flag : report.flags)
            if (flag == name)
                return true;
    return false;
}

Args parse(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        std::string s = argv[i];
        if (s == "-o" && i + 1 < argc) {
            a.options.emplace("-o", argv[++i]);
            continue;
        }
        if (s.rfind("--", 0) == 0) {
            std::string value;
            auto eq = s.find('=');
            if (eq != std::string::npos) {
                value = s.substr(eq + 1);
                s = s.substr(0, eq);
            } else if (!isFlag(s)) {
                if (i + 1 >= argc)
                    throw Refusal("オプション " + s + " に値がありません。");
                value = argv[++i];
            }
            if (s == "--home" && a.command.empty())
                a.home = value;
            else if (s == "--password" || (s == "--new" && a.command == "password"))
                throw Refusal(s == "--new" ? kMsgNewPasswordOption : kMsgPasswordOption);
            else if (s == "--password-file")
                a.passwordFile = value;
            else
                a.options.emplace(s, value);
        } else if (a.command.empty()) {
            a.command = s;
        } else {
            a.positional.push_back(s);
        }
    }
    return a;
}

} // namespace
} // namespace koeki::cli

int main(int argc, char** argv) {
    // Accounting data is confidential: whatever the program creates is its owner's alone.
    umask(077);
    using namespace koeki;
    using namespace koeki::cli;
    try {
        Context ctx;
        ctx.args = parse(argc, argv);
        const auto& cmd = ctx.args.command;
        if (cmd.empty() || cmd == "help" || ctx.args.flag("--help")) {
            std::cout << kUsage;
            return cmd.empty() ? 2 : 0;
        }
        if (cmd == "install")
            return cmdInstall(ctx);
        if (cmd == "init")
            return cmdInit(ctx);
        if (cmd == "status")
            return cmdStatus(ctx);
        if (cmd == "password")
            return cmdPassword(ctx);
        if (cmd == "backup")
            return cmdBackup(ctx);
        if (cmd == "chart")
            return cmdChart(ctx);
        if (cmd == "import-vouchers")
            return cmdImportVouchers(ctx);
        if (cmd == "export-vouchers")
            return cmdExportVouchers(ctx);
        if (cmd == "compute")
            return cmdCompute(ctx);
        if (cmd == "total")
            return cmdTotal(ctx);
        if (cmd == "dump")
            return cmdDump(ctx);
        if (cmd == "report")
            return cmdReport(ctx);
        if (cmd == "check-vouchers")
            return cmdCheckVouchers(ctx);
        if (cmd == "repair")
            return cmdRepair(ctx);
        if (cmd == "new-year")
            return cmdNewYear(ctx);
        if (cmd == "carry-forward")
            return cmdCarryForward(ctx);
        if (cmd == "budget")
            return cmdBudget(ctx);
        if (cmd == "actuals")
            return cmdActuals(ctx);
        if (cmd == "notes")
            return cmdNotes(ctx);
        if (cmd == "footnotes")
            return cmdFootnotes(ctx);
        if (cmd == "inventory")
            return cmdInventory(ctx);
        if (cmd == "maintenance")
            return cmdMaintenance(ctx);
        if (cmd == "unit")
            return cmdUnitData(ctx);
        if (cmd == "convert-export")
            return cmdConvertExport(ctx);
        if (cmd == "history")
            return cmdHistory(ctx);
        if (cmd == "convert-standard")
            return cmdConvertStandard(ctx);
        std::cerr << "不明なコマンドです: " << cmd << "\n" << kUsage;
        return 2;
    } catch (const Refusal& r) {
        std::cerr << r.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "処理中にエラーが発生しました: " << e.what() << "\n";
        return 3;
    }
}
