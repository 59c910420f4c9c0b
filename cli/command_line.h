#pragma once
// The command line of koeki-cli: one table of commands whose usage lines declare the options the
// parser accepts, and from which every command's help and the manual page are printed.
#include "cli.h"

#include <string>
#include <vector>

namespace koeki::cli {

// One command, or one action of a command ("maintenance replace-code").
struct CommandSpec {
    std::string path;        // "compute", "maintenance replace-code"
    std::string positionals; // "FILE", "export|import DIR"
    std::string options;     // "--unit N [--from D] [--eliminate]": brackets mark the optional ones
    std::string description; // what it does, in Japanese
    int (*run)(Context&) = nullptr;
};

// An option as a usage line declares it.
struct OptionDecl {
    std::string name;  // "--unit", "-o"
    std::string value; // "N", "pdf|xlsx|csv"; empty for a switch
    bool required = false;
    bool repeats = false;
};

// Reads the options of a usage line; `switches` names options that take no value even when a word
// follows them.
std::vector<OptionDecl> declaredOptions(const std::string& usage, const std::vector<std::string>& switches = {});

const std::vector<CommandSpec>& commandSpecs();

// Parses the line and runs the command: 0 done, 1 refused, 2 a fault of the command line, 3 an error.
int runCommandLine(int argc, char** argv);

// The general help (every command in one line each).
std::string generalHelp();
// The manual page in roff: the general help, then every command's and every report's own help.
std::string manualPage();

} // namespace koeki::cli
