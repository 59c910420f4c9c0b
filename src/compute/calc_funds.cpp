/*
 * Fund receipts-and-payments figures are computed on the kamoku2 work table. loadWorkFundLines
 * reads its lines, FundLinks decides which of them each voucher line counts on, and
 * FundComputation posts the amounts, derives balances, totals and ratios, then writes them back. A
 * FundComputation is used in the order constructor, addLine or addGroup for each line, finish,
 * then save. The links hold indices into the state's line vector. cleanUpFunds afterwards turns
 * empty amounts into 0 and empties heading rows.
 */
#include "compute/calc_funds.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace koeki::compute {

using store::Db;
using store::Store;
using store::Transaction;
using store::Value;
using util::Money;

namespace {

// Must list the columns in FundColumn order: loading pushes them in this order, the computation
// indexes them by the f constants, and save binds them in this order.
const std::array<const char*, kFundColumns> kFundColumnNames = {
    "当初予算",   "補正額１", "補正額２", "補正額３", "補正額４", "補正額５", "予算",     "前年度予算",
    "予算増減額", "期首繰越", "前残高",   "借方",     "貸方",     "残高",     "残高合計", "差異"};

// A NULL flag stays empty rather than becoming 0, so an unset flag can be told from a zero one.
std::optional<int> optInt(const store::Record& r, const char* f) {
    return r.isNull(f) ? std::optional<int>() : std::optional<int>(static_cast<int>(r.getInt(f)));
}
std::string text(const std::optional<int>& v) {
    return v ? std::to_string(*v) : std::string();
}

} // namespace

// Rows come in SNo order, which the first-match lookups of FundLinks rely on. A NULL amount
// becomes an empty Amount, and a NULL 比 leaves ratio empty.
std::vector<WorkFundLine> loadWorkFundLines(Store& store) {
    std::string cols = "SNo, code, \"科目名\", FlgA, FlgB, FlgC, FlgE, FlgH, \"比\"";
    for (const char* c : kFundColumnNames)
        cols += ", " + Store::quoteIdent(c);
    std::vector<WorkFundLine> out;
    for (const auto& r :
         store.query("SELECT " + cols + " FROM " + Store::qualified(Db::WWW, "kamoku2") + " ORDER BY SNo")) {
        WorkFundLine f;
        f.sno = static_cast<int>(r.getInt("SNo"));
        f.code = r.getText("code");
        f.name = r.getText("科目名");
        f.a = optInt(r, "FlgA");
        f.b = optInt(r, "FlgB");
        f.c = optInt(r, "FlgC");
        f.e = optInt(r, "FlgE");
        f.h = optInt(r, "FlgH");
        if (!r.isNull("比"))
            f.ratio = r.getReal("比");
        f.row.level = text(f.a);
        f.row.nature = text(f.c);
        f.row.smallMark = f.e.value_or(0);
        for (const char* c : kFundColumnNames)
            f.row.columns.push_back(r.isNull(c) ? Amount() : Amount(Money(r.getInt(c))));
        out.push_back(std::move(f));
    }
    return out;
}

// totalPass works on pointers into the lines, so every total is written straight into each line's
// row.
void totalFundLines(std::vector<WorkFundLine>& lines) {
    std::vector<TotalRow*> rows;
    for (auto& l : lines)
        rows.push_back(&l.row);
    auto is = [](const char* level) { return [level](const TotalRow& r) { return r.level == level; }; };
    auto posting = is("0");

    totalPass(rows, smallTotalsByNature());
    totalPass(rows, majorTotalsByNature());

    PassRules block{false, SignRule::ByNature, true, {}, {}};
    block.accumulators.push_back({{}, is("4"), is("4"), posting});
    totalPass(rows, block);

    // Running differences: receipts minus payments; level 10 rows count like posting lines, and
    // only the level-6 accumulator restarts.
    auto counted = [](const TotalRow& r) { return r.level == "0" || r.level == "10"; };
    PassRules running{false, SignRule::Running, true, {fDebit, fCredit}, {}};
    running.accumulators.push_back({{}, is("8"), {}, counted});
    running.accumulators.push_back({{}, is("7"), {}, counted});
    running.accumulators.push_back({{}, is("6"), is("6"), counted});
    totalPass(rows, running);
}

