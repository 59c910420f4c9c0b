/*
 * Builds the printed notes to the financial statements by walking the note catalogue of the
 * current accounting standard. Text notes become wrapped rows in a pending text buffer, and figure
 * notes become tables of their own. A figure note, or the end of the walk, first flushes the
 * buffer as a text part, so pages keep catalogue order. Figure totals are checked against balances
 * in the work table kamoku or against the activity statement, which is built once on demand. Each
 * disagreement, unwritten note or missing activity figure adds a message to problems rather than
 * stopping the build.
 */
#include "statements/notes.h"

#include "compute/breakdown.h"
#include "statements/asset_liability_note.h"
#include "statements/restricted_assets.h"
#include "util/cp932.h"
#include "util/money.h"
#include "util/text.h"

#include <map>

namespace koeki::statements {

using masters::Standard;
using store::Db;
using store::Store;

namespace {

// Measured in CP932 bytes, where each full-width space of an indent takes two; wrap subtracts the
// prefix width from it.
constexpr int kLineBytes = 90; // the text notes' line on A4 portrait at the body font

// Keeps both the formatted text and the raw value, so lastValue and firstValue can read numbers
// back from built reports for the mismatch checks.
reports::Cell amount(std::int64_t v) {
    reports::Cell c;
    c.text = util::formatAmount(util::Money(v), util::NegativeStyle::Triangle);
    c.value = v;
    return c;
}

// Same formatting as amount but text only, for the problem messages.
std::string yen(std::int64_t v) {
    return util::formatAmount(util::Money(v), util::NegativeStyle::Triangle);
}

// A paragraph cut into printed lines of at most `bytes` (CP932), each starting with `indent`.
std::vector<std::string> wrap(const std::string& text, const std::string& indent, int bytes) {
    // Each '\n'-separated paragraph is wrapped on its own. Because the loop runs while start <=
    // size, an empty text or a trailing newline still yields one line holding only the indent:
    // "ab\n" gives "ab" and then an indent-only line.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string rest = text.substr(start, end - start);
        // A continued line keeps the indentation its paragraph was typed with.
        std::string lead;
        while (rest.compare(lead.size(), 3, "　") == 0)
            lead += "　";
        bool first = true;
        do {
            const std::string prefix = first ? indent : indent + lead;
            std::string piece = util::cutToCp932Width(rest, bytes - util::cp932Width(prefix));
            // When the remaining width cannot hold even the first character, one byte is taken so
            // the loop always advances.
            if (piece.empty() && !rest.empty())
                piece = rest.substr(0, 1);
            lines.push_back(prefix + piece);
            rest = rest.substr(piece.size());
            first = false;
        } while (!rest.empty());
        start = end + 1;
    }
    return lines;
}

// A number containing a dot marks a sub-note: the part after the dot is indented with one
// full-width space. A number without a dot, such as "1", gives "1. title".
std::string label(const NoteDef& n) {
    // "1. 継続事業の前提に関する注記", sub-notes "(4) 担保に供している資産" under their heading.
    auto dot = n.number.find('.');
    if (dot != std::string::npos)
        return "　" + n.number.substr(dot + 1) + " " + n.title;
    return n.number + ". " + n.title;
}

// Matches the name cell exactly, leading full-width spaces included, and takes the first matching
// row. Yields an empty result when no row matches or the last cell carries no value; callers fall
// back to 0.
std::optional<std::int64_t> lastValue(const reports::Report& r, const std::string& name) {
    for (const auto& row : r.rows)
        if (!row.cells.empty() && row.cells[0].text == name && row.cells.size() > 1)
            return row.cells.back().value;
    return std::nullopt;
}

// Like lastValue, but reads the first column after the name.
std::optional<std::int64_t> firstValue(const reports::Report& r, const std::string& name) {
    for (const auto& row : r.rows)
        if (!row.cells.empty() && row.cells[0].text == name && row.cells.size() > 1)
            return row.cells[1].value;
    return std::nullopt;
}

// The condition is pasted into the SQL text, so only the constant conditions written in this file
// are passed. A NULL sum, as when no row matches, counts as 0.
std::int64_t roleBalance(Store& store, const std::string& where) {
    auto r = store.queryOne("SELECT sum(\"残高合計\") FROM " + Store::qualified(Db::WWW, "kamoku") + " WHERE " + where);
    return r && !store::isNull(r->at(0)) ? store::asInt(r->at(0)) : 0;
}

// Single-use: build moves notes_ out, so a second build call would start from an emptied result.
class Builder {
public:
    Builder(Store& store, const core::Session& session, const ActivityFigures* activity)
        : store_(store), session_(session), activity_(activity),
          standard_(masters::accountingStandard(store)), r6_(standard_ == Standard::R6) {}

