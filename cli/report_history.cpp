// history …: the voucher history as a report, and `history verify` for its hash chain.
#include "report_registry.h"

#include "util/errors.h"
#include "vouchers/history.h"
#include "vouchers/history_report.h"
#include "vouchers/voucher_numbers.h"

#include <iostream>

namespace koeki::cli {

namespace {

std::optional<util::Date> dateOption(const Context& ctx, const std::string& name) {
    auto v = ctx.args.option(name);
    if (!v)
        return std::nullopt;
    auto d = util::Date::parse(*v);
    if (!d || !d->isValid())
        throw Refusal(name + " の日付が正しくありません: " + *v);
    return *d;
}

std::optional<util::Money> amountOption(const Context& ctx, const std::string& name) {
    auto v = ctx.args.option(name);
    if (!v)
        return std::nullopt;
    std::string t = *v;
    bool negative = !t.empty() && t[0] == '-';
    if (negative)
        t.erase(0, 1);
    if (t.empty() || t.size() > 13 || t.find_first_not_of("0123456789") != std::string::npos)
        throw Refusal(name + " には金額（13桁までの整数）を指定してください: " + *v);
    std::int64_t yen = std::stoll(t);
    return util::Money(negative ? -yen : yen);
}

reports::Report history(Context& ctx) {
    openAndLogin(ctx, /*writes=*/false);
    openDataPath(ctx);
    vouchers::HistoryQuery q;
    if (ctx.args.option("--voucher"))
        q.voucher = numberOption(ctx, "--voucher", 1, 999999);
    q.entryFrom = dateOption(ctx, "--from");
    q.entryTo = dateOption(ctx, "--to");
    q.voucherFrom = dateOption(ctx, "--voucher-from");
    q.voucherTo = dateOption(ctx, "--voucher-to");
    q.amountMin = amountOption(ctx, "--amount-min");
    q.amountMax = amountOption(ctx, "--amount-max");
    q.account = ctx.args.option("--account").value_or("");
    q.text = ctx.args.option("--text").value_or("");
    auto found = vouchers::searchHistory(ctx.store, q);
    if (found.empty() && q.voucher && vouchers::vouchersInRange(ctx.store, *q.voucher, *q.voucher) == 0)
        throw Refusal("伝票番号 " + std::to_string(*q.voucher) + " の履歴はありません。" +
                      vouchers::storedNumbersText(ctx.store));
    return vouchers::historyReport(ctx.store, ctx.session, q, found);
}

const ReportRegistrar registrar({"history",
                                 "[--voucher N] [--from D] [--to D] [--voucher-from D] [--voucher-to D] "
                                 "[--amount-min X] [--amount-max Y] [--account CODE] [--text T]",
                                 "伝票履歴（訂正・削除の記録。--from/--to は記録日）",
                                 {},
                                 history});

} // namespace

int cmdHistory(Context& ctx) {
    if (ctx.args.positional.size() == 1 && ctx.args.positional[0] == "verify") {
        openAndLogin(ctx, /*writes=*/false);
        openDataPath(ctx);
        if (auto broken = vouchers::verifyHistory(ctx.store)) {
            std::cerr << broken->message << "\n";
            return 1;
        }
        // Without an anchor a cut tail cannot be seen: that is said, and not passed as intact.
        if (auto missing = vouchers::missingAnchorMessage(ctx.store)) {
            std::cerr << *missing << "\n";
            return 1;
        }
        std::int64_t count = vouchers::historyCount(ctx.store);
        auto anchor = vouchers::historyAnchor(ctx.store);
        std::cout << "伝票履歴 " << count << " 件の記録はすべてつながっています。";
        if (anchor && !anchor->lastHash.empty())
            std::cout << "（控え：件数 " << anchor->count << "　最終ハッシュ " << anchor->lastHash << "）";
        std::cout << "\n";
        return 0;
    }
    if (!ctx.args.positional.empty())
        throw Refusal("使い方: koeki-cli history [条件] --format csv|pdf|xlsx [-o FILE] / koeki-cli history verify");
    ctx.args.positional = {"history"};
    return cmdReport(ctx);
}

} // namespace koeki::cli
