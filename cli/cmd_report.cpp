// report trial-balance …: the same figures and rows the trial balance window prints.
#include "cli.h"

#include "books/trial_balance.h"
#include "render/report_painter.h"
#include "render/report_tables.h"
#include "util/errors.h"

#include <QGuiApplication>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <iostream>
#include <memory>

namespace koeki::cli {

namespace {

// Painting needs a GUI application; without a display it paints offscreen.
std::unique_ptr<QGuiApplication> guiApplication() {
    if (QGuiApplication::instance())
        return {};
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        // Qt wants a private runtime folder; a command-line run may have none.
        std::string dir = "/tmp/koeki-runtime-" + std::to_string(getuid());
        mkdir(dir.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    static int argc = 1;
    static char name[] = "koeki-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

int cmdReport(Context& ctx) {
    if (ctx.args.positional.size() != 1 || ctx.args.positional[0] != "trial-balance")
        throw Refusal(
            "使い方: koeki-cli report trial-balance --unit N [--from D] [--to D] [--adjust 0|1|2] "
            "[--unsettled 0|1] [--view bs|pl-previous|funds|pl-budget] [--sub-accounts] --format pdf|xlsx|csv "
            "[-o FILE]");
    auto format = ctx.args.option("--format").value_or("");
    if (format != "pdf" && format != "xlsx" && format != "csv")
        throw Refusal("--format には pdf、xlsx、csv のいずれかを指定してください。");
    auto out = ctx.args.option("-o");
    if (!out)
        out = ctx.args.option("--output");
    if (!out && format != "csv")
        throw Refusal("-o で出力ファイルを指定してください。");

    const std::pair<const char*, books::TrialBalanceView> views[] = {
        {"bs", books::TrialBalanceView::BalanceSheet},
        {"pl-previous", books::TrialBalanceView::NetAssetsPrevious},
        {"funds", books::TrialBalanceView::Funds},
        {"pl-budget", books::TrialBalanceView::NetAssetsBudget}};
    auto viewName = ctx.args.option("--view").value_or("bs");
    std::optional<books::TrialBalanceView> view;
    for (const auto& [name, v] : views)
        if (viewName == name)
            view = v;
    if (!view)
        throw Refusal("--view には bs、pl-previous、funds、pl-budget のいずれかを指定してください。");

    computeUnit(ctx, /*writes=*/false);

    auto report = books::trialBalanceReport(ctx.store, ctx.session, *view, ctx.args.flag("--sub-accounts"),
                                            books::loadTrialBalanceOptions(ctx.store));
    if (format == "csv") {
        std::string text = render::reportCsv(report);
        if (out) {
            std::ofstream f(*out, std::ios::binary);
            f << text;
            if (!f)
                throw Refusal("ファイルに書き込めませんでした: " + *out);
        } else {
            std::cout << text;
        }
        return 0;
    }
    if (format == "xlsx") {
        render::writeReportXlsx(report, *out);
        return 0;
    }
    auto app = guiApplication();
    render::writePdf(report, QString::fromStdString(*out));
    return 0;
}

} // namespace koeki::cli
