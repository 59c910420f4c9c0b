// notes [--show KEY | --set KEY --file FILE|- | --not-applicable KEY | --forget KEY]: the notes to the
// financial statements with their state, and the texts of the written ones.
#include "cli.h"

#include "statements/notes.h"
#include "util/errors.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace koeki::cli {

int cmdNotes(Context& ctx) {
    auto show = ctx.args.option("--show");
    auto set = ctx.args.option("--set");
    auto notApplicable = ctx.args.option("--not-applicable");
    auto forget = ctx.args.option("--forget");
    const bool writes = set || notApplicable || forget;
    openAndLogin(ctx, writes);
    openDataPath(ctx);
    const auto standard = masters::accountingStandard(ctx.store);
    auto note = [&](const std::string& key) {
        const auto* n = statements::findNote(standard, key);
        if (!n)
            throw Refusal("注記「" + key + "」はありません。koeki-cli notes で注記の一覧を表示できます。");
        return n;
    };
    if (set) {
        auto file = ctx.args.option("--file");
        if (!file)
            throw Refusal("--file で本文のファイル（- は標準入力）を指定してください。");
        std::ostringstream text;
        if (*file == "-") {
            text << std::cin.rdbuf();
        } else {
            std::ifstream in(*file, std::ios::binary);
            if (!in)
                throw Refusal("ファイルを開けません: " + *file);
            text << in.rdbuf();
        }
        statements::writeNote(ctx.store, standard, note(*set)->key, text.str());
        std::cout << "注記 " << note(*set)->number << "「" << note(*set)->title << "」を保存しました。\n";
        return 0;
    }
    if (notApplicable) {
        statements::markNoteNotApplicable(ctx.store, standard, note(*notApplicable)->key);
        std::cout << "注記 " << note(*notApplicable)->number << "「" << note(*notApplicable)->title
                  << "」を該当なしにしました。\n";
        return 0;
    }
    if (forget) {
        statements::clearNote(ctx.store, standard, note(*forget)->key);
        std::cout << "注記 " << note(*forget)->number << "「" << note(*forget)->title << "」を未記入に戻しました。\n";
        return 0;
    }
    if (show) {
        const auto* n = note(*show);
        auto s = statements::storedNote(ctx.store, standard, *n);
        if (s.state == statements::NoteState::Written)
            std::cout << s.text << "\n";
        else if (s.state == statements::NoteState::Missing && n->kind == statements::NoteKind::Text)
            std::cout << n->wording << "\n"; // the standard wording the note starts from
        else
            std::cout << statements::noteStateName(s.state) << "\n";
        return 0;
    }
    for (const auto& s : statements::noteStatuses(ctx.store))
        std::cout << s.note->number << "\t" << s.note->key << "\t" << statements::noteStateName(s.state) << "\t"
                  << s.note->title << "\n";
    return 0;
}

} // namespace koeki::cli