FundLinks::FundLinks(Store& store, const std::vector<WorkFundLine>& lines) {
    // Lookups on (FlgC, code) take the first line in SNo order; a link number the first in (FlgC, code) order.
    std::vector<std::size_t> order(lines.size());
    // bySide_.emplace keeps the first entry for a key, so for duplicate (FlgC, code) pairs the
    // lowest SNo wins. Lines without FlgC are never found by side.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        order[i] = i;
        if (lines[i].c)
            bySide_.emplace(std::make_pair(*lines[i].c, lines[i].code), i);
    }
    // The stable sort keeps SNo order among equal keys, and lines without FlgC sort first as -1.
    // byLink_.emplace then keeps, for each link number 21 to 50, the first line in that order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return std::make_tuple(lines[x].c.value_or(-1), lines[x].code) <
               std::make_tuple(lines[y].c.value_or(-1), lines[y].code);
    });
    for (std::size_t i : order)
        if (lines[i].h && *lines[i].h >= 21 && *lines[i].h <= 50)
            byLink_.emplace(*lines[i].h, i);
    // Every kamoku account is kept by code with its flags and 期首繰越; a repeated code keeps the last
    // row read.
    for (const auto& r : store.query("SELECT code, FlgA, FlgB, FlgC, FlgG, FlgH, \"期首繰越\" FROM " +
                                     Store::qualified(Db::WWW, "kamoku")))
        accounts_[r.getText("code")] = {optInt(r, "FlgA"), optInt(r, "FlgB"), optInt(r, "FlgC"),
                                        optInt(r, "FlgG"), optInt(r, "FlgH"), Money(r.getInt("期首繰越"))};
}

std::optional<std::size_t> FundLinks::find(int side, const std::string& code) const {
    auto it = bySide_.find({side, code});
    if (it == bySide_.end())
        return std::nullopt;
    return it->second;
}

int FundLinks::attribute(const std::string& d, const std::string& c, Money l, Money r,
                         std::array<FundPosting, 2>& out) const {
    return attribute(d, c, l != r, out);
}

int FundLinks::attribute(const std::string& d, const std::string& c, bool unequal,
                         std::array<FundPosting, 2>& out) const {
    // An account code missing from kamoku gets empty flags, so none of the flag tests below hold
    // for it.
    static const FundAccountFlags none;
    auto fdi = accounts_.find(d), fci = accounts_.find(c);
    const FundAccountFlags& fd = fdi == accounts_.end() ? none : fdi->second;
    const FundAccountFlags& fc = fci == accounts_.end() ? none : fci->second;
    bool gl1 = fd.g == 1, gr1 = fc.g == 1;
    int bl = fd.b.value_or(0), br = fc.b.value_or(0);
    int hr = fc.h.value_or(0);

    // The side each account links on: the debit account's payment line first, the credit
    // account's receipt line first.
    std::optional<std::size_t> dl, cl;
    int sl = -1, sr = -1;
    if (auto x = find(0, d)) {
        dl = x;
        sl = 0;
    } else if (auto y = find(1, d)) {
        dl = y;
        sl = 1;
    }
    if (auto x = find(1, c)) {
        cl = x;
        sr = 1;
    } else if (auto y = find(0, c)) {
        cl = y;
        sr = 0;
    }

    int n = 0;
    // Example: a debit account with FlgB 2 linked on side 0 and a credit account with FlgB 0
    // linked on side 1 give two postings. The debit amount goes into 借方 of line dl, the credit
    // amount into 貸方 of line cl, and both are added to 前残高 when the line falls before the period.
    if ((bl == 2 || br == 2) && sl >= 0 && sr >= 0) {
        // Both sides linked: both are counted, unless an activity account is paid from a balance-sheet one.
        if (bl == 2 && br == 1)
            return 0;
        out[n++] = {*dl, true, sl == 0, sl == 1};
        out[n++] = {*cl, false, sr == 1, sr == 1};
        return n;
    }
    // Otherwise a side posts only when the other account's FlgG is 1 or the amounts differ. For
    // example, equal amounts between two accounts whose FlgG is not 1 post nothing.
    if (sl >= 0 && (gr1 || unequal))
        out[n++] = {*dl, true, sl == 0, false};
    // A credit account with a link number posts on the fund line carrying that number instead of
    // its own side line, and the early return skips the side lookup below.
    if (hr >= 21 && hr <= 50) {
        // A link number without its fund line posts nowhere.
        auto it = byLink_.find(hr);
        if (it != byLink_.end() && (gl1 || unequal))
            out[n++] = {it->second, false, true, false};
        return n;
    }
    if (sr >= 0 && (gl1 || unequal))
        out[n++] = {*cl, false, sr == 1, false};
    return n;
}

