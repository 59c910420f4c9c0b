// The command table of koeki-cli, its parser (CLI11) and the help printed from the same table.
#include "command_line.h"
#include "report_registry.h"

#include "util/errors.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace koeki::cli {

// These commands are defined elsewhere and are declared here so the table can point to them.
int cmdHelp(Context&);
int cmdSettings(Context&);
int cmdUnitSettings(Context&);

namespace {

// Gives every report subcommand one run function; the report itself is chosen inside cmdReport.
int runReport(Context& ctx) {
    return cmdReport(ctx);
}

} // namespace

// One table drives the parser, the help texts, the command list and the manual page, in this
// order. Each entry holds a path of one or two words, positional words, an options usage line, a
// description and a run function. A two-word path becomes an action under its first word.
// declaredOptions reads the options text, so brackets in it decide which options are required and
// which words are values.
const std::vector<CommandSpec>& commandSpecs() {
    static const std::vector<CommandSpec> specs = {
        {"install", "", "", "プログラムディレクトリを作成します。", cmdInstall},
        {"init", "",
         "--data-path P [--template 1|2|3] [--fiscal-start YYYY-MM-DD] [--numbering 0|1] [--standard h20|r6] "
         "[--unit CODE:NAME[:F1[:ACTIVITY]]]...",
         "データパスを設定し、初期化します（会計の登録と雛型科目の複写を含む）。新しいデータパスには --template "
         "で雛型の科目（1 公益法人、2 一般法人、3 令和6年基準）を指定します。--standard は会計基準、F1 は集計区分"
         "（0～3）、ACTIVITY は事業区分（公1…、収1…、法人）です。",
         cmdInit},
        {"status", "", "", "現在の設定を表示します。", cmdStatus},
        {"settings", "",
         "[--name TEXT] [--seal1 TEXT] [--seal2 TEXT] [--seal3 TEXT] [--seal4 TEXT] [--seal5 TEXT] "
         "[--tax general|simplified|none] [--standard auto|h20|r6] [--year-display wareki|seireki]",
         "法人名（帳票に印刷されます）、印欄の見出し（全角4文字まで）、消費税の計算方法（本則・簡易・しない）、"
         "会計基準（auto は会計期首による）、年の表示を設定します。指定しない項目は変わりません。設定の後に"
         "今の設定を表示します。",
         cmdSettings},
        {"unit-settings", "", "--unit N [--name TEXT] [--f1 0|1|2|3] [--activity CLASS|none]",
         "会計の名称、集計区分（F1）、事業区分（公1…、収1…、法人。none で解除）を設定します。", cmdUnitSettings},
        {"password", "", "--kind user|view|master [--new-file FILE | --clear]",
         "パスワードを設定します（FILE の1行目、環境変数 KOEKI_NEW_PASSWORD、端末での入力の順に読みます。"
         "--clear で解除します）。",
         cmdPassword},
        {"chart", "export|import DIR", "",
         "勘定科目を kamoku.CSV / kamoku2.CSV（Shift_JIS）で出力・入力します。出力先のフォルダはなければ作ります。",
         cmdChart},
        {"chart cash-flow-class", "CODE [CLASS]", "",
         "貸借対照表科目のキャッシュ・フロー区分を表示し、CLASS（0～4、既定）を指定すれば設定します。",
         cmdChart},
        {"import-vouchers", "FILE", "[--mode append|sync] [--unit N]",
         "伝票を CSV ファイル（Shift_JIS か UTF-8）から読み込みます。append は追加、sync はファイルにある伝票番号の"
         "伝票を置き換えます。--unit は部門別の連番のときの会計（既定 1）です。",
         cmdImportVouchers},
        {"export-vouchers", "FILE", "[--from N] [--to N]",
         "伝票を CSV ファイルに出力します。--from/--to は保存された伝票番号で、部門別の連番では 会計×10000+1 "
         "から始まります（会計 1 は 10001～、会計 2 は 20001～）。",
         cmdExportVouchers},
        {"check-vouchers", "", "",
         "伝票の科目・補助科目の参照と内部取引の行の金額を点検します（不正があれば終了コード 1）。",
         cmdCheckVouchers},
        {"total", "", "--units 1,2[,…] [--subtotal UNIT:2|3]... [--hide UNIT]... [--name TEXT]",
         "合計する会計を選択し、合計処理を実行します。", cmdTotal},
        {"compute", "", "--unit N [--from D] [--to D] [--adjust 0|1|2] [--unsettled 0|1] [--eliminate] [--copy]",
         "会計の計算を実行し、作業テーブルに結果を残します（--unit 0 は選択済みの会計の合計。--eliminate で"
         "内部取引消去。--copy で伝票の作業コピーも書きます）。",
         cmdCompute},
        {"dump", "TABLE", "", "作業テーブルを CSV（UTF-8）で表示します。", cmdDump},
        {"report", "", "[--list]",
         "帳票を計算して出力します。帳票ごとのオプションは koeki-cli report NAME --help で表示します。--list "
         "で帳票の一覧を表示します。",
         cmdReport},
        {"notes", "", "[--show KEY | --set KEY --file FILE|- | --not-applicable KEY | --forget KEY]",
         "財務諸表の注記を状態とともに一覧し、注記の本文を表示・設定（--file の内容、- は標準入力）し、"
         "該当なしにし、または未記入に戻します。",
         cmdNotes},
        {"footnotes", "", "--unit N [--set FILE|-]",
         "決算書の脚注（注記）を表示、またはファイルの内容（- は標準入力）で置き換えます。", cmdFootnotes},
        {"inventory", "",
         "--unit N [--from D] [--to D] [--line CODE [--code NEW] [--name T] [--note T] [--purpose T] | --delete "
         "CODE]",
         "財産目録を計算結果で更新して一覧し、または行を追加・変更・削除します。", cmdInventory},
        {"backup", "", "[--to DIR] [--mode 0|1]",
         "データパスをバックアップします（0 時系列保存、1 上書保存）。", cmdBackup},
        {"repair", "", "", "破損ファイルの修復を実行します。", cmdRepair},
        {"carry-forward", "export|import FILE", "--unit N",
         "繰越金（コード,補助コード,期首繰越）を CSV で出力・入力します。", cmdCarryForward},
        {"maintenance replace-code", "",
         "--from CODE[:SUB] --to CODE[:SUB] [--from-date D] [--to-date D] [--unit U]",
         "伝票の科目コード（と補助コード）を置き換えます。", cmdMaintenance},
        {"maintenance move-unit", "", "--vouchers N-M --to-unit U [--from-unit U]",
         "伝票番号 N～M の伝票を別の会計へ移します（番号は保存された番号、部門別の連番では 会計×10000+1 から）。",
         cmdMaintenance},
        {"maintenance set-tax-class", "",
         "--account CODE --class K|none [--side debit|credit] [--from-date D] [--to-date D]",
         "科目の行の消費税区分を設定します。", cmdMaintenance},
        {"maintenance change-tax-class", "", "--from K --to K", "消費税区分 K の行を別の区分に替えます。",
         cmdMaintenance},
        {"maintenance delete", "", "--vouchers N-M",
         "伝票番号 N～M の伝票を削除します（番号は保存された番号、部門別の連番では 会計×10000+1 から）。",
         cmdMaintenance},
        {"maintenance renumber", "", "[--numbering 0|1]", "伝票番号を振り直します。", cmdMaintenance},
        {"maintenance load", "DIR", "--from-date D --to-date D",
         "別のデータパスのフォルダから期間の伝票を読み込みます。", cmdMaintenance},
        {"unit export", "DIR", "--unit U [--unit U]...",
         "部門のデータ（科目・伝票）をフォルダに出力します（部門別の連番のみ）。フォルダはなければ作ります。",
         cmdUnitData},
        {"unit import", "DIR", "--unit U",
         "フォルダから部門のデータを入力します（科目と番号範囲を確認してから）。", cmdUnitData},
        {"convert-standard", "", "--to r6 [--propose FILE | --mapping FILE] [--backup-to DIR]",
         "令和6年基準の科目（雛型3）へ移行します（--propose は対応表の案の出力。移行はバックアップの後、一つの"
         "トランザクションで伝票と残高を移します）。",
         cmdConvertStandard},
        {"convert-export", "DIR", "", "他の会計ソフトへの移行用 CSV を出力します（摘要は出力側だけ整形）。",
         cmdConvertExport},
        {"history", "", "", "伝票の訂正・削除の履歴を検索して出力します（オプションは帳票 history と同じ）。",
         cmdHistory},
        {"history verify", "", "",
         "伝票履歴の改ざんを確認します（壊れた記録、控えの件数と最終ハッシュに合わない末尾、控えのない履歴は"
         "終了コード 1）。",
         cmdHistory},
        {"new-year", "",
         "--to PATH [--boundary YYYY-MM-DD] [--backup-to DIR] [--progress] [--replace-unfinished]",
         "新年度更新処理を実行します（全部門の繰越、前年度伝票の削除、新しいデータパスへの切替。失敗時は何も"
         "変更しません。--replace-unfinished は中断した処理が残した作成途中のフォルダを削除してからやり直します）。",
         cmdNewYear},
        {"budget export", "FILE", "--unit N",
         "会計の予算を CSV で出力します（コード,当初予算,補正額１～４,前年度予算,次年度予算,注記。収支科目のコード"
         "は S+SNo）。",
         cmdBudget},
        {"budget import", "FILE", "--unit N", "会計の予算を CSV から入力し、合計を再計算します。", cmdBudget},
        {"budget recalc", "", "--unit N [--internal include|exclude]",
         "予算の合計を再計算します（会計 0 は合計の作成）。", cmdBudget},
        {"budget copy-to-funds", "", "--unit N [--year this|next] [--notes no|yes]",
         "正味財産の予算を収支の予算へ複写します。", cmdBudget},
        {"budget copy-to-next-year", "", "--unit N [--notes no|yes]", "当年度の予算を次年度の予算へ複写します。",
         cmdBudget},
        {"actuals", "export|import FILE", "--unit N",
         "会計の前年度実績を CSV で出力・入力します（コード,科目名,前年実績）。", cmdActuals},
        {"help", "", "", "この説明を表示します。", cmdHelp},
    };
    // Built once on first call; the CommandSpec pointers kept in Parser::nodes point into this
    // vector.
    return specs;
}

