#include "vouchers/journal.h"

#include "core/unit_choice.h"
#include "core/working_copy.h"
#include "util/era.h"
#include "util/errors.h"
#include "util/money.h"
#include "util/text.h"
#include "vouchers/voucher_search.h"

#include <map>

namespace koeki::vouchers {

using reports::Align;
using reports::Cell;
using store::Db;
using store::Record;
using store::Store;
using store::Value;
using util::Money;

namespace {

std::string q(Db db, const char* t) {
    return Store::qualified(db, t);
}

struct SourceLine {
    JournalLine line;
    std::string unitName;
};

// The lines to print: for a unit its voucher working copy (common lines divided), for unit 0 the
// data path's lines of the selected units. `where` and `order` use the alias d.
std::vector<SourceLine> sourceLines(Store& store, const core::Session& session, const PrintUnits& units,
                                    const std::string& where, std::vector<Value> params, const std::string& order) {
    Db from = Db::AAA;
    std::string unitCondition;
    if (units.unit == 0) {
        std::string chosen = "SELECT code FROM " + q(Db::AAA, "BUMON") + " WHERE F1=1";
        if (!units.selected.empty()) {
            checkSelectedUnits(store, session, units.selected);
            chosen.clear();
            for (int u : units.selected)
                chosen += (chosen.empty() ? "" : ",") + std::to_string(u);
        }
        unitCondition = "(d.FlgT IN (" + chosen + ")" + (units.includeCommon ? " OR d.FlgT=0)" : ")");
    } else {
        if (auto refusal = core::unitAccessRefusal(store, session, units.unit))
            throw Refusal(*refusal);
        core::Session forUnit = session;
        forUnit.currentUnit = units.unit;
        forUnit.currentUnitText = std::to_string(units.unit);
        core::buildVoucherWorkingCopy(store, forUnit);
        from = Db::WWW;
        unitCondition = "d.FlgT=" + std::to_string(units.unit);
    }
    std::string sql =
        "SELECT d.SNo, d.Sub_No, d.hizuke, d.FlgT, d.Lcode, d.Rcode, d.LHcode, d.RHcode, d.Lkingaku, d.Rkingaku, "
        "d.LflgS, d.RflgS, d.tekiyou1, d.tekiyou2, d.FlgU, d.FlgV, LK.\"科目名\" AS Ln, RK.\"科目名\" AS Rn, "
        "LH.\"補助科目名\" AS LHn, RH.\"補助科目名\" AS RHn, B.\"Bumonmei\" AS Bn FROM " +
        q(from, "denpyou1") + " d LEFT JOIN " + q(Db::AAA, "kamoku") + " LK ON d.Lcode=LK.code LEFT JOIN " +
        q(Db::AAA, "kamoku") + " RK ON d.Rcode=RK.code LEFT JOIN " + q(Db::AAA, "hojokamoku") +
        " LH ON d.Lcode=LH.kamoku_CD AND d.LHcode=LH.hojo_CD LEFT JOIN " + q(Db::AAA, "hojokamoku") +
        " RH ON d.Rcode=RH.kamoku_CD AND d.RHcode=RH.hojo_CD LEFT JOIN " + q(Db::AAA, "BUMON") +
        " B ON d.FlgT=B.code WHERE " + unitCondition + " AND " + where + order;
    auto opt = [](const Record& r, const char* f) {
        return r.isNull(f) ? std::optional<Money>() : std::optional<Money>(Money(r.getInt(f)));
    };
    auto optInt = [](const Record& r, const char* f) {
        return r.isNull(f) ? std::optional<int>() : std::optional<int>(static_cast<int>(r.getInt(f)));
    };
    std::vector<SourceLine> out;
    auto st = store.prepare(sql);
    st.bindAll(params);
    while (st.step()) {
        auto r = st.record();
        SourceLine s;
        auto& l = s.line;
        l.number = static_cast<int>(r.getInt("SNo"));
        l.subNo = static_cast<int>(r.getInt("Sub_No"));
        l.date = util::Date::fromInt(static_cast<int>(r.getInt("hizuke")));
        l.unit = static_cast<int>(r.getInt("FlgT"));
        l.debitCode = r.getText("Lcode");
        l.creditCode = r.getText("Rcode");
        l.debitSub = r.getText("LHcode");
        l.creditSub = r.getText("RHcode");
        l.debitAmount = opt(r, "Lkingaku");
        l.creditAmount = opt(r, "Rkingaku");
        l.debitTax = optInt(r, "LflgS");
        l.creditTax = optInt(r, "RflgS");
        l.description1 = r.getText("tekiyou1");
        l.description2 = r.getText("tekiyou2");
        l.debitName = util::removeBlanks(r.getText("Ln"));
        l.creditName = util::removeBlanks(r.getText("Rn"));
        l.debitSubName = util::removeBlanks(r.getText("LHn"));
        l.creditSubName = util::removeBlanks(r.getText("RHn"));
        s.unitName = l.unit == 0 ? "自動按分" : util::removeBlanks(r.getText("Bn"));
        out.push_back(std::move(s));
    }
    return out;
}

std::string unitTitle(const core::Session& session, int unit) {
    if (unit == 0)
        return "合　計";
    return unit > 0 && unit < core::kUnitCount ? util::removeBlanks(session.unitNames[unit]) : "";
}

reports::Heading heading(Store& store, const core::Session& session, const std::string& title, util::Date from,
                         util::Date to, int unit) {
    reports::Heading h;
    h.title = title;
    if (auto w = store.queryOne("SELECT * FROM " + q(Db::WWW, "head") + " LIMIT 1")) {
        h.corporation = w->getText("法人名");
        const char* seals[] = {"職印１", "職印２", "職印３", "職印４", "職印５"};
        for (int i = 0; i < 5; ++i)
            h.seals[i] = w->getText(seals[i]);
    }
    if (h.corporation.empty())
        h.corporation = session.corporationName;
    if (from.isValid())
        h.periodFrom = util::periodDateText(session.yearDisplayMode, 0, from) + "から";
    if (to.isValid())
        h.periodTo = util::periodDateText(session.yearDisplayMode, 0, to) + "まで";
    h.corporationLabel = session.corporationLabel;
    h.unitLabel = session.unitLabel;
    h.unitName = unitTitle(session, unit);
    return h;
}

Cell amountCell(std::optional<Money> m) {
    Cell c;
    if (m) {
        c.value = m->yen();
        if (!m->isZero())
            c.text = util::formatAmount(*m);
    }
    return c;
}
Cell taxCell(std::optional<int> t) {
    return t ? Cell{std::to_string(*t)} : Cell{};
}
std::string sideText(const std::string& code, const std::string& name) {
    return code.empty() ? "" : code + " " + name;
}
std::string descriptions(const JournalLine& l) {
    if (l.description2.empty())
        return l.description1;
    return l.description1.empty() ? l.description2 : l.description1 + "\n" + l.description2;
}
std::vector<Cell> lineCells(const JournalLine& l) {
    return {{sideText(l.debitCode, l.debitName)}, {l.debitSubName}, amountCell(l.debitAmount), taxCell(l.debitTax),
            {sideText(l.creditCode, l.creditName)}, {l.creditSubName}, amountCell(l.creditAmount),
            taxCell(l.creditTax), {descriptions(l)}};
}
std::vector<reports::Column> lineColumns() {
    return {{"借方科目", 24}, {"補助科目", 14}, {"金　　額", 14, Align::Right, true}, {"税", 4, Align::Center},
            {"貸方科目", 24}, {"補助科目", 14}, {"金　　額", 14, Align::Right, true}, {"税", 4, Align::Center},
            {"摘　要　名", 34}};
}
reports::Row totalRow(const std::string& label, Money debit, Money credit) {
    reports::Row row;
    row.cells = {{}, {label}, {}, {}, amountCell(debit), {}, {}, {}, amountCell(credit), {}, {}};
    row.cells[4].text = util::formatAmount(debit);
    row.cells[8].text = util::formatAmount(credit);
    row.bold = true;
    // Ruled off above and below, so the total boxes with its own lines, and printed on their page.
    row.ruleAbove = true;
    row.ruleBelow = true;
    row.keepWithPrevious = true;
    return row;
}

} // namespace

void checkSelectedUnits(Store& store, const core::Session& session, const std::vector<int>& units) {
    for (int u : units) {
        const std::string label = "会計 " + std::to_string(u) + ": ";
        if (u < 1 || u > core::kHighestUnit ||
            !store.queryOne("SELECT 1 FROM " + q(Db::AAA, "BUMON") + " WHERE code=? AND ifnull(Bumonmei, '')<>''",
                            {std::int64_t(u)}))
            throw Refusal(label + "登録されていません。");
        if (auto refusal = core::unitAccessRefusal(store, session, u))
            throw Refusal(label + *refusal);
    }
}

reports::Report journalReport(Store& store, const core::Session& session, const JournalOptions& o) {
    reports::Report r;
    r.jobTitle = "仕訳日記帳";
    r.orientation = reports::Orientation::Landscape;
    r.heading = heading(store, session, "仕訳日記帳（仕訳伝票）", o.from, o.to, o.units.unit);
    r.columns = {{"日　　付", 11, Align::Center}, {"伝票番号", 10}};
    for (auto& c : lineColumns())
        r.columns.push_back(c);
    r.emptyMessage.clear();
    auto lines = sourceLines(store, session, o.units, "d.hizuke>=? AND d.hizuke<=?",
                             {std::int64_t(o.from.toInt()), std::int64_t(o.to.toInt())},
                             " ORDER BY d.hizuke, d.SNo, d.Sub_No");
    Money dayDebit, dayCredit, debit, credit;
    util::Date day;
    bool firstDay = true;
    auto closeDay = [&] {
        r.rows.push_back(totalRow("日　合　計", dayDebit, dayCredit));
        dayDebit = dayCredit = Money();
    };
    for (const auto& s : lines) {
        const auto& l = s.line;
        bool newDay = l.date != day;
        if (newDay && !firstDay)
            closeDay();
        reports::Row row;
        row.code = l.debitCode.empty() ? l.creditCode : l.debitCode;
        row.cells = {{l.date.toIsoString()}, {std::to_string(l.number) + "-" + std::to_string(l.subNo)}};
        for (auto& c : lineCells(l))
            row.cells.push_back(std::move(c));
        row.pageBreakBefore = newDay && !firstDay && o.dailyPageBreak;
        r.rows.push_back(std::move(row));
        day = l.date;
        firstDay = false;
        Money d = l.debitAmount.value_or(Money()), c = l.creditAmount.value_or(Money());
        dayDebit += d, dayCredit += c, debit += d, credit += c;
    }
    if (!firstDay)
        closeDay();
    r.rows.push_back(totalRow("合    　計", debit, credit));
    return r;
}

const std::vector<std::string>& voucherLayoutNames() {
    static const std::vector<std::string> names{"１伝票印刷／ページ（　７行フォーム）",
                                                "２伝票印刷／ページ（　７行フォーム）",
                                                "１伝票印刷／ページ（　20行フォーム）",
                                                "A5用紙への印刷",
                                                "B5用紙への印刷",
                                                "１仕訳印刷（３分割フォーム）"};
    return names;
}

int linesPerForm(VoucherLayout layout) {
    switch (layout) {
    case VoucherLayout::OnePerPage20: return 20;
    case VoucherLayout::OneLine: return 1;
    default: return 7;
    }
}

namespace {

bool fillsEmptyRows(VoucherLayout layout) {
    return layout != VoucherLayout::OnePerPage20 && layout != VoucherLayout::OneLine;
}

std::vector<SourceLine> voucherSource(Store& store, const core::Session& session, const VoucherPrintOptions& o) {
    if (o.byDate)
        return sourceLines(store, session, o.units, "d.hizuke>=? AND d.hizuke<=?",
                           {std::int64_t(o.from.toInt()), std::int64_t(o.to.toInt())},
                           " ORDER BY d.hizuke, d.SNo, d.Sub_No");
    return sourceLines(store, session, o.units, "d.SNo>=? AND d.SNo<=?",
                       {std::int64_t(o.fromNumber), std::int64_t(o.toNumber)}, " ORDER BY d.SNo, d.Sub_No");
}

std::vector<FormRow> formRows(Store& store, const std::vector<SourceLine>& lines, const VoucherPrintOptions& o) {
    int n = linesPerForm(o.layout);
    bool fill = fillsEmptyRows(o.layout);
    std::map<std::string, int> cashFlag; // FlgG of the chart's accounts
    for (const auto& r : store.query("SELECT code, FlgG FROM " + q(Db::AAA, "kamoku")))
        cashFlag[r.getText("code")] = r.isNull("FlgG") ? 0 : static_cast<int>(r.getInt("FlgG"));
    auto kindOf = [&](const JournalLine& l) {
        if (!o.kindTitles)
            return 2;
        int kind = -1;
        auto d = cashFlag.find(l.debitCode);
        if (d != cashFlag.end() && d->second != 1)
            kind = 0;
        auto c = cashFlag.find(l.creditCode);
        if (c != cashFlag.end() && c->second != 1)
            kind = kind >= 0 ? 2 : 1;
        return kind;
    };

    std::vector<FormRow> out;
    std::size_t i = 0;
    for (int form = 1; i < lines.size(); ++form) {
        int formVoucher = lines[i].line.number;
        int lastNumber = formVoucher;
        for (int r = 1; r <= n; ++r) {
            // A voucher starts on a form of its own; a line keeps its place (Sub_No) on the form.
            if (i < lines.size() && lines[i].line.number == formVoucher && (lines[i].line.subNo - 1) % n == r - 1) {
                const auto& l = lines[i].line;
                out.push_back({form, r, l.number, l.subNo, false, kindOf(l)});
                lastNumber = l.number;
                ++i;
            } else if (fill) {
                out.push_back({form, r, lastNumber, 0, true, -1});
            }
        }
    }
    if (o.layout != VoucherLayout::OneLine && o.kindTitles) {
        // A voucher mixing kinds prints as a transfer voucher.
        std::optional<int> remembered;
        for (std::size_t k = out.size(); k-- > 0;) {
            auto& row = out[k];
            if (row.filler)
                continue;
            bool lastOfVoucher = true;
            for (std::size_t j = k + 1; j < out.size(); ++j)
                if (!out[j].filler) {
                    lastOfVoucher = out[j].number != row.number;
                    break;
                }
            if (lastOfVoucher)
                remembered = row.kind;
            else if (remembered && *remembered != row.kind)
                row.kind = 2;
            else
                remembered = row.kind;
        }
    }
    return out;
}

// The receipt at the foot of a 20-line form: the payee signs for the form's amount. The texts go
// into the wide columns (the names and the description) so that they print at full size.
void appendReceipt(reports::Report& r, Money amount, const std::string& description) {
    const std::size_t n = r.columns.size();
    auto row = [&] {
        reports::Row x;
        x.cells.resize(n);
        return x;
    };
    reports::Row gap = row();
    gap.blank = true;
    r.rows.push_back(std::move(gap));
    reports::Row title = row();
    title.cells[0].text = "領　収　書";
    title.cells[1].text = "金　額";
    title.cells[2].text = "￥" + util::formatAmount(amount) + "－";
    title.cells[2].value = amount.yen();
    title.cells[6].text = r.heading.corporation;
    title.cells[7].text = r.heading.corporation.empty() ? "" : "御中";
    title.cells[10].text = "上記正に領収しました";
    title.bold = true;
    title.ruleAbove = true;
    r.rows.push_back(std::move(title));
    reports::Row note = row();
    note.cells[2].text = description.empty() ? "但し" : "但し　" + description;
    note.cells[6].text = "住　所";
    r.rows.push_back(std::move(note));
    reports::Row sign = row();
    sign.cells[2].text = "　　年　　月　　日";
    sign.cells[6].text = "氏　名";
    sign.cells[10].text = "　　　　　　　　　　印";
    sign.ruleBelow = true;
    r.rows.push_back(std::move(sign));
}

} // namespace

reports::Paper layoutPaper(VoucherLayout layout) {
    switch (layout) {
    case VoucherLayout::A5: return reports::Paper::A5;
    case VoucherLayout::B5: return reports::Paper::B5;
    default: return reports::Paper::A4;
    }
}

double descriptionFontSize(const std::string& text) {
    const std::string t = util::toHalfWidthDigits(util::trimBlanks(text));
    if (t.empty())
        return 0;
    if (!util::isDigits(t) || t.size() > 2)
        throw Refusal(kMsgBadFontSize);
    const int size = std::stoi(t);
    if (size < 4 || size > 20)
        throw Refusal(kMsgBadFontSize);
    return size;
}

namespace {

constexpr int kPrintSettingsId = 1;

std::string registTable() {
    return Store::qualified(Db::HM, "Regist");
}

std::optional<Record> printSettingsRow(Store& store) {
    return store.queryOne("SELECT * FROM " + registTable() + " WHERE ID=?", {std::int64_t(kPrintSettingsId)});
}

int intOr(const Record& r, const char* f, int fallback) {
    return r.isNull(f) ? fallback : static_cast<int>(r.getInt(f));
}

void writePrintSettings(Store& store, const std::string& sets, std::vector<Value> values) {
    store::Transaction tx(store);
    if (!printSettingsRow(store))
        store.exec("INSERT INTO " + registTable() + " (ID) VALUES (?)", {std::int64_t(kPrintSettingsId)});
    values.push_back(std::int64_t(kPrintSettingsId));
    store.exec("UPDATE " + registTable() + " SET " + sets + " WHERE ID=?", values);
    tx.commit();
}

} // namespace

VoucherPrintSettings loadVoucherPrintSettings(Store& store) {
    VoucherPrintSettings s;
    auto r = printSettingsRow(store);
    if (!r)
        return s;
    const int layout = intOr(*r, "P1", 0);
    if (layout >= 0 && layout < static_cast<int>(voucherLayoutNames().size()))
        s.layout = static_cast<VoucherLayout>(layout + 1);
    s.byNumber = intOr(*r, "P2", 0) == 1;
    s.receipt = intOr(*r, "P9", 0) == 0;
    s.kindTitles = intOr(*r, "P10", 0) == 1;
    s.fromNumber = r->isNull("S1") ? "" : r->getText("S1");
    s.toNumber = r->isNull("S2") ? "" : r->getText("S2");
    s.fontSize = r->isNull("S3") ? "" : r->getText("S3");
    return s;
}

void saveVoucherPrintSettings(Store& store, const VoucherPrintSettings& s) {
    writePrintSettings(store, "P1=?, P2=?, P9=?, P10=?, S1=?, S2=?, S3=?",
                       {std::int64_t(static_cast<int>(s.layout) - 1), std::int64_t(s.byNumber ? 1 : 0),
                        std::int64_t(s.receipt ? 0 : 1), std::int64_t(s.kindTitles ? 1 : 0), s.fromNumber,
                        s.toNumber, s.fontSize});
}

bool loadJournalDailyPageBreak(Store& store) {
    auto r = printSettingsRow(store);
    return r && intOr(*r, "P3", 1) == 0;
}

void saveJournalDailyPageBreak(Store& store, bool daily) {
    writePrintSettings(store, "P3=?", {std::int64_t(daily ? 0 : 1)});
}

std::vector<FormRow> voucherFormRows(Store& store, const core::Session& session, const VoucherPrintOptions& o) {
    return formRows(store, voucherSource(store, session, o), o);
}

reports::Report voucherFormsReport(Store& store, const core::Session& session, const VoucherPrintOptions& o) {
    auto lines = voucherSource(store, session, o);
    auto rows = formRows(store, lines, o);
    std::map<std::pair<int, int>, const SourceLine*> byKey;
    for (const auto& s : lines)
        byKey[{s.line.number, s.line.subNo}] = &s;

    reports::Report r;
    r.jobTitle = "仕訳伝票";
    r.paper = layoutPaper(o.layout);
    if (r.paper != reports::Paper::A4)
        r.orientation = reports::Orientation::Landscape;
    r.heading = heading(store, session, "仕 訳 伝 票", o.byDate ? o.from : util::Date(), o.byDate ? o.to : util::Date(),
                        o.units.unit);
    r.columns = {{"伝票番号", 12}, {"日付", 14, Align::Center}};
    for (auto& c : lineColumns())
        r.columns.push_back(c);
    r.columns.back().font = o.descriptionFont;
    // Rows of two lines: description 1 above description 2 at the default 8 points (a larger
    // description font prints them on one line). Nine rows of a 7-line form still fit an A5 page.
    r.rowHeight = 22;
    static const char* titles[] = {"出金伝票", "入金伝票", "振替伝票"};
    int n = linesPerForm(o.layout);
    std::size_t k = 0;
    int formIndex = 0;
    while (k < rows.size()) {
        int form = rows[k].form;
        std::size_t end = k;
        while (end < rows.size() && rows[end].form == form)
            ++end;
        const SourceLine* first = nullptr;
        int kind = 2;
        for (std::size_t j = k; j < end && !first; ++j)
            if (!rows[j].filler) {
                first = byKey.at({rows[j].number, rows[j].subNo});
                kind = rows[j].kind;
            }
        if (!first) {
            k = end;
            continue;
        }
        const auto& fl = first->line;
        reports::Row head;
        std::string title = o.kindTitles && kind >= 0 ? titles[kind] : "仕 訳 伝 票";
        std::string unitName = o.units.unit == 0 && !o.unitNamePerLine ? "合　計" : first->unitName;
        // The column captions already say 伝票番号 and 日付.
        head.cells = {{std::to_string(fl.number) + "-" + std::to_string((fl.subNo - 1) / n + 1)},
                      {fl.date.toIsoString()},
                      {title},
                      {unitName}};
        head.cells.resize(r.columns.size());
        head.bold = head.shaded = true;
        head.heading = true;
        bool newPage = o.layout == VoucherLayout::TwoPerPage7 ? formIndex % 2 == 0
                       : o.layout == VoucherLayout::OneLine   ? formIndex % 3 == 0
                                                              : true;
        head.pageBreakBefore = newPage && formIndex > 0;
        r.rows.push_back(std::move(head));
        Money debit, credit;
        for (std::size_t j = k; j < end; ++j) {
            reports::Row row;
            if (rows[j].filler) {
                row.cells.resize(r.columns.size());
                r.rows.push_back(std::move(row));
                continue;
            }
            const auto& l = byKey.at({rows[j].number, rows[j].subNo})->line;
            row.code = l.debitCode.empty() ? l.creditCode : l.debitCode;
            row.cells = {{std::to_string(l.number) + "-" + std::to_string(l.subNo)}, {l.date.toIsoString()}};
            for (auto& c : lineCells(l))
                row.cells.push_back(std::move(c));
            debit += l.debitAmount.value_or(Money());
            credit += l.creditAmount.value_or(Money());
            r.rows.push_back(std::move(row));
        }
        r.rows.push_back(totalRow("合　　計", debit, credit));
        if (o.layout == VoucherLayout::OnePerPage20 && o.receipt)
            appendReceipt(r, debit, fl.description1);
        ++formIndex;
        k = end;
    }
    return r;
}

} // namespace koeki::vouchers