struct FundComputation::State {
    Store& store;
    Period period;
    std::vector<WorkFundLine> lines;
    std::optional<FundLinks> links;

    State(Store& st, const Period& p) : store(st), period(p) {}

    // Period lines go to 借方 or 貸方, and any line counted before the period goes to 前残高 instead. For
    // example, 500 with addToOpening false lowers 前残高 by 500.
    void post(std::size_t line, bool debitColumn, bool isPeriod, Money amount, bool addToOpening) {
        auto& col = lines[line].row.columns;
        int c = debitColumn ? fDebit : fCredit;
        if (isPeriod)
            col[c] = valueOf(col[c]) + amount;
        else
            col[fOpening] = valueOf(col[fOpening]) + (addToOpening ? amount : -amount);
    }
};

FundComputation::FundComputation(Store& store, const Period& period) : s_(std::make_unique<State>(store, period)) {
    auto& lines = s_->lines;
    lines = loadWorkFundLines(store);
    // Only the computed columns and the ratio are cleared; the budget and 期首繰越 columns keep their
    // loaded values, which finish reads.
    for (auto& l : lines) {
        for (int c : {fOpening, fDebit, fCredit, fMovement, fClosing, fDifference})
            l.row.columns[c].reset();
        l.ratio.reset();
    }
    // The links are made only after the lines are loaded, since they store indices into this
    // vector.
    s_->links.emplace(store, lines);
}

FundComputation::~FundComputation() = default;

const std::vector<WorkFundLine>& FundComputation::lines() const {
    return s_->lines;
}

void FundComputation::addLine(const core::UnitLine& line) {
    // Ignored lines are dropped; any other line becomes a one-line group whose missing amounts
    // count as zero.
    auto cls = classifyLine(s_->period, line.date, line.adjusting, line.unsettled);
    if (cls == LineClass::Ignored)
        return;
    LineGroup g;
    g.cls = cls;
    g.debit = line.debit.value_or(Money());
    g.credit = line.credit.value_or(Money());
    g.unequal = g.debit != g.credit;
    g.debitCode = line.debitCode;
    g.creditCode = line.creditCode;
    g.lines = 1;
    addGroup(g);
}

void FundComputation::addGroup(const LineGroup& g) {
    State& st = *s_;
    std::array<FundPosting, 2> postings;
    int n = st.links->attribute(std::string(g.debitCode), std::string(g.creditCode), g.unequal, postings);
    // Each posting takes the debit amount when it fills 借方 and the credit amount otherwise. Any
    // class but Period lands in 前残高.
    for (int i = 0; i < n; ++i)
        st.post(postings[i].line, postings[i].debitColumn, g.cls == LineClass::Period,
                postings[i].debitColumn ? g.debit : g.credit, postings[i].addToOpening);
}

