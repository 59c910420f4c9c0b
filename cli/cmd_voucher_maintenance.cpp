// maintenance replace-code|move-unit|set-tax-class|change-tax-class|delete|renumber, unit export|import,
// convert-export
#include "cli.h"

#include "core/unit_choice.h"
#include "util/errors.h"
#include "vouchers/conversion_export.h"
#include "vouchers/maintenance.h"
#include "vouchers/unit_data.h"
#include "vouchers/voucher_load.h"
#include "vouchers/voucher_numbers.h"

#include <filesystem>
#include <iostream>

namespace koeki::cli {

namespace {

// Shown after each refusal for a missing or malformed maintenance option, so the user sees every
// action's form at once; load is the only action that takes a second word on the line (its
// folder).
constexpr const char* kMaintenanceUsage =
    "使い方: koeki-cli maintenance replace-code --from CODE[:SUB] --to CODE[:SUB] [--from-date D --to-date D] "
    "[--unit U]\n"
    "        koeki-cli maintenance move-unit --vouchers N-M --to-unit U [--from-unit U]\n"
    "        koeki-cli maintenance set-tax-class --account CODE --class K|none [--side debit|credit]\n"
    "        koeki-cli maintenance change-tax-class --from K --to K\n"
    "        koeki-cli maintenance delete --vouchers N-M\n"
    "        koeki-cli maintenance renumber [--numbering 0|1]\n"
    "        koeki-cli maintenance load DIR --from-date D --to-date D";

// Every maintenance number has a floor of 0 and a ceiling of max (999999 unless the caller narrows
// it); numberText gets the option name as well as the text.
int number(const std::string& name, const std::string& text, int max = 999999) {
    return numberText(name, text, 0, max);
}

// Reads an option that must be present and refuses with the usage text when it is absent. Callers
// also use it on options they have already seen, to get the parse and the range check against max.
int required(const Context& ctx, const std::string& name, int max = 999999) {
    auto v = ctx.args.option(name);
    if (!v)
        throw Refusal(std::string(name) + " を指定してください。\n" + kMaintenanceUsage);
    return number(name, *v, max);
}

// Takes --vouchers as N-M or as a single N. Without a dash, find gives npos, so both halves are
// the whole text: "120" gives {120,120} and "100-150" gives {100,150}. A range that holds no
// stored voucher is refused, with the stored numbers listed, before move-unit or delete touch
// anything.
std::pair<int, int> voucherRange(Context& ctx) {
    auto v = ctx.args.option("--vouchers");
    if (!v)
        throw Refusal(std::string("--vouchers N-M を指定してください。\n") + kMaintenanceUsage);
    auto dash = v->find('-');
    std::pair<int, int> range{number("--vouchers", v->substr(0, dash)),
                              number("--vouchers", dash == std::string::npos ? *v : v->substr(dash + 1))};
    if (vouchers::vouchersInRange(ctx.store, range.first, range.second) == 0)
        throw Refusal("伝票番号 " + *v + " の伝票はありません。" + vouchers::storedNumbersText(ctx.store));
    return range;
}

// Splits CODE[:SUB] and checks lengths only. The code must be exactly 5 characters, and when a
// colon is present the sub part must be 1 to 3 characters. "12345" gives an empty sub, "12345:01"
// gives "01", and "12345:" or "1234" are refused.
std::pair<std::string, std::string> codeAndSub(const std::string& name, const std::string& text) {
    auto colon = text.find(':');
    std::string code = text.substr(0, colon), sub = colon == std::string::npos ? "" : text.substr(colon + 1);
    if (code.size() != 5 || (colon != std::string::npos && (sub.empty() || sub.size() > 3)))
        throw Refusal(name + " には 5 桁の科目コード（補助コードは :3 桁）を指定してください: " + text);
    return {code, sub};
}

// An absent date option gives nullopt, which the callers store as is in the filter. A present but
// unparsable date refuses rather than being dropped.
std::optional<util::Date> dateOption(const Context& ctx, const std::string& name) {
    auto v = ctx.args.option(name);
    if (!v)
        return std::nullopt;
    auto d = util::Date::parse(*v);
    if (!d)
        throw Refusal(name + " には日付（YYYY-MM-DD）を指定してください: " + *v);
    return d;
}

// Common vouchers (unit 0) belong to no unit's login.
void checkUnit(Context& ctx, int unit) {
    if (unit == 0)
        return;
    // For any other unit, the session must pass core::unitAccessRefusal, and its refusal text is
    // thrown unchanged.
    if (auto refusal = core::unitAccessRefusal(ctx.store, ctx.session, unit))
        throw Refusal(*refusal);
}

} // namespace

int cmdMaintenance(Context& ctx) {
    // positional[0] is the action name and any folder follows it, so load expects two words and
    // every other action expects exactly one.
    const bool load = !ctx.args.positional.empty() && ctx.args.positional[0] == "load";
    if (ctx.args.positional.size() != (load ? 2u : 1u))
        throw Refusal(kMaintenanceUsage);
    const std::string& op = ctx.args.positional[0];
    // Every action here writes, so login asks for write access; all the option checks below
    // therefore run only after a successful login.
    openAndLogin(ctx, /*writes=*/true);
    openDataPath(ctx);
    if (load) {
        // Both dates are required for load. In replace-code and set-tax-class the same options are
        // optional and only fill the filter.
        auto from = dateOption(ctx, "--from-date"), to = dateOption(ctx, "--to-date");
        if (!from || !to)
            throw Refusal(kMaintenanceUsage);
        // The folder is positional[1]; load prints the result's message rather than a
        // MaintenanceResult summary.
        auto r = vouchers::loadVouchersFromFolder(ctx.store, ctx.session, ctx.args.positional[1], *from, *to);
        std::cout << r.message << "\n";
        return 0;
    }
    vouchers::MaintenanceResult r;
    if (op == "replace-code") {
        auto from = ctx.args.option("--from"), to = ctx.args.option("--to");
        if (!from || !to)
            throw Refusal(kMaintenanceUsage);
        // Both codes are checked before the filter is built, so a malformed --to refuses even when
        // --from is fine.
        auto [fromCode, fromSub] = codeAndSub("--from", *from);
        auto [toCode, toSub] = codeAndSub("--to", *to);
        vouchers::LineFilter filter;
        filter.from = dateOption(ctx, "--from-date");
        filter.to = dateOption(ctx, "--to-date");
        // --unit is optional. When given, it must be in 0..core::kHighestUnit and, unless it is 0,
        // accessible to this session.
        if (ctx.args.option("--unit")) {
            filter.unit = required(ctx, "--unit", core::kHighestUnit);
            checkUnit(ctx, *filter.unit);
        }
        // The replacement goes in as a list of one mapping: from code, from sub, to code, to sub.
        r = vouchers::replaceCodes(ctx.store, {{fromCode, fromSub, toCode, toSub}}, filter);
    } else if (op == "move-unit") {
        // The range is checked first, so an empty range refuses before any unit is looked at. The
        // target unit and the optional source unit both go through checkUnit.
        auto [first, last] = voucherRange(ctx);
        int to = required(ctx, "--to-unit", core::kHighestUnit);
        checkUnit(ctx, to);
        std::optional<int> from;
        if (ctx.args.option("--from-unit")) {
            from = required(ctx, "--from-unit", core::kHighestUnit);
            checkUnit(ctx, *from);
        }
        r = vouchers::moveVouchersToUnit(ctx.store, ctx.session, first, last, to, from);
    } else if (op == "set-tax-class") {
        auto code = ctx.args.option("--account");
        auto cls = ctx.args.option("--class");
        if (!code || !cls)
            throw Refusal(kMaintenanceUsage);
        std::optional<int> taxClass;
        // "none" leaves taxClass empty; any other text must be a number from 0 to 99.
        if (*cls != "none")
            taxClass = number("--class", *cls, 99);
        // 0 means no --side was given; debit is passed as 1 and credit as 2.
        int side = 0;
        if (auto s = ctx.args.option("--side")) {
            if (*s != "debit" && *s != "credit")
                throw Refusal("--side には debit か credit を指定してください。");
            side = *s == "debit" ? 1 : 2;
        }
        vouchers::LineFilter filter;
        filter.from = dateOption(ctx, "--from-date");
        filter.to = dateOption(ctx, "--to-date");
        r = vouchers::setAccountTaxClass(ctx.store, ctx.session, *code, taxClass, side, filter);
    } else if (op == "change-tax-class") {
        // Presence is tested here so that a missing code gets the tax-code message instead of the
        // generic usage from required.
        if (!ctx.args.option("--from") || !ctx.args.option("--to"))
            throw Refusal(vouchers::kMsgTaxCodesMissing);
        r = vouchers::changeTaxClass(ctx.store, required(ctx, "--from", 99), required(ctx, "--to", 99));
    } else if (op == "delete") {
        auto [first, last] = voucherRange(ctx);
        r = vouchers::deleteVoucherRangeCounted(ctx.store, first, last);
    } else if (op == "renumber") {
        // --numbering, when given, must be 0 or 1. Without it, the session's current numbering
        // mode is passed, so the numbers are reassigned under the mode already in use.
        int mode = ctx.args.option("--numbering") ? required(ctx, "--numbering", 1) : ctx.session.numberingMode;
        r = vouchers::renumberCounted(ctx.store, ctx.session, mode);
    } else {
        throw Refusal(kMaintenanceUsage);
    }
    // Every action except load reports through the same summary line.
    std::cout << r.summary << "\n";
    return 0;
}

int cmdUnitData(Context& ctx) {
    constexpr const char* usage = "使い方: koeki-cli unit export|import DIR --unit U [--unit U]...";
    if (ctx.args.positional.size() != 2)
        throw Refusal(usage);
    const std::string& op = ctx.args.positional[0];
    const std::string& dir = ctx.args.positional[1];
    if (op != "export" && op != "import")
        throw Refusal(usage);
    auto unitTexts = ctx.args.all("--unit");
    // export accepts one or more --unit; import accepts exactly one and uses units.front().
    if (unitTexts.empty() || (op == "import" && unitTexts.size() != 1))
        throw Refusal(usage);
    // Only import opens the data for writing.
    openAndLogin(ctx, /*writes=*/op == "import");
    openDataPath(ctx);
    std::vector<int> units;
    for (const auto& t : unitTexts) {
        // Each unit is range-checked and access-checked in turn, so one refused unit stops the
        // command before anything is exported or imported.
        units.push_back(number("--unit", t, core::kHighestUnit));
        checkUnit(ctx, units.back());
    }
    // Like the chart export and the backup, the export makes its folder when there is none.
    if (op == "export" && ctx.session.numberingMode == 1 && !dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
    }
    auto r = op == "export" ? vouchers::exportUnitData(ctx.store, ctx.session, dir, units)
                            : vouchers::importUnitData(ctx.store, ctx.session, dir, units.front());
    std::cout << r.summary << "\n";
    return 0;
}

int cmdConvertExport(Context& ctx) {
    if (ctx.args.positional.size() != 1)
        throw Refusal("使い方: koeki-cli convert-export DIR");
    // convert-export logs in with write access even though it produces files. It prints each file
    // the conversion lists, one per line, and then the summary.
    openAndLogin(ctx, /*writes=*/true);
    openDataPath(ctx);
    auto r = vouchers::conversionExport(ctx.store, ctx.args.positional[0]);
    for (const auto& f : r.files)
        std::cout << f << "\n";
    std::cout << r.summary << "\n";
    return 0;
}

} // namespace koeki::cli
