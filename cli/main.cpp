// koeki-cli: every operation of the program that can run without a window.
#include "cli.h"
#include "command_line.h"

#include "core/directories.h"
#include "core/passwords.h"
#include "core/startup.h"
#include "util/errors.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace koeki::cli {

std::optional<std::string> Args::option(const std::string& name) const {
    auto it = options.find(name);
    if (it == options.end())
        return std::nullopt;
    return it->second;
}

std::vector<std::string> Args::all(const std::string& name) const {
    std::vector<std::string> out;
    auto [a, b] = options.equal_range(name);
    for (auto it = a; it != b; ++it)
        out.push_back(it->second);
    return out;
}

bool Args::flag(const std::string& name) const {
    return options.count(name) > 0;
}

int numberOption(const Context& ctx, const std::string& name, int lowest, int highest, std::optional<int> fallback) {
    auto v = ctx.args.option(name);
    if (!v) {
        if (!fallback)
            throw Refusal(name + " を指定してください。");
        return *fallback;
    }
    return numberText(name, *v, lowest, highest);
}

int numberText(const std::string& name, const std::string& text, int lowest, int highest) {
    // The whole text must be the number: "1x" is not unit 1.
    const std::string range = std::to_string(lowest) + "～" + std::to_string(highest);
    std::string digits = text;
    const bool negative = !digits.empty() && digits[0] == '-';
    if (negative)
        digits.erase(0, 1);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        throw Refusal(name + " には " + range + " の数値を指定してください: " + text);
    const long long n = (negative ? -1 : 1) * std::stoll(digits);
    if (n < lowest || n > highest)
        throw Refusal(name + " には " + range + " の数値を指定してください: " + text);
    return static_cast<int>(n);
}

std::vector<int> numberList(const std::string& name, const std::string& text, int lowest, int highest) {
    std::vector<int> out;
    for (std::size_t start = 0;;) {
        const auto comma = text.find(',', start);
        const int n = numberText(name, text.substr(start, comma == std::string::npos ? comma : comma - start),
                                 lowest, highest);
        if (std::find(out.begin(), out.end(), n) != out.end())
            throw Refusal(name + " に " + std::to_string(n) + " が二度指定されています。");
        out.push_back(n);
        if (comma == std::string::npos)
            return out;
        start = comma + 1;
    }
}

std::string readPasswordFile(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line))
        throw Refusal("パスワードファイルを読めません: " + path);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return line;
}

// Asks on the terminal without echoing what is typed.
std::optional<std::string> promptPassword(const char* prompt) {
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    std::cerr << prompt << std::flush;
    termios saved{};
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::cerr << "\n";
    return line;
}

void openAndLogin(Context& ctx, bool writes) {
    std::string home = core::resolveProgramDirectory(ctx.args.home);
    if (!core::openProgramDirectory(ctx.store, ctx.session, home))
        throw Refusal(core::kMsgNoEnvironment);
    // The password never comes from the command line, where every user of the machine can read it.
    std::optional<std::string> password;
    if (ctx.args.passwordFile)
        password = readPasswordFile(*ctx.args.passwordFile);
    else if (const char* env = std::getenv("KOEKI_PASSWORD"); env && *env)
        password = env;
    bool accepted = false;
    if (password) {
        accepted = core::login(ctx.store, ctx.session, *password).accepted;
    } else {
        // While no password is set the default one opens; otherwise a terminal is asked.
        accepted = core::login(ctx.store, ctx.session, core::kDefaultUserPassword).accepted;
        if (!accepted)
            if (auto typed = promptPassword("パスワード: "))
                accepted = core::login(ctx.store, ctx.session, *typed).accepted;
    }
    if (!accepted)
        throw Refusal(core::kMsgWrongPassword);
    if (writes && ctx.session.viewOnly)
        throw Refusal(kMsgViewOnly);
    core::readProgramHeader(ctx.store, ctx.session);
}

} // namespace koeki::cli

int main(int argc, char** argv) {
    // Accounting data is confidential: whatever the program creates is its owner's alone.
    umask(077);
    using namespace koeki;
    using namespace koeki::cli;
    try {
        return runCommandLine(argc, argv);
    } catch (const Refusal& r) {
        std::cerr << r.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "処理中にエラーが発生しました: " << e.what() << "\n";
        return 3;
    }
}
