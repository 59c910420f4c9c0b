// report NAME …: any registered report, as PDF, xlsx or CSV.
#include "report_registry.h"

#include "render/report_painter.h"
#include "render/report_tables.h"
#include "store/output_file.h"
#include "util/errors.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace koeki::cli {

namespace {

std::vector<ReportCommand>& registry() {
    static std::vector<ReportCommand> commands;
    return commands;
}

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

ReportRegistrar::ReportRegistrar(ReportCommand command) {
    auto& commands = registry();
    commands.push_back(std::move(command));
    std::sort(commands.begin(), commands.end(),
              [](const ReportCommand& a, const ReportCommand& b) { return a.name < b.name; });
}

const std::vector<ReportCommand>& reportCommands() {
    return registry();
}

const ReportCommand* findReportCommand(const std::string& name) {
    for (const auto& c : registry())
        if (c.name == name)
            return &c;
    return nullptr;
}

// Files go through the output-file guard: never onto a database, never half a file.
// The file asked for with -o / --output; without one a PDF or workbook lands in the current folder,
// named after the report and unit (CSV goes to standard output).
static std::optional<std::string> outputPath(const Context& ctx, const std::string& format) {
    auto out = ctx.args.option("-o");
    if (!out)
        out = ctx.args.option("--output");
    if (!out && format != "csv") {
        std::string name = ctx.args.positional.empty() ? "report" : ctx.args.positional.front();
        if (auto unit = ctx.args.option("--unit"))
            name += "-" + *unit;
        out = name + "." + format;
    }
    return out;
}

void writeReportOutput(Context& ctx, const reports::Report& report) {
    const auto format = ctx.args.option("--format").value_or("");
    const auto out = outputPath(ctx, format);
    const bool named = !ctx.args.option("-o") && !ctx.args.option("--output");
    if (format == "csv") {
        std::string text = render::reportCsv(report);
        if (out)
            store::writeOutputBytes(*out, text);
        else
            std::cout << text;
        return;
    }
    if (format == "xlsx") {
        store::writeOutputFile(*out, [&](const std::string& temp) { render::writeReportXlsx(report, temp); });
        if (named)
            std::cout << "出力しました: " << *out << "\n";
        return;
    }
    // Refused before Qt starts, so a refusal costs nothing.
    if (auto why = store::outputFileRefusal(*out))
        throw Refusal(*why);
    auto app = guiApplication();
    store::writeOutputFile(*out,
                           [&](const std::string& temp) { render::writePdf(report, QString::fromStdString(temp)); });
    if (named)
        std::cout << "出力しました: " << *out << "\n";
}

void writeDocumentOutput(Context& ctx, const reports::Document& document) {
    const auto format = ctx.args.option("--format").value_or("");
    const auto out = outputPath(ctx, format);
    if (out && !ctx.args.option("-o") && !ctx.args.option("--output"))
        std::cout << "出力ファイル: " << *out << "\n";
    if (format == "csv") {
        std::string text = render::documentCsv(document);
        if (out)
            store::writeOutputBytes(*out, text);
        else
            std::cout << text;
        return;
    }
    if (format == "xlsx") {
        store::writeOutputFile(*out, [&](const std::string& temp) { render::writeDocumentXlsx(document, temp); });
        return;
    }
    if (auto why = store::outputFileRefusal(*out))
        throw Refusal(*why);
    auto app = guiApplication();
    store::writeOutputFile(*out,
                           [&](const std::string& temp) { render::writePdf(document, QString::fromStdString(temp)); });
}

int cmdReport(Context& ctx) {
    if (ctx.args.flag("--list")) {
        for (const auto& c : reportCommands())
            std::cout << c.name << "\t" << c.description << "\n";
        return 0;
    }
    const ReportCommand* command =
        ctx.args.positional.size() == 1 ? findReportCommand(ctx.args.positional[0]) : nullptr;
    if (!command)
        throw Refusal("帳票の名前を指定してください（koeki-cli report --list で一覧を表示します）。");
    if (command->buildDocument && ctx.args.flag("--check")) {
        // Only the check before printing: nothing is written.
        command->buildDocument(ctx);
        return 0;
    }
    auto format = ctx.args.option("--format").value_or("");
    if (format != "pdf" && format != "xlsx" && format != "csv")
        throw Refusal("--format には pdf、xlsx、csv のいずれかを指定してください。");

    if (command->buildDocument)
        writeDocumentOutput(ctx, command->buildDocument(ctx));
    else
        writeReportOutput(ctx, command->build(ctx));
    return 0;
}

} // namespace koeki::cli