    Notes build() {
        for (const auto& n : noteCatalogue(standard_)) {
            if (n.kind == NoteKind::Figure)
                figure(n);
            else
                text(n);
        }
        // Emits the text notes that follow the last figure note.
        flushText();
        notes_.document.jobTitle = "財務諸表に対する注記";
        return std::move(notes_);
    }

private:
    // Bold rows are also marked as heading rows.
    void textRow(const std::string& t, bool bold, const std::string& code = {}) {
        reports::Row row;
        row.code = code;
        row.cells = {reports::Cell{t, {}, {}, 0}};
        row.bold = bold;
        row.heading = bold;
        text_.push_back(std::move(row));
    }

    // A Heading entry prints only its label. Every other note prints its label, a body chosen by
    // its stored state, and a blank separator row. Any state other than Written or NotApplicable
    // prints the placeholder and records a problem.
    void text(const NoteDef& n) {
        if (n.kind == NoteKind::Heading) {
            textRow(label(n), true, n.number);
            return;
        }
        const StoredNote s = storedNote(store_, standard_, n);
        textRow(label(n), true, n.number);
        // Sub-notes, whose numbers contain a dot, get three full-width spaces of indent; top-level
        // notes get two.
        const std::string indent = n.number.find('.') != std::string::npos ? "　　　" : "　　";
        std::string body;
        switch (s.state) {
        case NoteState::Written: body = s.text; break;
        case NoteState::NotApplicable: body = "該当事項なし。"; break;
        default:
            body = "（未記入）";
            notes_.problems.push_back("注記 " + n.number + "「" + n.title + "」が未記入です。");
        }
        for (auto& line : wrap(body, indent, kLineBytes))
            textRow(line, false);
        reports::Row gap;
        gap.blank = true;
        text_.push_back(gap);
    }

    // Only the part added while the document has no part at all gets the plain title and a
    // contents entry. Later text parts are titled "（続き）" and get an empty entry.
    void flushText() {
        if (text_.empty())
            return;
        reports::Report r;
        const bool first = notes_.document.parts.empty();
        r.jobTitle = "財務諸表に対する注記";
        r.heading = statementHeading(store_, session_, first ? "財務諸表に対する注記" : "財務諸表に対する注記（続き）");
        // Cleared because a text page shows no amount unit.
        r.heading.amountUnit.clear();
        r.columns = {reports::Column{"注　　　記", 100, reports::Align::Left, false}};
        r.nameFont = 9;
        r.rowHeight = 15;
        r.rows = std::move(text_);
        text_.clear();
        notes_.document.parts.push_back(std::move(r));
        notes_.document.contentsEntries.push_back(first ? "財務諸表に対する注記" : "");
    }

    // Sub-note labels, which start with a full-width space, are retitled as number plus title so a
    // table's own page still shows its full number.
    void part(const NoteDef& n, reports::Report r) {
        flushText();
        r.heading.title = label(n);
        if (r.heading.title.rfind("　", 0) == 0)
            r.heading.title = n.number + " " + n.title;
        r.jobTitle = "注記（" + n.title + "）";
        notes_.document.parts.push_back(std::move(r));
        notes_.document.contentsEntries.push_back("");
    }

    // Only records a message; the report is printed as built either way.
    void mismatch(const NoteDef& n, std::int64_t note, std::int64_t statement, const std::string& what) {
        if (note != statement)
            notes_.problems.push_back("注記 " + n.number + "「" + n.title + "」の " + yen(note) + " が" + what + "の " +
                                      yen(statement) + " と一致しません。");
    }

