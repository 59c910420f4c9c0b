#include "vouchers/history_report.h"

#include "core/actor.h"
#include "util/money.h"
#include "util/text.h"

#include <map>

namespace koeki::vouchers {

using store::Db;
using store::Store;

namespace {

bool sameLine(const Line& a, const Line& b) {
    auto side = [](const Side& x, const Side& y) {
        return x.code == y.code && x.subCode == y.subCode && x.amount == y.amount && x.taxClass == y.taxClass;
    };
    return a.subNo == b.subNo && side(a.debit, b.debit) && side(a.credit, b.credit) &&
           a.description1 == b.description1 && a.description2 == b.description2 && a.internalMark == b.internalMark;
}

// Marks the lines of `of` that have no equal line (same number, same content) in `other`; when the
// voucher's date, unit or marks changed every line counts as changed.
std::vector<bool> unmatched(const std::optional<Voucher>& of, const std::optional<Voucher>& other) {
    std::vector<bool> out;
    if (!of)
        return out;
    bool headChanged = !other || other->date != of->date || other->unit != of->unit ||
                       other->adjusting != of->adjusting || other->unsettled != of->unsettled;
    for (const auto& l : of->lines) {
        bool found = false;
        if (!headChanged)
            for (const auto& o : other->lines)
                found = found || sameLine(l, o);
        out.push_back(!found);
    }
    return out;
}

std::string sideText(const Side& s, const std::map<std::string, std::string>& names) {
    if (s.code.empty())
        return {};
    std::string t = s.code;
    if (!s.subCode.empty())
        t += "-" + s.subCode;
    if (auto it = names.find(s.code); it != names.end())
        t += " " + it->second;
    return t;
}

reports::Cell amountCell(const Side& s) {
    if (!s.amount)
        return {};
    return {util::formatAmount(*s.amount), s.amount->yen(), std::nullopt, 0};
}

std::string taxText(const Side& s) {
    return s.taxClass ? std::to_string(*s.taxClass) : std::string();
}

// The voucher's unit and marks on its first line, a line's internal-transaction mark on every line.
std::string marksText(const Voucher& v, const Line& l, bool first) {
    std::string t;
    auto add = [&t](const std::string& part) { t += (t.empty() ? "" : "・") + part; };
    if (first) {
        add(v.unit == 0 ? std::string("共通") : "会計" + std::to_string(v.unit));
        if (v.adjusting)
            add("整理");
        if (v.unsettled)
            add("未決済");
    }
    if (l.internalMark && *l.internalMark != 0)
        add("内部" + (*l.internalMark == 1 ? std::string() : std::to_string(*l.internalMark)));
    return t;
}

reports::Cell text(std::string t) {
    return {std::move(t), std::nullopt, std::nullopt, 0};
}

} // namespace

std::vector<bool> changedLines(const std::optional<Voucher>& before, const std::optional<Voucher>& after) {
    return unmatched(after, before);
}

std::vector<bool> removedLines(const std::optional<Voucher>& before, const std::optional<Voucher>& after) {
    return unmatched(before, after);
}

std::string entryNumberText(const HistoryEntry& e) {
    if (e.previousNumber && e.number && *e.previousNumber != *e.number)
        return std::to_string(*e.previousNumber) + "→" + std::to_string(*e.number);
    if (e.number)
        return std::to_string(*e.number);
    if (e.previousNumber)
        return std::to_string(*e.previousNumber);
    return {};
}

std::string entryActorText(const HistoryEntry& e) {
    std::string t = core::loginKindText(static_cast<core::LoginKind>(e.login));
    if (e.unit >= 0)
        t += "・会計" + std::to_string(e.unit);
    return t;
}

reports::Report historyReport(Store& store, const core::Session& session, const HistoryQuery& query,
                              const std::vector<HistoryEntry>& entries) {
    std::map<std::string, std::string> names;
    for (const auto& r : store.query("SELECT code, \"科目名\" FROM " + Store::qualified(Db::AAA, "kamoku")))
        names[r.getText("code")] = util::removeBlanks(r.getText("科目名"));

    reports::Report rep;
    rep.jobTitle = "伝票履歴";
    rep.orientation = reports::Orientation::Landscape;
    rep.heading.title = "伝　票　履　歴";
    rep.heading.corporation = session.corporationName;
    rep.heading.corporationLabel = session.corporationLabel;
    rep.heading.unitLabel = session.unitLabel;
    rep.heading.unitName = "全会計";
    if (query.entryFrom || query.entryTo)
        rep.heading.periodFrom = "記録日 " + (query.entryFrom ? query.entryFrom->toSlashString() : std::string()) +
                                 " ～ " + (query.entryTo ? query.entryTo->toSlashString() : std::string());
    if (query.voucherFrom || query.voucherTo)
        rep.heading.periodTo = "伝票日付 " +
                               (query.voucherFrom ? query.voucherFrom->toSlashString() : std::string()) + " ～ " +
                               (query.voucherTo ? query.voucherTo->toSlashString() : std::string());
    rep.heading.amountUnit = "（単位　　円）";
    // Every field the comparison of two versions looks at has a column, so a changed line always
    // shows what changed (the tax classes and the marks too).
    rep.columns = {{"履歴番号", 6, reports::Align::Right},
                   {"記録日時", 15},
                   {"操作", 13},
                   {"伝票番号", 11},
                   {"伝票日付", 9},
                   {"版", 3, reports::Align::Center},
                   {"借方科目", 18},
                   {"借方金額", 10, reports::Align::Right, true},
                   {"借方税区分", 5, reports::Align::Center},
                   {"貸方科目", 18},
                   {"貸方金額", 10, reports::Align::Right, true},
                   {"貸方税区分", 5, reports::Align::Center},
                   {"摘要", 20},
                   {"区分", 12},
                   {"入力元", 27}};
    rep.emptyMessage = "条件に合う履歴がありません。";
    // The anchor printed on paper is a third copy of the chain's end, out of reach of both databases.
    if (auto anchor = historyAnchor(store))
        rep.closingText = "伝票履歴の控え：件数 " + std::to_string(anchor->count) + "　最終ハッシュ " +
                          (anchor->lastHash.empty() ? std::string("（なし）") : anchor->lastHash);
    else
        rep.closingText = "伝票履歴の控え：まだありません（次の伝票の変更で作られます）";

    for (const auto& e : entries) {
        reports::Row head;
        head.shaded = true;
        head.ruleAbove = true;
        head.heading = true;
        const Voucher* shown = e.after ? &*e.after : e.before ? &*e.before : nullptr;
        std::string op = operationText(e.op);
        if (e.late)
            op += "（期限後）";
        head.cells = {text(std::to_string(e.id)),
                      text(e.time),
                      text(op),
                      text(entryNumberText(e)),
                      text(shown ? shown->date.toSlashString() : std::string()),
                      {}, {}, {}, {}, {}, {}, {},
                      text(e.op == HistoryOperation::Purge ? e.purged : std::string()),
                      {},
                      text(e.source + "（" + entryActorText(e) + "）")};
        rep.rows.push_back(std::move(head));
        auto addLines = [&](const std::optional<Voucher>& v, const std::vector<bool>& marks, const char* label) {
            if (!v)
                return;
            for (std::size_t i = 0; i < v->lines.size(); ++i) {
                const Line& l = v->lines[i];
                reports::Row row;
                row.code = !l.debit.code.empty() ? l.debit.code : l.credit.code;
                row.bold = i < marks.size() && marks[i];
                std::string desc = l.description1;
                if (!l.description2.empty())
                    desc += (desc.empty() ? "" : "　") + l.description2;
                row.cells = {{}, {}, {}, {}, text(i == 0 ? v->date.toSlashString() : std::string()),
                             text(label), text(sideText(l.debit, names)), amountCell(l.debit),
                             text(taxText(l.debit)), text(sideText(l.credit, names)), amountCell(l.credit),
                             text(taxText(l.credit)), text(desc), text(marksText(*v, l, i == 0)), {}};
                rep.rows.push_back(std::move(row));
            }
        };
        addLines(e.before, removedLines(e.before, e.after), "前");
        addLines(e.after, changedLines(e.before, e.after), "後");
    }
    return rep;
}

} // namespace koeki::vouchers
