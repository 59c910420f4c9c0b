// report quarterly --quarter 1|2|3|4: the quarterly report (定期報告書) of a unit, one statement.
#include "report_registry.h"

#include "core/unit_choice.h"
#include "statements/quarterly_report.h"
#include "util/errors.h"

namespace koeki::cli {

namespace {

reports::Report quarterly(Context& ctx) {
    std::string q = ctx.args.option("--quarter").value_or("");
    if (q.size() != 1 || q[0] < '1' || q[0] > '4')
        throw Refusal("--quarter には 1 から 4 のいずれかを指定してください。");
    const std::pair<const char*, statements::QuarterStatement> names[] = {
        {"bs", statements::QuarterStatement::BalanceSheet},
        {"net-assets", statements::QuarterStatement::NetAssets},
        {"funds", statements::QuarterStatement::Funds}};
    std::string which = ctx.args.option("--statement").value_or("bs");
    std::optional<statements::QuarterStatement> statement;
    for (const auto& [name, s] : names)
        if (which == name)
            statement = s;
    if (!statement)
        throw Refusal("--statement には bs、net-assets、funds のいずれかを指定してください。");
    statements::QuarterlyPrintOptions o;
    std::string zero = ctx.args.option("--zero").value_or("1");
    if (zero.size() != 1 || zero[0] < '0' || zero[0] > '2')
        throw Refusal("--zero には 0（する）、1（しない・正式）、2（しない・略式）のいずれかを指定してください。");
    o.zeroRows = zero[0] - '0';
    o.smallAccounts = ctx.args.flag("--small-accounts");

    openAndLogin(ctx, /*writes=*/false);
    openDataPath(ctx);
    const int unit = numberOption(ctx, "--unit", 0, core::kHighestUnit);
    // Unit 0 holds the combined figures only after the total processing of this session.
    if (unit == 0)
        throw Refusal(core::kMsgNeedsUnit);
    chooseUnit(ctx, unit);
    const int quarter = q[0] - '1';
    auto figures = statements::computeQuarterly(ctx.store, ctx.session, quarter);
    return statements::quarterlyReport(ctx.store, ctx.session, figures, quarter, *statement, o);
}

const ReportRegistrar registrar({"quarterly",
                                 "--unit N --quarter 1|2|3|4 [--statement bs|net-assets|funds] [--zero 0|1|2] "
                                 "[--small-accounts]",
                                 "四半期報告書（定期報告書）",
                                 {"--small-accounts"},
                                 quarterly});

} // namespace

} // namespace koeki::cli