void FundComputation::finish() {
    State& st = *s_;
    auto& lines = st.lines;
    // The fund balance at the fiscal start goes to "#1020".
    if (auto opening = st.links->find(1, "#1020")) {
        auto& col = lines[*opening].row.columns;
        for (const auto& [code, f] : st.links->accounts()) {
            if (f.g != 1 || f.a != 0)
                continue;
            if (f.c == 0)
                col[fOpening] = valueOf(col[fOpening]) + f.broughtForward;
            if (f.c == 1)
                col[fOpening] = valueOf(col[fOpening]) - f.broughtForward;
        }
    }
    for (auto& line : lines) {
        auto& col = line.row.columns;
        // Only lines of nature 0 or 1 get balances. For example, nature 0 with 借方 300, 貸方 100 and
        // 前残高 50 gives 残高 200 and 残高合計 250; with 予算 400 and FlgB not 1, 差異 is 150.
        if (line.row.nature != "0" && line.row.nature != "1")
            continue;
        Money dr = valueOf(col[fDebit]), cr = valueOf(col[fCredit]);
        col[fMovement] = line.row.nature == "0" ? dr - cr : cr - dr;
        col[fClosing] = valueOf(col[fMovement]) + valueOf(col[fOpening]);
        col[fDifference] = line.b == 1 ? valueOf(col[fClosing]) - valueOf(col[fBroughtForward])
                                       : valueOf(col[fBudget]) - valueOf(col[fClosing]);
    }
    totalFundLines(lines);
    for (auto& line : lines) {
        Money budget = valueOf(line.row.columns[fBudget]);
        // A zero budget is skipped, so there is no division by zero. For example, 残高合計 250 over 予算
        // 400 gives 62.5, and a ratio above 1000 is left empty.
        if (budget.isZero() || line.b != 2 || line.a == 5)
            continue;
        line.ratio =
            static_cast<double>(valueOf(line.row.columns[fClosing]).yen()) / static_cast<double>(budget.yen()) * 100;
        if (*line.ratio > 1000)
            line.ratio.reset();
    }
}

void FundComputation::save() {
    State& st = *s_;
    // The bind order follows the SET list: 比, then the sixteen columns in kFundColumnNames order,
    // then SNo for the WHERE clause. Empty values are written as NULL.
    std::string sets = "\"比\"=?";
    for (const char* c : kFundColumnNames)
        sets += ", " + Store::quoteIdent(c) + "=?";
    // All the row updates share one transaction and are committed together.
    Transaction tx(st.store);
    auto update = st.store.prepare("UPDATE " + Store::qualified(Db::WWW, "kamoku2") + " SET " + sets + " WHERE SNo=?");
    for (const auto& l : st.lines) {
        std::vector<Value> v{l.ratio ? Value{*l.ratio} : Value{}};
        for (const auto& c : l.row.columns)
            v.push_back(c ? Value{c->yen()} : Value{});
        v.push_back(std::int64_t(l.sno));
        update.reset();
        update.bindAll(v);
        update.step();
    }
    tx.commit();
}

void calcFunds(Store& store, const core::Session& session, const Period& period) {
    FundComputation funds(store, period);
    // Here the groups feed only the fund figures, and the callback always returns true, so the
    // pass never stops early.
    forEachLineGroup(store, session, period, [&](const LineGroup& g) {
        funds.addGroup(g);
        return true;
    });
    funds.finish();
    funds.save();
}

void cleanUpFunds(Store& store) {
    std::string zero, clear;
    for (const char* c : kFundColumnNames) {
        std::string q = Store::quoteIdent(c);
        zero += (zero.empty() ? "" : ", ") + q + "=ifnull(" + q + ", 0)";
        clear += (clear.empty() ? "" : ", ") + q + "=NULL";
    }
    std::string table = Store::qualified(Db::WWW, "kamoku2");
    Transaction tx(store);
    // Every row first gets 0 for its NULL amounts, then rows whose FlgA is NULL or 9 are emptied
    // again. This order leaves heading rows NULL, and 比 is not touched.
    store.exec("UPDATE " + table + " SET " + zero);
    store.exec("UPDATE " + table + " SET " + clear + " WHERE FlgA IS NULL OR FlgA=9");
    tx.commit();
}

} // namespace koeki::compute
