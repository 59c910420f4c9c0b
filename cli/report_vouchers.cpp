// report journal / vouchers / cash-book, and check-vouchers.
#include "report_registry.h"

#include "core/unit_choice.h"
#include "util/errors.h"
#include "vouchers/cash_book.h"
#include "vouchers/journal.h"
#include "vouchers/voucher_search.h"

#include <iostream>

namespace koeki::cli {

namespace {

int numberOption(const Context& ctx, const std::string& name, std::optional<int> fallback) {
    auto v = ctx.args.option(name);
    if (!v) {
        if (!fallback)
            throw Refusal(name + " を指定してください。");
        return *fallback;
    }
    if (v->empty() || v->size() > 6 || v->find_first_not_of("0123456789") != std::string::npos)
        throw Refusal(name + " には数値を指定してください: " + *v);
    return std::stoi(*v);
}

util::Date dateOption(const Context& ctx, const std::string& name, util::Date fallback) {
    auto v = ctx.args.option(name);
    if (!v)
        return fallback;
    auto d = util::Date::parse(*v);
    if (!d || !d->isValid())
        throw Refusal(name + " の日付が正しくありません: " + *v);
    return *d;
}

// Opens the data path and the unit to print; unit 0 stands for the units marked for the total.
vouchers::PrintUnits printUnits(Context& ctx) {
    openAndLogin(ctx, /*writes=*/false);
    openDataPath(ctx);
    vouchers::PrintUnits u;
    u.unit = numberOption(ctx, "--unit", std::nullopt);
    if (u.unit < 0 || u.unit > ctx.session.highestUnit)
        throw Refusal(core::kMsgNeedsUnit);
    if (u.unit != 0)
        chooseUnit(ctx, u.unit);
    u.includeCommon = ctx.args.flag("--include-common");
    return u;
}

reports::Report journal(Context& ctx) {
    vouchers::JournalOptions o;
    o.units = printUnits(ctx);
    o.from = dateOption(ctx, "--from", ctx.session.fiscalStart);
    o.to = dateOption(ctx, "--to", ctx.session.fiscalStart.fiscalYearEnd());
    o.dailyPageBreak = ctx.args.flag("--daily-page");
    return vouchers::journalReport(ctx.store, ctx.session, o);
}

reports::Report voucherForms(Context& ctx) {
    vouchers::VoucherPrintOptions o;
    o.units = printUnits(ctx);
    o.fromNumber = numberOption(ctx, "--from", std::nullopt);
    o.toNumber = numberOption(ctx, "--to", std::nullopt);
    int layout = numberOption(ctx, "--layout", 1);
    if (layout < 1 || layout > 6)
        throw Refusal("--layout には 1～6 を指定してください。");
    o.layout = static_cast<vouchers::VoucherLayout>(layout);
    o.kindTitles = ctx.args.flag("--kinds");
    o.unitNamePerLine = ctx.args.flag("--unit-names");
    return vouchers::voucherFormsReport(ctx.store, ctx.session, o);
}

reports::Report cashBook(Context& ctx) {
    openAndLogin(ctx, /*writes=*/false);
    openDataPath(ctx);
    vouchers::CashBookSelection sel;
    sel.unit = numberOption(ctx, "--unit", std::nullopt);
    auto account = ctx.args.option("--account");
    if (!account)
        throw Refusal("--account を指定してください。");
    sel.account = *account;
    sel.subAccount = ctx.args.option("--sub-account").value_or("");
    sel.from = dateOption(ctx, "--from", ctx.session.fiscalStart);
    sel.to = dateOption(ctx, "--to", ctx.session.fiscalStart.fiscalYearEnd());
    if (auto refusal = vouchers::cashBookRefusal(ctx.store, ctx.session, sel))
        throw Refusal(*refusal);
    if (sel.unit != 0)
        chooseUnit(ctx, sel.unit);
    return vouchers::cashBookReport(ctx.store, ctx.session, sel);
}

const ReportRegistrar journalRegistrar({"journal",
                                        "--unit N [--include-common] [--from D] [--to D] [--daily-page]",
                                        "仕訳日記帳",
                                        {"--include-common", "--daily-page"},
                                        journal});
const ReportRegistrar vouchersRegistrar({"vouchers",
                                         "--unit N --from N --to N [--layout 1-6] [--kinds] [--unit-names] "
                                         "[--include-common]",
                                         "仕訳伝票",
                                         {"--include-common", "--kinds", "--unit-names"},
                                         voucherForms});
const ReportRegistrar cashBookRegistrar({"cash-book",
                                         "--account CODE [--sub-account CODE] --unit N [--from D] [--to D]",
                                         "現預金入力（現金・預金出納帳）",
                                         {},
                                         cashBook});

} // namespace

int cmdCheckVouchers(Context& ctx) {
    openAndLogin(ctx, /*writes=*/true); // the check repairs tax classes
    openDataPath(ctx);
    auto result = vouchers::checkVouchers(ctx.store);
    if (result.clearedTaxClasses > 0)
        std::cout << "税区分のない科目から税区分を " << result.clearedTaxClasses << " 件削除しました。\n";
    if (result.findings.empty()) {
        std::cout << vouchers::kMsgCheckClean << "\n";
        return 0;
    }
    std::cout << "部門,伝票番号,枝番,日付,借方科目コード,借方補助科目,貸方科目コード,貸方補助科目,メモ\n";
    for (const auto& f : result.findings)
        std::cout << f.unit << "," << f.number << "," << f.subNo << "," << f.date.toIsoString() << "," << f.debitCode
                  << "," << f.debitSub << "," << f.creditCode << "," << f.creditSub << "," << f.memo << "\n";
    return 1;
}

} // namespace koeki::cli
