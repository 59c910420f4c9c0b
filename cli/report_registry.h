#pragma once
// The reports koeki-cli can print. Each report family registers itself from its own file with a
// static ReportRegistrar, so `koeki-cli report --list` names every report and `report NAME` finds it.
#include "cli.h"
#include "reports/report.h"

#include <functional>
#include <string>
#include <vector>

namespace koeki::cli {

struct ReportCommand {
    std::string name;        // "trial-balance"
    std::string options;     // the report's own options for the usage text
    std::string description; // what it prints, in Japanese
    std::vector<std::string> flags; // its options that take no value ("--sub-accounts")
    // Computes what the report needs and returns its model; a refusal is a Refusal.
    std::function<reports::Report(Context&)> build;
};

const std::vector<ReportCommand>& reportCommands();
const ReportCommand* findReportCommand(const std::string& name);

struct ReportRegistrar {
    explicit ReportRegistrar(ReportCommand command);
};

// The options every report takes: --format pdf|xlsx|csv and -o FILE (CSV may go to standard output).
inline constexpr const char* kCommonReportOptions = "--format pdf|xlsx|csv [-o FILE]";

// Writes the report in the chosen format to -o FILE (or CSV to standard output).
void writeReportOutput(Context& ctx, const reports::Report& report);

} // namespace koeki::cli
