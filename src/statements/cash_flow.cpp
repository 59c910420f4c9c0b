#include "statements/cash_flow.h"

#include "compute/computation_run.h"
#include "compute/period.h"
#include "core/unit_choice.h"
#include "core/working_copy.h"
#include "masters/accounting_standard.h"
#include "masters/cash_flow_classes.h"
#include "statements/activity_statement.h"
#include "util/errors.h"
#include "util/money.h"

#include <map>

namespace koeki::statements {

using store::Db;
using store::Store;

namespace {

struct SheetAccount {
    std::string code, name;
    int nature = 0;
    int cls = masters::kCashFlowNone;
    std::int64_t opening = 0, debit = 0, credit = 0, closing = 0;
    std::int64_t cashDebit = 0, cashCredit = 0; // the period's debit and credit less what moved no cash
    // The change as an asset: debit-natured accounts as they stand, credit-natured ones negated.
    std::int64_t change() const { return nature == 0 ? closing - opening : opening - closing; }
};

bool crossSection(int cls) {
    return cls == masters::kCashFlowInvesting || cls == masters::kCashFlowFinancing;
}

reports::Cell amount(std::int64_t v) {
    reports::Cell c;
    c.text = util::formatAmount(util::Money(v), util::NegativeStyle::Triangle);
    c.value = v;
    return c;
}

} // namespace

CashFlow cashFlow(Store& store, const core::Session& session) {
    CashFlow flow;
    flow.netChangeCaption = masters::accountingStandard(store) == masters::Standard::R6 ? "当期純資産増減額"
                                                                                        : "当期正味財産増減額";
    std::map<std::string, int> classOf;
    for (const auto& c : masters::cashFlowClasses(store))
        classOf[c.code] = c.cls;

    std::map<std::string, SheetAccount> sheet;  // the balance-sheet posting accounts by code
    std::map<std::string, std::string> activity; // the activity accounts' printed names by code
    auto v = [](const store::Record& r, const char* f) { return r.isNull(f) ? std::int64_t(0) : r.getInt(f); };
    for (const auto& r : store.query("SELECT code, \"科目名\", FlgB, FlgC, \"前残高\", \"借方\", \"貸方\", \"残高合計\" FROM " +
                                     Store::qualified(Db::WWW, "kamoku") + " WHERE FlgA=0 ORDER BY code")) {
        const std::string code = r.getText("code");
        if (v(r, "FlgB") == 2) {
            activity[code] = plainAccountName(r.getText("科目名"));
            continue;
        }
        if (v(r, "FlgB") != 1)
            continue;
        SheetAccount a;
        a.code = code;
        a.name = plainAccountName(r.getText("科目名"));
        a.nature = static_cast<int>(v(r, "FlgC"));
        auto c = classOf.find(code);
        a.cls = c == classOf.end() ? masters::kCashFlowNone : c->second;
        a.opening = v(r, "前残高");
        a.debit = a.cashDebit = v(r, "借方");
        a.credit = a.cashCredit = v(r, "貸方");
        a.closing = v(r, "残高合計");
        sheet.emplace(code, std::move(a));
    }

    // The lines of the period on which an investing or financing account meets an activity account,
    // the net assets, or another such account moved no cash.
    std::map<std::string, std::pair<std::string, std::int64_t>> nonCash; // by printed name: code, amount
    std::vector<std::string> nonCashOrder;
    auto defaults = compute::periodDefaults(store);
    compute::Period period{session.fiscalStart.isValid() ? session.fiscalStart : defaults.fiscalStart, defaults.from,
                           defaults.to, session.adjustmentChoice, session.unsettledChoice};
    auto addBack = [&](const std::string& code, const std::string& name, std::int64_t amount) {
        auto [it, added] = nonCash.try_emplace(name, code, 0);
        if (added)
            nonCashOrder.push_back(name);
        it->second.second += amount;
    };
    core::forEachUnitLine(
        store, session,
        [&](const core::UnitLine& line) {
            if (line.debitCode.empty() || line.creditCode.empty() ||
                compute::classifyLine(period, line.date, line.adjusting, line.unsettled) != compute::LineClass::Period)
                return true;
            auto d = sheet.find(line.debitCode);
            auto c = sheet.find(line.creditCode);
            const bool dCross = d != sheet.end() && crossSection(d->second.cls);
            const bool cCross = c != sheet.end() && crossSection(c->second.cls);
            if (!dCross && !cCross)
                return true;
            auto otherSide = [&](auto it, const std::string& code) -> std::optional<std::string> {
                if (it != sheet.end())
                    return crossSection(it->second.cls) || it->second.cls == masters::kCashFlowNone
                               ? std::optional(it->second.name)
                               : std::nullopt;
                if (auto a = activity.find(code); a != activity.end())
                    return a->second;
                return std::nullopt;
            };
            const std::int64_t debitAmount = line.debit.value_or(util::Money()).yen();
            const std::int64_t creditAmount = line.credit.value_or(util::Money()).yen();
            if (dCross) {
                if (auto name = otherSide(c, line.creditCode)) {
                    d->second.cashDebit -= debitAmount;
                    if (!cCross)
                        addBack(line.creditCode, *name, -debitAmount);
                }
            }
            if (cCross) {
                if (auto name = otherSide(d, line.debitCode)) {
                    c->second.cashCredit -= creditAmount;
                    if (!dCross)
                        addBack(line.debitCode, *name, creditAmount);
                }
            }
            return true;
        },
        /*inOrder=*/false);

    for (const auto& name : nonCashOrder) {
        const auto& [code, sum] = nonCash[name];
        if (sum != 0) {
            flow.adjustments.push_back({code, name, sum});
            flow.operatingTotal += sum;
        }
    }
    for (const auto& [code, a] : sheet) {
        switch (a.cls) {
        case masters::kCashFlowCash:
            flow.cashOpening += a.nature == 0 ? a.opening : -a.opening;
            flow.cashClosing += a.nature == 0 ? a.closing : -a.closing;
            break;
        case masters::kCashFlowNone:
            flow.netChange -= a.change();
            break;
        case masters::kCashFlowOperating:
            if (a.change() != 0) {
                flow.adjustments.push_back({code, a.name + "の増減額", -a.change()});
                flow.operatingTotal -= a.change();
            }
            break;
        default: {
            auto& lines = a.cls == masters::kCashFlowInvesting ? flow.investing : flow.financing;
            auto& total = a.cls == masters::kCashFlowInvesting ? flow.investingTotal : flow.financingTotal;
            // Receipts before payments for a liability, payments first for an asset.
            if (a.nature == 0) {
                if (a.cashDebit != 0)
                    lines.push_back({code, a.name + "の取得による支出", -a.cashDebit});
                if (a.cashCredit != 0)
                    lines.push_back({code, a.name + "の売却等による収入", a.cashCredit});
            } else {
                if (a.cashCredit != 0)
                    lines.push_back({code, a.name + "の増加による収入", a.cashCredit});
                if (a.cashDebit != 0)
                    lines.push_back({code, a.name + "の返済による支出", -a.cashDebit});
            }
            total += a.cashCredit - a.cashDebit;
        }
        }
    }
    flow.operatingTotal += flow.netChange;
    return flow;
}

reports::Report cashFlowReport(Store& store, const core::Session& session, const CashFlow& flow) {
    reports::Report rep;
    rep.jobTitle = "キャッシュ・フロー計算書";
    rep.heading = statementHeading(store, session, "キャッシュ・フロー計算書");
    rep.columns = {reports::Column{"科　　　目", 60, reports::Align::Left, false},
                   reports::Column{"金　　　額", 22, reports::Align::Right, true}};
    auto heading = [&](const std::string& text) {
        reports::Row r;
        r.cells = {reports::Cell{text, {}, {}, 0}};
        r.heading = true;
        r.bold = true;
        rep.rows.push_back(std::move(r));
    };
    auto line = [&](const std::string& code, const std::string& text, std::int64_t value, int indent) {
        reports::Row r;
        r.code = code;
        std::string pad;
        for (int i = 0; i < indent; ++i)
            pad += "　";
        r.cells = {reports::Cell{pad + text, {}, {}, indent}, amount(value)};
        rep.rows.push_back(std::move(r));
    };
    auto total = [&](const std::string& text, std::int64_t value, bool rule = true) {
        reports::Row r;
        r.cells = {reports::Cell{text, {}, {}, 0}, amount(value)};
        r.bold = true;
        r.ruleAbove = rule;
        r.keepWithPrevious = true;
        rep.rows.push_back(std::move(r));
    };
    auto section = [&](const std::vector<CashFlowLine>& lines) {
        for (const auto& l : lines)
            line(l.code, l.name, l.amount, 2);
    };

    heading("Ⅰ　事業活動によるキャッシュ・フロー");
    line("", "１．" + flow.netChangeCaption, flow.netChange, 1);
    heading("　２．キャッシュ・フローへの調整額");
    section(flow.adjustments);
    total("　　事業活動によるキャッシュ・フロー", flow.operatingTotal);
    heading("Ⅱ　投資活動によるキャッシュ・フロー");
    section(flow.investing);
    total("　　投資活動によるキャッシュ・フロー", flow.investingTotal);
    heading("Ⅲ　財務活動によるキャッシュ・フロー");
    section(flow.financing);
    total("　　財務活動によるキャッシュ・フロー", flow.financingTotal);
    const std::int64_t change = flow.operatingTotal + flow.investingTotal + flow.financingTotal;
    total("Ⅳ　現金及び現金同等物の増減額", change);
    total("Ⅴ　現金及び現金同等物の期首残高", flow.cashOpening, false);
    total("Ⅵ　現金及び現金同等物の期末残高", flow.cashOpening + change, false);
    return rep;
}

} // namespace koeki::statements