namespace {

// Words of a usage line; an option's value is the word after it unless that is another option.
std::vector<std::string> words(const std::string& text) {
    // Splits on whitespace only. Brackets and "|" stay attached to their words, except where the
    // usage line writes them apart, as with " | ".
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Net bracket count of a word: "[--from" gives 1, "D]]" gives -2 and "K|none]" gives -1.
int bracketBalance(const std::string& w) {
    int n = 0;
    for (char c : w)
        n += c == '[' ? 1 : c == ']' ? -1 : 0;
    return n;
}

// "D]..." → "D", with the brackets that close groups of the line counted off.
std::string valueWord(std::string w, int& depth, bool& repeats) {
    // First strips a trailing "..." (only from a word longer than three characters) and marks the
    // option repeatable. Then it pops one trailing ']' for each ']' the word does not open itself,
    // lowering depth for each. Example: "U]..." sets repeats, leaves "U]" with balance -1, pops
    // one ']' and returns "U" with depth one lower.
    if (w.size() > 3 && w.compare(w.size() - 3, 3, "...") == 0) {
        w.resize(w.size() - 3);
        repeats = true;
    }
    for (int closing = -bracketBalance(w); closing > 0 && !w.empty() && w.back() == ']'; --closing) {
        w.pop_back();
        --depth;
    }
    return w;
}

// Short descriptions of the options many commands share; a command's own text says the rest.
std::string optionHelp(const std::string& command, const OptionDecl& o) {
    // Keyed by name and value together, so "--to D" (a date) and "--to N" (a voucher number) get
    // different texts. Any option not in the map gets an empty note, which optionsHelp may fill
    // with only the required or repeatable remark.
    static const std::map<std::string, std::string> byNameAndValue = {
        {"--unit N", "会計の番号（0～19。0 は選択した会計の合計）"},
        {"--unit 0", "会計 0（合計）"},
        {"--unit U", "会計の番号（1～19）"},
        {"--from D", "期間の開始日（YYYY-MM-DD。既定は会計期首）"},
        {"--to D", "期間の終了日（YYYY-MM-DD。既定は期末）"},
        {"--from N", "最初の伝票番号（保存された番号。部門別の連番では 会計×10000+1 から）"},
        {"--to N", "最後の伝票番号"},
        {"--from-date D", "期間の開始日（YYYY-MM-DD）"},
        {"--to-date D", "期間の終了日（YYYY-MM-DD）"},
        {"--adjust 0|1|2", "修正仕訳（0 含める、1 除く、2 修正仕訳のみ）"},
        {"--adjust 0|1", "修正仕訳（0 含める、1 除く）"},
        {"--unsettled 0|1", "未決の伝票（0 含める、1 除く）"},
        {"--format pdf|xlsx|csv", "出力の形式"},
        {"--format csv|pdf|xlsx", "出力の形式"},
        {"-o FILE", "出力ファイル（既定は帳票名と会計の名前のファイルを今のフォルダに。CSV は標準出力）"},
        {"--vouchers N-M", "伝票番号の範囲（保存された番号。部門別の連番では 会計×10000+1 から）"},
        {"--voucher N", "伝票番号（保存された番号。部門別の連番では 会計×10000+1 から）"},
        {"--eliminate", "内部取引を消去します"},
        {"--data-path P", "データパス（プログラムディレクトリからの相対パスか絶対パス）"},
        {"--template 1|2|3", "雛型の科目（1 公益法人、2 一般法人、3 令和6年基準）"},
        {"--numbering 0|1", "伝票番号（0 全体の連番、1 部門別の連番）"},
        {"--standard h20|r6", "会計基準（h20 平成20年基準、r6 令和6年基準）"},
        {"--mode append|sync", "append 追加、sync 同じ伝票番号の伝票を置き換え"},
        {"--list", "帳票の一覧を表示します"},
    };
    (void)command;
    // The key is the name alone for a flag, or the name, a space and the value word, as in "--unit
    // N".
    if (auto it = byNameAndValue.find(o.name + (o.value.empty() ? "" : " " + o.value)); it != byNameAndValue.end())
        return it->second;
    return "";
}

std::string optionsHelp(const std::string& command, const std::vector<OptionDecl>& options) {
    std::string out;
    for (const auto& o : options) {
        std::string head = "  " + o.name + (o.value.empty() ? "" : " " + o.value);
        std::string note = optionHelp(command, o);
        // A note from the map gets the required or repeatable remark in parentheses; an empty note
        // gets it as plain text.
        if (o.required)
            note += note.empty() ? "必須" : "（必須）";
        if (o.repeats)
            note += note.empty() ? "繰り返し指定できます" : "（繰り返し可）";
        out += head;
        if (!note.empty()) {
            // Align by display width roughly: option words are ASCII.
            out += head.size() < 32 ? std::string(32 - head.size(), ' ') : "\n" + std::string(32, ' ');
            out += note;
        }
        out += "\n";
    }
    return out;
}

// Appended to the end of every command and report help, and to the help of action parents.
const char* kGlobalHelp = "共通のオプション（どこに置いても構いません）:\n"
                          "  --home DIR                    プログラムディレクトリ（既定は KOEKI_HOME、"
                          "~/.local/share/koeki の順）\n"
                          "  --password-file FILE          パスワード（FILE の1行目。環境変数 KOEKI_PASSWORD "
                          "でも渡せます）\n"
                          "  -h, --help                    このコマンドの使い方を表示します\n";

// Empty parts are skipped, so no doubled spaces appear.
std::string usageLine(const std::string& path, const std::string& positionals, const std::string& options) {
    std::string line = "koeki-cli " + path;
    if (!positionals.empty())
        line += " " + positionals;
    if (!options.empty())
        line += " " + options;
    return line;
}

std::string commandHelp(const CommandSpec& entry) {
    // history's options are not in its table entry. They come from the history report (its options
    // plus the common report options, with the report's flags as switches), and only the common
    // options are used if that report is not registered. The verify action is shown as a second
    // usage line.
    if (entry.path == "history") {
        const ReportCommand* r = findReportCommand("history");
        std::string options = (r ? r->options + " " : "") + kCommonReportOptions;
        return "使い方: " + usageLine("history", "", options) + "\n        koeki-cli history verify\n\n" +
               entry.description + "\n--from/--to は記録した日、条件はすべて満たすもの、--text は文字どおりに摘要を"
                                  "探します。\n\nオプション:\n" +
               optionsHelp("history", declaredOptions(options, r ? r->flags : std::vector<std::string>{})) + "\n" +
               kGlobalHelp;
    }
    std::string out = "使い方: " + usageLine(entry.path, entry.positionals, entry.options) + "\n\n" + entry.description +
                      "\n";
    auto options = declaredOptions(entry.options);
    if (!options.empty())
        out += "\nオプション:\n" + optionsHelp(entry.path, options);
    // report's help also lists every report, with names padded to column 30 and at least one space
    // after a long name.
    if (entry.path == "report") {
        out += "\n帳票:\n";
        for (const auto& r : reportCommands())
            out += "  " + r.name + std::string(r.name.size() < 30 ? 30 - r.name.size() : 1, ' ') + r.description +
                   "\n";
    }
    return out + "\n" + kGlobalHelp;
}

std::string reportHelp(const ReportCommand& r) {
    // The report's own options come first, then the common report options, which every report
    // accepts.
    std::string options = (r.options.empty() ? "" : r.options + " ") + kCommonReportOptions;
    return "使い方: " + usageLine("report " + r.name, "", options) + "\n\n" + r.description +
           "\n\nオプション:\n" + optionsHelp("report " + r.name, declaredOptions(options, r.flags)) + "\n" +
           kGlobalHelp;
}

// Every command's help in the general text, one entry each.
std::string commandList() {
    // The help entry is left out. history shows [条件] and the common report options because its own
    // options field is empty.
    std::string out;
    for (const auto& s : commandSpecs()) {
        if (s.path == "help")
            continue;
        if (s.path == "history") {
            out += "  koeki-cli history [条件] " + std::string(kCommonReportOptions) + "\n";
        } else {
            out += "  " + usageLine(s.path, s.positionals, s.options) + "\n";
        }
        out += "      " + s.description + "\n";
    }
    return out;
}

// Which table entry a parsed (sub)command stands for.
struct Node {
    // Set for table entries; stays null for a report subcommand and for a parent that only holds
    // actions.
    const CommandSpec* entry = nullptr;
    // Set only on a report's subcommand under "report".
    const ReportCommand* report = nullptr;
    // Parser options standing for positional words, read in order into ctx.args.positional.
    std::vector<CLI::Option*> rest; // its words that are not options
    // Options declared on this subcommand, read back by name after parsing.
    std::vector<CLI::Option*> options;
};

struct Parser {
    CLI::App app{"koeki-cli", "koeki-cli"};
    // Keyed by subcommand pointer. Action parents get an entry with both pointers null when the
    // constructor checks them.
    std::map<const CLI::App*, Node> nodes;
    CLI::Option* home = nullptr;
    CLI::Option* passwordFile = nullptr;
    CLI::Option* password = nullptr;
    CLI::Option* version = nullptr;
    CLI::Option* manual = nullptr;
    // A flag is stored in ctx.args once per occurrence, with an empty value.
    std::set<const CLI::Option*> flagOptions; // options without a value
    // Any option name that any command declares with a value; runCommandLine's pre-scan checks
    // these on every command line.
    std::set<std::string> valueNames;      // names some command gives a value

    Parser() {
        app.set_help_flag("-h,--help");
        // An unknown word throws ExtrasError, which runCommandLine turns into a specific message.
        app.allow_extras(false);
        // A repeated --home or --password-file keeps its last value.
        home = app.add_option("--home")->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        passwordFile = app.add_option("--password-file")->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        // Accepted only to be refused with the reason: every user of the machine can read it.
        password = app.add_option("--password")->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        version = app.add_flag("--version");
        manual = app.add_flag("--manual-page");

        // Maps each path to its subcommand, so a parent such as "maintenance" is made once for all
        // its actions, and a path listed twice ("chart") reuses its subcommand.
        std::map<std::string, CLI::App*> made;
        for (const auto& entry : commandSpecs()) {
            auto space = entry.path.find(' ');
            CLI::App* parent = &app;
            if (space != std::string::npos) {
                const std::string top = entry.path.substr(0, space);
                parent = made.count(top) ? made[top] : made[top] = subcommand(app, top);
            }
            const std::string name = space == std::string::npos ? entry.path : entry.path.substr(space + 1);
            CLI::App* sub = made.count(entry.path) ? made[entry.path] : made[entry.path] = subcommand(*parent, name);
            // Table options and positionals are declared without switches, so a value-less option
            // is recognised only by its brackets or by the word after it.
            declare(sub, entry.options, {}, entry.positionals);
            nodes[sub].entry = &entry;
            // history takes the history report's options as well; declare skips names it already
            // has.
            if (entry.path == "history")
                if (const ReportCommand* r = findReportCommand("history"))
                    declare(sub, r->options + " " + kCommonReportOptions, r->flags, "");
            // --new is hidden from the help (empty group) and accepted only so that runCommandLine
            // can refuse it with kMsgNewPasswordOption.
            if (entry.path == "password")
                nodes[sub].options.push_back(sub->add_option("--new")->group(""));
        }
        // A top-level command made only as the parent of its actions (maintenance, unit, budget).
        for (const auto& [path, sub] : made)
            if (!nodes.count(sub) || !nodes[sub].entry)
                sub->require_subcommand(1);
        // Every known report is a subcommand of report, so a word that names no report falls into
        // NAME and is refused as an unknown report later.
        CLI::App* report = made["report"];
        nodes[report].rest = {report->add_option("NAME")};
        for (const auto& r : reportCommands()) {
            CLI::App* sub = subcommand(*report, r.name);
            declare(sub, r.options + " " + kCommonReportOptions, r.flags, "");
            nodes[sub].report = &r;
        }
    }

    // Each subcommand passes options it does not know on to its parent (fallthrough) and refuses
    // extra words.
    CLI::App* subcommand(CLI::App& parent, const std::string& name) {
        CLI::App* sub = parent.add_subcommand(name);
        sub->fallthrough(); // global options anywhere on the line
        sub->allow_extras(false);
        return sub;
    }

    void declare(CLI::App* sub, const std::string& usage, const std::vector<std::string>& switches,
                 const std::string& positionals) {
        Node& node = nodes[sub];
        for (const auto& o : declaredOptions(usage, switches)) {
            // -o is also accepted as --output; runCommandLine maps both back to "-o".
            const std::string names = o.name == "-o" ? "-o,--output" : o.name;
            if (sub->get_option_no_throw(o.name))
                continue;
            // An option with a value takes one value per occurrence. TakeAll keeps every repeat,
            // and allow_extra_args(false) stops the next word from becoming a second value.
            CLI::Option* opt = o.value.empty() ? sub->add_flag(names)
                                               : sub->add_option(names)
                                                     ->type_name(o.value)
                                                     ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                                                     ->expected(1)
                                                     ->allow_extra_args(false);
            node.options.push_back(opt);
            if (o.value.empty())
                flagOptions.insert(opt);
            else
                valueNames.insert(o.name);
        }
        // One parser positional per word of the usage line ("export|import DIR": two).
        const auto positionalWords = words(positionals);
        // The words are named ARG1, ARG2 and so on; ArgumentMismatch handling uses the "ARG"
        // prefix to tell a positional from an option.
        for (std::size_t i = 0; i < positionalWords.size(); ++i)
            node.rest.push_back(sub->add_option("ARG" + std::to_string(i + 1)));
    }

    // The chosen command, its action and report, outermost first.
    std::vector<CLI::App*> chain() const {
        // Follows the first parsed subcommand at each level, so "maintenance delete" gives
        // [maintenance, delete] and no command gives an empty chain.
        std::vector<CLI::App*> out;
        const CLI::App* at = &app;
        for (;;) {
            auto subs = at->get_subcommands();
            if (subs.empty())
                return out;
            out.push_back(subs.front());
            at = subs.front();
        }
    }

    std::string path() const {
        std::string out;
        for (auto* sub : chain())
            out += (out.empty() ? "" : " ") + sub->get_name();
        return out;
    }

    // Some command takes `name`: which one, for the message.
    std::string commandTaking(const std::string& name) const {
        // Used only to tell "not usable with this command" apart from "unknown". When several
        // commands take the name, the first found in pointer order is used; the path is rebuilt by
        // walking parents up to the root app.
        for (const auto& [sub, node] : nodes)
            for (auto* opt : node.options)
                if (opt->check_name(name)) {
                    std::string out;
                    for (const CLI::App* a = sub; a && a != &app; a = a->get_parent())
                        out = a->get_name() + (out.empty() ? "" : " " + out);
                    return out;
                }
        return "";
    }

    std::string helpOf(const std::vector<CLI::App*>& chosen) const {
        // The most specific help wins: a report first, then a table entry (help itself shows the
        // general text), then a parent's list of its actions.
        if (chosen.empty())
            return generalHelp();
        auto it = nodes.find(chosen.back());
        if (it != nodes.end() && it->second.report)
            return reportHelp(*it->second.report);
        if (it != nodes.end() && it->second.entry)
            return it->second.entry->path == "help" ? generalHelp() : commandHelp(*it->second.entry);
        // The parent of actions: each action's help in turn.
        std::string out;
        // For a parent, the actions are the entries whose path starts with its name and a space,
        // in table order.
        for (const auto& entry : commandSpecs())
            if (entry.path.rfind(chosen.back()->get_name() + " ", 0) == 0)
                out += "使い方: " + usageLine(entry.path, entry.positionals, entry.options) + "\n        " +
                       entry.description + "\n";
        return out + "\n各操作のオプションは koeki-cli " + chosen.back()->get_name() +
               " 操作 --help で表示します。\n\n" + kGlobalHelp;
    }
};

// The words of an option's name that a message can show ("--unit: 1 required N missing" → "--unit").
std::string optionInMessage(const std::string& what) {
    // Trailing ':', ',' and '.' are stripped, and the first word that starts with '-' and is
    // longer than one character is returned; a message without one gives "".
    auto words_ = words(what);
    for (auto w : words_) {
        while (!w.empty() && (w.back() == ':' || w.back() == ',' || w.back() == '.'))
            w.pop_back();
        if (w.size() > 1 && w[0] == '-')
            return w;
    }
    return "";
}

} // namespace

// depth counts open brackets, and an option is required only when it appears at depth 0. A word
// that is not an option still moves depth by its own bracket balance. Example: in "--unit N
// [--from D]", --unit is required with value N; "[--from" raises depth to 1 and "D]" becomes its
// value, bringing depth back to 0. Only the first declaration of a name is kept.
std::vector<OptionDecl> declaredOptions(const std::string& usage, const std::vector<std::string>& switches) {
    std::vector<OptionDecl> out;
    auto w = words(usage);
    int depth = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        std::string word = w[i];
        std::size_t opening = 0;
        while (opening < word.size() && word[opening] == '[')
            ++opening;
        depth += static_cast<int>(opening);
        word.erase(0, opening);
        if (word.size() < 2 || word[0] != '-') {
            depth += bracketBalance(word);
            continue;
        }
        OptionDecl o;
        o.required = depth == 0;
        bool repeats = false;
        std::string name = valueWord(word, depth, repeats);
        // closed is true when valueWord stripped a bracket or a "...". Such an option ends its
        // group on its own word, so it takes no value: "[--eliminate]" becomes a flag.
        const bool closed = name.size() != word.size() - (repeats ? 3 : 0) || repeats;
        o.name = name;
        o.repeats = repeats;
        const bool isSwitch = std::find(switches.begin(), switches.end(), name) != switches.end();
        // The next word is the value unless the option is a listed switch, or the next word starts
        // another option or group, or is a lone "|". For example, in "[--new-file FILE |
        // --clear]", FILE is a value and "|" is skipped as a plain word.
        if (!closed && !isSwitch && i + 1 < w.size() && w[i + 1][0] != '-' && w[i + 1][0] != '[' && w[i + 1] != "|") {
            o.value = valueWord(w[++i], depth, o.repeats);
        }
        if (std::none_of(out.begin(), out.end(), [&](const OptionDecl& d) { return d.name == o.name; }))
            out.push_back(o);
    }
    return out;
}

