// report sub-account-totals …, description-totals … and pl-cf-check …: the three views the trial
// balance window opens, printed.
#include "report_registry.h"

#include "books/book_totals.h"
#include "books/general_ledger.h"
#include "util/errors.h"

namespace koeki::cli {

namespace {

reports::Report subAccountTotals(Context& ctx) {
    auto account = ctx.args.option("--account").value_or("");
    computeUnit(ctx, /*writes=*/false);
    return books::subAccountTotalsReport(ctx.store, ctx.session, account);
}

reports::Report descriptionTotals(Context& ctx) {
    auto account = ctx.args.option("--account");
    if (!account)
        throw Refusal("--account で入力科目のコードを指定してください。");
    computeUnit(ctx, /*writes=*/false);
    auto computed = books::computedAccount(ctx.store, *account);
    if (!computed || computed->level != 0)
        throw Refusal("科目コード " + *account + " は入力科目ではありません。");
    if (auto group = ctx.args.option("--description")) {
        books::prepareLedgerLines(ctx.store, ctx.session);
        books::buildDescriptionDetails(ctx.store, *account);
        return books::descriptionDetailReport(ctx.store, ctx.session, *group);
    }
    return books::descriptionTotalsReport(ctx.store, ctx.session, *account);
}

reports::Report plCfCheck(Context& ctx) {
    computeUnit(ctx, /*writes=*/false);
    return books::plCfCheckReport(ctx.store, ctx.session);
}

const char* kPeriod = "--unit N [--from D] [--to D] [--adjust 0|1|2] [--unsettled 0|1]";

const ReportRegistrar subAccountRegistrar({"sub-account-totals", std::string(kPeriod) + " [--account CODE]",
                                           "補助科目による金額集計", {}, subAccountTotals});
const ReportRegistrar descriptionRegistrar({"description-totals",
                                            std::string(kPeriod) + " --account CODE [--description TEXT]",
                                            "摘要名による金額集計（--description: その明細書）", {},
                                            descriptionTotals});
const ReportRegistrar plCfRegistrar({"pl-cf-check", kPeriod, "損益科目と資金科目のチェック一覧", {}, plCfCheck});

} // namespace

} // namespace koeki::cli