    void figure(const NoteDef& n) {
        // These three figures read the activity figures. Without them, the note is skipped and
        // only a problem is recorded; the other figures never touch activity_.
        const bool needsActivity = n.figure == NoteFigure::SourceBreakdown || n.figure == NoteFigure::ActivityBreakdown ||
                                   n.figure == NoteFigure::ExpensesByNature;
        if (needsActivity && !activity_) {
            notes_.problems.push_back("注記 " + n.number + "「" + n.title + "」の数値を計算できませんでした。");
            return;
        }
        switch (n.figure) {
        case NoteFigure::RestrictedChanges:
        case NoteFigure::RestrictedSources: restricted(n); break;
        case NoteFigure::UnitBalanceSheet: unitBalanceSheet(n); break;
        case NoteFigure::AssetsLiabilities: {
            auto note = assetLiabilityNote(store_, session_);
            mismatch(n, note.netAssets, roleBalance(store_, "FlgB=1 AND FlgG=140"), "貸借対照表の純資産合計");
            part(n, assetLiabilityNoteReport(store_, session_, note));
            break;
        }
        case NoteFigure::SourceBreakdown: {
            auto r = netAssetSourcesReport(store_, session_, *activity_);
            mismatch(n, lastValue(r, "　　純資産期末残高").value_or(0), activity_->balanceSheetNetAssets,
                     "貸借対照表の純資産合計");
            part(n, std::move(r));
            break;
        }
        case NoteFigure::ActivityBreakdown: {
            auto r = activityBreakdownReport(store_, session_, *activity_);
            mismatch(n, lastValue(r, "　　当期純資産増減額").value_or(0),
                     firstValue(face(), "　　当期純資産増減額").value_or(0), "活動計算書の当期純資産増減額");
            part(n, std::move(r));
            break;
        }
        case NoteFigure::ExpensesByNature: {
            auto r = expensesByNatureReport(store_, session_, *activity_);
            mismatch(n, lastValue(r, "経常費用計").value_or(0), firstValue(face(), "　　経常費用計").value_or(0),
                     "活動計算書の経常費用計");
            part(n, std::move(r));
            break;
        }
        case NoteFigure::DesignatedTransfers: transfers(n); break;
        case NoteFigure::None: break;
        }
    }

    // Built once and cached for both activity checks. It is reached only after figure has
    // confirmed activity_ is non-null.
    const reports::Report& face() {
        if (!face_)
            face_ = activityStatementReport(store_, session_, *activity_);
        return *face_;
    }

    // The name column is 30 wide, and each caption adds an amount column 16 wide.
    reports::Report table(const std::string& title, const std::vector<std::string>& captions, bool landscape) {
        reports::Report r;
        r.heading = statementHeading(store_, session_, title);
        r.orientation = landscape ? reports::Orientation::Landscape : reports::Orientation::Portrait;
        r.columns = {reports::Column{"科　　　目", 30, reports::Align::Left, false}};
        for (const auto& c : captions)
            r.columns.push_back(reports::Column{c, 16, reports::Align::Right, true});
        return r;
    }

    // Columns by case: RestrictedChanges under the old standard has four columns, in portrait.
    // Under R6 it has four plus two funding columns, six in all, so it goes landscape (more than
    // four). RestrictedSources has the closing balance plus the two funding columns. The values
    // lambda must push amounts in the same order as the captions.
    void restricted(const NoteDef& n) {
        const auto groups = restrictedAssets(store_);
        const bool changes = n.figure == NoteFigure::RestrictedChanges;
        const std::string d = r6_ ? "指定純資産" : "指定正味財産", g = r6_ ? "一般純資産" : "一般正味財産";
        std::vector<std::string> captions;
        if (changes)
            captions = {"前期末残高", "当期増加額", "当期減少額", "当期末残高"};
        if (!changes || r6_) // the new standard's note shows the funding beside the changes
            captions.insert(captions.end(), {changes ? "" : "当期末残高", "（うち" + d + "\nからの充当額）",
                                             "（うち" + g + "\nからの充当額）"});
        // Drops the empty placeholder inserted for the changes case, whose closing-balance column
        // already exists.
        std::erase(captions, std::string());
        auto r = table(n.title, captions, captions.size() > 4);
        auto values = [&](const RestrictedLine& l) {
            std::vector<std::int64_t> v;
            if (changes)
                v = {l.opening, l.increase, l.decrease, l.closing};
            else
                v = {l.closing};
            if (!changes || r6_) {
                v.push_back(l.designated);
                v.push_back(l.general);
            }
            return v;
        };
        auto add = [&](std::string code, const std::string& name, const RestrictedLine& l, bool bold) {
            reports::Row row;
            row.code = std::move(code);
            row.cells = {reports::Cell{name, {}, {}, 0}};
            for (auto v : values(l))
                row.cells.push_back(amount(v));
            row.bold = bold;
            row.ruleAbove = bold;
            row.keepWithPrevious = bold;
            r.rows.push_back(std::move(row));
        };
        RestrictedLine total;
        // Each group's closing subtotal is checked against its balance-sheet total, and the
        // subtotals accumulate into the grand total.
        for (const auto& grp : groups) {
            reports::Row head;
            head.cells = {reports::Cell{grp.heading, {}, {}, 0}};
            head.bold = head.heading = true;
            r.rows.push_back(std::move(head));
            for (const auto& l : grp.lines)
                add(l.code, "　" + plainAccountName(l.name), l, false);
            add("", "　小　　計", grp.sum, true);
            total.add(grp.sum);
            mismatch(n, grp.sum.closing, grp.balanceSheetTotal, "貸借対照表の「" + grp.heading + "」合計");
        }
        add("", "合　　計", total, true);
        if (!changes || r6_) {
            mismatch(n, total.designated, roleBalance(store_, "FlgB=1 AND FlgG IN (921,922)"),
                     "貸借対照表の" + d + "の充当額");
            mismatch(n, total.general, roleBalance(store_, "FlgB=1 AND FlgG IN (923,924)"), "貸借対照表の" + g + "の充当額");
        }
        part(n, std::move(r));
    }