std::string generalHelp() {
    // The leading usage line shows the two global options that may come before the command.
    std::string out = "使い方: koeki-cli [--home DIR] [--password-file FILE] COMMAND [OPTIONS]\n\n" + commandList();
    out += "\n  koeki-cli COMMAND --help、koeki-cli report NAME --help で、それぞれのオプションを表示します。\n"
           "  koeki-cli report --list で帳票の一覧を表示します。\n\n"
           "  パスワードは環境変数 KOEKI_PASSWORD か --password-file FILE（1行目）で渡します。どちらもなく、\n"
           "  パスワードが設定されていれば、端末から入力を求めます（画面には表示しません）。\n"
           "  プログラムディレクトリは --home、KOEKI_HOME、~/.local/share/koeki の順に決まります。\n"
           "  伝票番号は保存された番号です。部門別の連番では 会計×10000+1 から始まります（会計 1 は 10001～）。\n"
           "  終了コード: 0 成功、1 処理を断った（理由を表示）、2 コマンド行の誤り、3 予期しないエラー。\n";
    return out;
}

namespace {

// Escapes text for a manual page. A '.' or '\'' at the start of a line gets "\&" before it so roff
// does not read a request. A backslash becomes "\e", and '-' becomes "\-", so "--unit" prints as
// "\-\-unit".
std::string roffText(const std::string& text) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && (c == '.' || c == '\''))
            out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        lineStart = c == '\n';
    }
    return out;
}

} // namespace

