#pragma once
// The reports koeki-cli can print. Each report family registers itself from its own file with a
// static ReportRegistrar, so `koeki-cli report --list` names every report and `report NAME` finds it.
#include "cli.h"
#include "reports/document.h"
#include "reports/report.h"
#include "statements/activity_statement.h"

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
    // Instead of build: a report of several parts (the settlement package, the 附属明細書).
    std::function<reports::Document(Context&)> buildDocument = {};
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
void writeDocumentOutput(Context& ctx, const reports::Document& document);

// The activity statement's figures of --unit, computed for `period`; for unit 0 the unit breakdown is
// computed first (with --eliminate). The breakdown's tables serve the 内訳表 as well.
statements::ActivityFigures activityFiguresFor(Context& ctx, const ComputedPeriod& period);

// The financial-discipline figures of --unit for the period (report_activity.cpp); computes the unit
// and, for unit 0, its breakdown.
reports::Report financialDisciplineFor(Context& ctx);
// The same for a unit already computed for `period`.
reports::Report financialDisciplineFor(Context& ctx, const ComputedPeriod& period);
// The earlier years' options that report takes.
inline constexpr const char* kDisciplineOptions =
    "[--earlier-balance A2,A3,A4] [--earlier-expenses E2,E3,E4] [--provisions-adjustment N] [--enrichment-fund N] "
    "[--deemed-costs N]";

} // namespace koeki::cli
