#include "statements/notes_catalogue.h"

#include "store/table_def.h"
#include "util/errors.h"
#include "util/text.h"

namespace koeki::statements {

using masters::Standard;
using store::Db;
using store::Store;

namespace {

const char* const kGoingConcern = "継続事業の前提に重要な疑義を抱かせる事象又は状況はない。";
const char* const kPoliciesH20 =
    "(1) 有価証券の評価基準及び評価方法\n"
    "　満期保有目的の債券は、償却原価法（定額法）によっている。\n"
    "(2) 固定資産の減価償却の方法\n"
    "　有形固定資産は定率法、無形固定資産は定額法によっている。\n"
    "(3) 引当金の計上基準\n"
    "　退職給付引当金は、期末の退職給付の要支給額に相当する額を計上している。\n"
    "(4) キャッシュ・フロー計算書における資金の範囲\n"
    "　資金の範囲は、現金及び随時引き出すことのできる預金としている。\n"
    "(5) 消費税等の会計処理\n"
    "　消費税等の会計処理は、税込方式によっている。";
const char* const kPolicyChange = "（会計方針を変更したときは、その旨、変更の理由及び当該変更による影響額を記載する。）";
const char* const kCollateral = "（担保に供している資産の科目、金額及び担保の内容を記載する。）";
const char* const kFixedAssets =
    "（固定資産について減価償却累計額を直接控除した残額のみを記載した場合は、科目ごとに取得価額、減価償却累計額及び"
    "当期末残高を記載する。）";
const char* const kReceivables =
    "（債権について貸倒引当金を直接控除した残額のみを記載した場合は、科目ごとに債権金額、貸倒引当金の当期末残高及び"
    "当該債権の当期末残高を記載する。）";
const char* const kContingent = "（保証債務等の偶発債務があるときは、その内容及び金額を記載する。）";
const char* const kHeldToMaturity = "（満期保有目的の債券について、銘柄ごとに帳簿価額、時価及び評価損益を記載する。）";
const char* const kGrants = "（補助金等について、交付者ごとに前期末残高、当期増加額、当期減少額及び当期末残高を記載する。）";
const char* const kFunds = "（基金及び代替基金について、前期末残高、当期増加額、当期減少額及び当期末残高を記載する。）";
const char* const kRelated = "（関連当事者との取引があるときは、関連当事者の名称、関係、取引の内容及び金額を記載する。）";
const char* const kCashRange =
    "資金の範囲は、現金及び随時引き出すことのできる預金としている。重要な非資金取引はない。";
const char* const kSubsequent = "（決算日後に発生した事象で、翌事業年度以降の財務諸表に重要な影響を及ぼすものを記載する。）";
const char* const kOther = "（その他、法人の資産、負債及び正味財産の状態並びに正味財産増減の状況を明らかにするために必要な事項を記載する。）";

NoteDef text(std::string key, std::string number, std::string title, std::string wording) {
    return {std::move(key), std::move(number), std::move(title), NoteKind::Text, NoteFigure::None, std::move(wording)};
}
NoteDef figure(std::string key, std::string number, std::string title, NoteFigure f) {
    return {std::move(key), std::move(number), std::move(title), NoteKind::Figure, f, {}};
}
NoteDef heading(std::string key, std::string number, std::string title) {
    return {std::move(key), std::move(number), std::move(title), NoteKind::Heading, NoteFigure::None, {}};
}

std::vector<NoteDef> h20() {
    return {
        text("going-concern", "1", "継続事業の前提に関する注記", kGoingConcern),
        text("policies", "2", "重要な会計方針", kPoliciesH20),
        text("policy-change", "3", "会計方針の変更", kPolicyChange),
        figure("restricted-changes", "4", "基本財産及び特定資産の増減額及びその残高", NoteFigure::RestrictedChanges),
        figure("restricted-sources", "5", "基本財産及び特定資産の財源等の内訳", NoteFigure::RestrictedSources),
        text("collateral", "6", "担保に供している資産", kCollateral),
        text("fixed-assets", "7", "固定資産の取得価額、減価償却累計額及び当期末残高", kFixedAssets),
        text("receivables", "8", "債権の債権金額、貸倒引当金の当期末残高及び当該債権の当期末残高", kReceivables),
        text("contingent", "9", "保証債務（債務保証を主たる目的事業とする場合を除く。）等の偶発債務", kContingent),
        text("held-to-maturity", "10", "満期保有目的の債券の内訳並びに帳簿価額、時価及び評価損益", kHeldToMaturity),
        text("grants", "11", "補助金等の内訳並びに交付者、当期の増減額及び残高", kGrants),
        text("funds", "12", "基金及び代替基金の増減額及びその残高", kFunds),
        figure("designated-transfers", "13", "指定正味財産から一般正味財産への振替額の内訳",
               NoteFigure::DesignatedTransfers),
        text("related-parties", "14", "関連当事者との取引の内容", kRelated),
        text("cash-range", "15", "キャッシュ・フロー計算書における資金の範囲及び重要な非資金取引", kCashRange),
        text("subsequent-events", "16", "重要な後発事象", kSubsequent),
        text("other", "17", "その他", kOther),
    };
}

// The sources name 1–3, 4.(1)–(3) and 5.(1)–(3) of the new standard and leave the rest out; the notes
// of the former standard it keeps follow in their former order (docs/accounting-standards.md).
std::vector<NoteDef> r6() {
    std::string policies = kPoliciesH20;
    return {
        text("going-concern", "1", "継続事業の前提に関する注記", kGoingConcern),
        text("policies", "2", "重要な会計方針", policies),
        text("policy-change", "3", "会計方針の変更", kPolicyChange),
        heading("balance-sheet", "4", "貸借対照表に関する注記"),
        figure("unit-balance-sheet", "4.(1)", "会計区分別内訳", NoteFigure::UnitBalanceSheet),
        figure("assets-liabilities", "4.(2)", "資産及び負債の状況", NoteFigure::AssetsLiabilities),
        figure("restricted-assets", "4.(3)", "使途拘束資産の内訳と増減", NoteFigure::RestrictedChanges),
        text("collateral", "4.(4)", "担保に供している資産", kCollateral),
        text("fixed-assets", "4.(5)", "固定資産の取得価額、減価償却累計額及び当期末残高", kFixedAssets),
        text("receivables", "4.(6)", "債権の債権金額、貸倒引当金の当期末残高及び当該債権の当期末残高", kReceivables),
        text("held-to-maturity", "4.(7)", "満期保有目的の債券の内訳並びに帳簿価額、時価及び評価損益", kHeldToMaturity),
        text("grants", "4.(8)", "補助金等の内訳並びに交付者、当期の増減額及び残高", kGrants),
        text("funds", "4.(9)", "基金及び代替基金の増減額及びその残高", kFunds),
        heading("activity", "5", "活動計算書に関する注記"),
        figure("sources", "5.(1)", "財源区分別内訳", NoteFigure::SourceBreakdown),
        figure("activity-breakdown", "5.(2)", "会計区分及び事業区分別内訳", NoteFigure::ActivityBreakdown),
        figure("expenses-by-nature", "5.(3)", "事業費・管理費の形態別区分", NoteFigure::ExpensesByNature),
        figure("designated-transfers", "5.(4)", "指定純資産から一般純資産への振替額の内訳", NoteFigure::DesignatedTransfers),
        text("related-parties", "6", "関連当事者との取引の内容", kRelated),
        text("cash-range", "7", "キャッシュ・フロー計算書における資金の範囲及び重要な非資金取引", kCashRange),
        text("contingent", "8", "保証債務等の偶発債務", kContingent),
        text("subsequent-events", "9", "重要な後発事象", kSubsequent),
        text("other", "10", "その他", kOther),
    };
}

std::string table() {
    return Store::qualified(Db::AAA, kNotesTable);
}

void ensureTable(Store& store) {
    if (store.tableExists(Db::AAA, kNotesTable))
        return;
    store::TableDef def{kNotesTable,
                        {store::int16("基準"), store::text("キー", 40), store::int16("状態"), store::varText("本文", 8000)},
                        {"基準", "キー"},
                        {}};
    store::Transaction tx(store);
    store.createTable(Db::AAA, def);
    tx.commit();
}

const NoteDef& textNote(Standard standard, const std::string& key) {
    const NoteDef* n = findNote(standard, key);
    if (!n)
        throw Refusal("注記「" + key + "」はありません。koeki-cli notes --list で注記の一覧を表示できます。");
    if (n->kind != NoteKind::Text)
        throw Refusal("注記 " + n->number + "「" + n->title + "」は帳簿から計算する注記です。本文は入力できません。");
    return *n;
}

void store_(Store& store, Standard standard, const NoteDef& n, int state, const std::string& text) {
    ensureTable(store);
    store::Transaction tx(store);
    store.exec("INSERT OR REPLACE INTO " + table() + " (\"基準\", \"キー\", \"状態\", \"本文\") VALUES (?,?,?,?)",
               {std::int64_t(static_cast<int>(standard)), n.key, std::int64_t(state), text});
    tx.commit();
}

// Trailing blanks of each line and blank lines at the end go; CR LF becomes LF.
std::string tidy(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        while (line.size() >= 3 && line.compare(line.size() - 3, 3, "　") == 0)
            line.resize(line.size() - 3);
        out += line + "\n";
        start = end + 1;
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

} // namespace

const std::vector<NoteDef>& noteCatalogue(Standard standard) {
    static const std::vector<NoteDef> older = h20(), newer = r6();
    return standard == Standard::R6 ? newer : older;
}

const NoteDef* findNote(Standard standard, const std::string& key) {
    for (const auto& n : noteCatalogue(standard))
        if (n.key == key || n.number == key)
            return &n;
    return nullptr;
}

const char* noteStateName(NoteState state) {
    switch (state) {
    case NoteState::Computed: return "計算";
    case NoteState::Written: return "記入済";
    case NoteState::NotApplicable: return "該当なし";
    default: return "未記入";
    }
}

StoredNote storedNote(Store& store, Standard standard, const NoteDef& note) {
    if (note.kind != NoteKind::Text)
        return {NoteState::Computed, {}};
    if (!store.tableExists(Db::AAA, kNotesTable))
        return {};
    auto r = store.queryOne("SELECT \"状態\", \"本文\" FROM " + table() + " WHERE \"基準\"=? AND \"キー\"=?",
                            {std::int64_t(static_cast<int>(standard)), note.key});
    if (!r)
        return {};
    StoredNote s;
    s.state = r->getInt("状態") == 2 ? NoteState::NotApplicable : NoteState::Written;
    s.text = r->isNull("本文") ? "" : r->getText("本文");
    return s;
}

void writeNote(Store& store, Standard standard, const std::string& key, const std::string& text) {
    const NoteDef& n = textNote(standard, key);
    const std::string t = tidy(text);
    if (util::trimBlanks(t).empty())
        throw Refusal("注記 " + n.number + "「" + n.title + "」の本文が空です。該当しないときは「該当なし」にしてください。");
    store_(store, standard, n, 1, t);
}

void markNoteNotApplicable(Store& store, Standard standard, const std::string& key) {
    store_(store, standard, textNote(standard, key), 2, "");
}

void clearNote(Store& store, Standard standard, const std::string& key) {
    const NoteDef& n = textNote(standard, key);
    if (!store.tableExists(Db::AAA, kNotesTable))
        return;
    store::Transaction tx(store);
    store.exec("DELETE FROM " + table() + " WHERE \"基準\"=? AND \"キー\"=?",
               {std::int64_t(static_cast<int>(standard)), n.key});
    tx.commit();
}

} // namespace koeki::statements