std::string manualPage() {
    // The general help goes into DESCRIPTION, followed by one .SS per command (help left out) and
    // one per report, each in no-fill mode so the help's own line breaks and alignment are kept.
    std::string out = ".TH KOEKI-CLI 1 \"\" \"Koeki\" \"User Commands\"\n"
                      ".SH NAME\nkoeki-cli \\- 公益法人会計 Koeki のコマンド行\n"
                      ".SH SYNOPSIS\n.B koeki-cli\n[\\-\\-home DIR] [\\-\\-password\\-file FILE] COMMAND [OPTIONS]\n"
                      ".SH DESCRIPTION\n.nf\n" +
                      roffText(generalHelp()) + ".fi\n.SH COMMANDS\n";
    for (const auto& entry : commandSpecs()) {
        if (entry.path == "help")
            continue;
        out += ".SS " + roffText(entry.path) + "\n.nf\n" + roffText(commandHelp(entry)) + ".fi\n";
    }
    out += ".SH REPORTS\n";
    for (const auto& r : reportCommands())
        out += ".SS report " + roffText(r.name) + "\n.nf\n" + roffText(reportHelp(r)) + ".fi\n";
    out += ".SH ENVIRONMENT\n.TP\nKOEKI_HOME\nプログラムディレクトリ\n.TP\nKOEKI_PASSWORD\nログインのパスワード\n"
           ".TP\nKOEKI_NEW_PASSWORD\npassword コマンドの新しいパスワード\n"
           ".SH FILES\n.TP\n~/.local/share/koeki\n既定のプログラムディレクトリ\n"
           ".SH \"SEE ALSO\"\n.BR koeki (1)\n";
    return out;
}