    void unitBalanceSheet(const NoteDef& n) {
        // With a single unit selected, this adds plain text rows to the pending text buffer
        // instead of a table part.
        if (session_.currentUnit != 0) {
            // One unit's statements have no units to show apart.
            textRow(label(n), true, n.number);
            textRow("　　　この会計の財務諸表であり、会計区分は一つである。", false);
            return;
        }
        compute::BreakdownOptions o;
        o.zeroRows = false;
        auto r = compute::breakdownReport(store_, session_, compute::BreakdownView::BalanceSheet, o);
        r.heading.title = n.title;
        // The asset total used for the check is the first code, in code order, among the kamoku
        // rows that match these flags.
        auto assets = store_.queryOne("SELECT code, \"残高合計\" FROM " + Store::qualified(Db::WWW, "kamoku") +
                                      " WHERE FlgB=1 AND FlgC=0 AND FlgA=4 ORDER BY code LIMIT 1");
        if (assets)
            for (const auto& row : r.rows)
                if (row.code == assets->getText("code") && !row.cells.empty())
                    mismatch(n, row.cells.back().value.value_or(0),
                             assets->isNull("残高合計") ? 0 : assets->getInt("残高合計"), "貸借対照表の資産合計");
        part(n, std::move(r));
    }

    // The expected figure adds each matching account's balance, negated where FlgC is 1. The
    // printed rows are the account's sub-accounts, each shown as debit minus credit; sub-accounts
    // netting to zero are left out.
    void transfers(const NoteDef& n) {
        auto r = table(n.title, {"金　　額"}, false);
        std::int64_t total = 0, expected = 0;
        for (const auto& a : store_.query("SELECT code, FlgC, \"残高合計\" FROM " + Store::qualified(Db::WWW, "kamoku") +
                                          " WHERE FlgB=2 AND FlgA=0 AND FlgG=920 ORDER BY code")) {
            const std::int64_t balance = a.isNull("残高合計") ? 0 : a.getInt("残高合計");
            expected += !a.isNull("FlgC") && a.getInt("FlgC") == 1 ? -balance : balance;
            for (const auto& s : store_.query("SELECT hojo_CD, \"補助科目名\", \"借方\", \"貸方\" FROM " +
                                                  Store::qualified(Db::WWW, "hojokamoku") +
                                                  " WHERE kamoku_CD=? ORDER BY hojo_CD",
                                              {a.getText("code")})) {
                const std::int64_t v = (s.isNull("借方") ? 0 : s.getInt("借方")) - (s.isNull("貸方") ? 0 : s.getInt("貸方"));
                if (v == 0)
                    continue;
                reports::Row row;
                row.code = a.getText("code");
                row.cells = {reports::Cell{"　" + util::trimBlanks(s.getText("補助科目名")), {}, {}, 0}, amount(v)};
                r.rows.push_back(std::move(row));
                total += v;
            }
        }
        reports::Row sum;
        sum.cells = {reports::Cell{"合　　計", {}, {}, 0}, amount(total)};
        sum.bold = sum.ruleAbove = sum.keepWithPrevious = true;
        r.rows.push_back(std::move(sum));
        mismatch(n, total, expected, std::string(r6_ ? "活動計算書" : "正味財産増減計算書") + "の一般への振替額");
        part(n, std::move(r));
    }

    Store& store_;
    const core::Session& session_;
    const ActivityFigures* activity_;
    Standard standard_;
    // Chooses the R6 wording (純資産, 活動計算書) over the older 正味財産 wording and adds the R6 funding
    // columns.
    bool r6_;
    Notes notes_;
    // Text rows waiting for the next flushText.
    std::vector<reports::Row> text_;
    std::optional<reports::Report> face_;
};

} // namespace

// Lists every non-heading note in catalogue order, with its stored state and text.
std::vector<NoteStatus> noteStatuses(Store& store) {
    const Standard standard = masters::accountingStandard(store);
    std::vector<NoteStatus> out;
    for (const auto& n : noteCatalogue(standard)) {
        if (n.kind == NoteKind::Heading)
            continue;
        auto s = storedNote(store, standard, n);
        out.push_back({&n, s.state, s.text});
    }
    return out;
}

// activity may be null; the notes that need it then appear only as problems.
Notes buildNotes(Store& store, const core::Session& session, const ActivityFigures* activity) {
    return Builder(store, session, activity).build();
}

} // namespace koeki::statements