int cmdHelp(Context&) {
    std::cout << generalHelp();
    return 0;
}

int runCommandLine(int argc, char** argv) {
    Parser p;
    // The parser would take the next word as the value even when it is another option
    // ("--unit --from 2016-04-01"): such a value is missing, not "--from".
    std::set<std::string> takesValue = p.valueNames;
    // The global options that take a value are added to the names collected from the table.
    takesValue.insert({"-o", "--home", "--password-file", "--password"});
    // The scan stops at "--". After an option that takes a value, the value word is skipped so it
    // is never itself read as an option name.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--")
            break;
        if (!takesValue.count(word))
            continue;
        const std::string next = i + 1 < argc ? argv[i + 1] : "";
        // A next word counts as an option when it starts with "--" or with '-' and a letter. So
        // "-" (standard input, as in --set -) and "-5" are accepted as values, while "--unit
        // --from" or a trailing "--unit" exits with 2.
        if (i + 1 >= argc || (next.size() > 1 && next[0] == '-' && (next[1] == '-' || std::isalpha(static_cast<unsigned char>(next[1]))))) {
            std::cerr << "オプション " << word << " に値がありません。\n";
            return 2;
        }
        ++i;
    }
    try {
        p.app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << p.helpOf(p.chain());
        return 0;
    } catch (const CLI::ExtrasError&) {
        // Only the first leftover word is reported.
        auto rest = p.app.remaining(true);
        const std::string word = rest.empty() ? "" : rest.front();
        const std::string here = p.path();
        // With no command chosen, a bare word is taken as an unknown command and the general help
        // follows.
        if (here.empty() && !word.empty() && word[0] != '-') {
            std::cerr << "不明なコマンドです: " << word << "\n\n" << generalHelp();
            return 2;
        }
        // When words remain after a name NAME has already taken, the message is about the unknown
        // report, not the extra word.
        if (here == "report") {
            auto& rest = p.nodes[p.chain().front()].rest;
            auto* name = rest.empty() ? nullptr : rest.front();
            if (name && name->count() > 0) {
                std::cerr << "不明な帳票です: " << name->results().front()
                          << "（koeki-cli report --list で帳票の一覧を表示します）\n";
                return 2;
            }
        }
        const std::string see = "（" + std::string(here.empty() ? "koeki-cli --help" : "koeki-cli " + here + " --help") +
                                " で使い方を表示します）";
        if (word.size() > 1 && word[0] == '-') {
            // "--unit=3" is reported as "--unit". An option some other command takes is reported
            // as not usable here; when no command is chosen, it is reported as unknown.
            const std::string name = word.substr(0, word.find('='));
            const std::string other = p.commandTaking(name);
            if (!other.empty() && !here.empty())
                std::cerr << "オプション " << name << " は " << here << " では使えません。" << see << "\n";
            else
                std::cerr << "不明なオプションです: " << name << see << "\n";
        } else {
            std::cerr << "余分な引数です: " << word << see << "\n";
        }
        return 2;
    } catch (const CLI::RequiredError&) {
        // Only actions are required by the parser: "maintenance" alone.
        std::cerr << p.helpOf(p.chain());
        return 2;
    } catch (const CLI::ArgumentMismatch& e) {
        // An ARGn or NAME positional given a second word means too many arguments; any other
        // option named in the message is missing its value.
        const std::string name = optionInMessage(e.what());
        if (name.empty() || name.rfind("ARG", 0) == 0 || name == "NAME")
            std::cerr << "引数が多すぎます。（koeki-cli " << p.path() << " --help で使い方を表示します）\n";
        else
            std::cerr << "オプション " << name << " に値がありません。\n";
        return 2;
    } catch (const CLI::ParseError& e) {
        std::cerr << "コマンド行を読めません: " << e.what() << "\n";
        return 2;
    }

    // These checks run after a successful parse and before any command. --password always refuses
    // with exit 1, even when --version or a command is also given.
    if (p.password->count() > 0) {
        std::cerr << kMsgPasswordOption << "\n";
        return 1;
    }
    if (p.version->count() > 0) {
        std::cout << "koeki-cli 0.1\n";
        return 0;
    }
    if (p.manual->count() > 0) {
        std::cout << manualPage();
        return 0;
    }
    auto chosen = p.chain();
    // A line of global options only, with no command, prints the general help to stderr and exits
    // with 2.
    if (chosen.empty()) {
        std::cerr << generalHelp();
        return 2;
    }

    Context ctx;
    if (p.home->count() > 0)
        ctx.args.home = p.home->as<std::string>();
    if (p.passwordFile->count() > 0)
        ctx.args.passwordFile = p.passwordFile->as<std::string>();
    // The command is the first word. Action names follow into positional, then each node's
    // positional values, so "maintenance load DIR" gives positional {"load", DIR}.
    ctx.args.command = chosen.front()->get_name();
    const Node* last = nullptr;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        if (i > 0)
            ctx.args.positional.push_back(chosen[i]->get_name());
        auto it = p.nodes.find(chosen[i]);
        if (it == p.nodes.end())
            continue;
        // last ends on the deepest chosen subcommand, which decides the run function below.
        last = &it->second;
        for (auto* opt : it->second.options) {
            if (opt->count() == 0)
                continue;
            // Each option is stored under one name: -o and --output both as "-o", anything else as
            // "--" plus its first long name.
            std::string name = opt->get_name(false, true);
            if (name.rfind("-o", 0) == 0)
                name = "-o";
            else
                name = opt->get_lnames().empty() ? name : "--" + opt->get_lnames().front();
            if (name == "--new")
                throw Refusal(kMsgNewPasswordOption);
            // A flag given twice is stored twice, so a count of it is kept. A value option stores
            // one entry per value given.
            if (p.flagOptions.count(opt)) {
                for (std::size_t n = 0; n < opt->count(); ++n)
                    ctx.args.options.emplace(name, "");
            } else {
                for (const auto& v : opt->results())
                    ctx.args.options.emplace(name, v);
            }
        }
        for (auto* word : it->second.rest)
            for (const auto& v : word->results())
                ctx.args.positional.push_back(v);
    }
    // A word that named no report was captured by NAME, so "report X" without --list ends here
    // with exit 2.
    if (ctx.args.command == "report" && chosen.size() == 1 && !ctx.args.positional.empty() &&
        !ctx.args.flag("--list")) {
        std::cerr << "不明な帳票です: " << ctx.args.positional.front()
                  << "（koeki-cli report --list で帳票の一覧を表示します）\n";
        return 2;
    }
    // "report" alone, without --list, shows the report help and exits with 2.
    if (ctx.args.command == "report" && chosen.size() == 1 && !ctx.args.flag("--list")) {
        std::cerr << p.helpOf(chosen);
        return 2;
    }
    // The run comes from the deepest node: its table entry, or runReport for a report. A node with
    // neither has no run and gets its help with exit 2.
    int (*run)(Context&) = last && last->entry ? last->entry->run : last && last->report ? runReport : nullptr;
    if (!run) {
        std::cerr << p.helpOf(chosen);
        return 2;
    }
    return run(ctx);
}

} // namespace koeki::cli
