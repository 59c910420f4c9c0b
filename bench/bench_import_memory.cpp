// Peak memory and time of the carry-forward, previous-year actuals and mapping imports on a large
// bad file: each reads row by row and must stop at the first bad row, so neither the file's size
// nor its shape (an unclosed quote, no line breaks, a run of commas, a bad second line before
// hundreds of megabytes) may show in the memory. Each import runs in a child process of its own,
// whose peak resident size is reported beside the baseline of an idle child.
//   bench_import_memory [MB]     (default 200)
#include "budget/budget_csv.h"
#include "core/startup.h"
#include "corporation_year.h"
#include "statements/convert_standard.h"
#include "util/errors.h"
#include "yearend/carry_forward.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace koeki;
namespace fs = std::filesystem;

namespace {

struct Shape {
    const char* name;
    std::string head; // the first bytes; the rest of the file repeats `fill`
    std::string fill;
};

void writeFile(const std::string& path, const Shape& shape, std::size_t bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << shape.head;
    std::string block;
    while (block.size() < (1 << 20))
        block += shape.fill;
    for (std::size_t written = shape.head.size(); written < bytes; written += block.size())
        out << block;
}

// Runs `work` in a child and reports the child's peak resident size and the wall time.
void measure(const char* what, const std::function<std::string()>& work) {
    int fds[2];
    if (pipe(fds) != 0)
        std::abort();
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string message = work();
        for (std::size_t at; (at = message.find("\r\n")) != std::string::npos;)
            message.replace(at, 2, " ");
        message = message.substr(0, 200);
        if (write(fds[1], message.data(), message.size()) < 0)
            _exit(2);
        _exit(0);
    }
    close(fds[1]);
    std::string message;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        message.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    rusage u{};
    wait4(pid, &status, 0, &u);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("  %-14s peak %7.1f MB  %6.2f s  %s\n", what, u.ru_maxrss / 1024.0, s, message.c_str());
    std::fflush(stdout);
}

std::string refusalOf(const std::function<void()>& f) {
    try {
        f();
        return "taken (no refusal)";
    } catch (const Refusal& r) {
        return r.what();
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t mb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
    const fs::path dir = fs::temp_directory_path() / ("koeki-bench-import-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string home = (dir / "home").string() + "/";
    bench::generateCorporationYear(home, 200);
    // Each child opens the installation itself: no database connection crosses the fork.
    struct Site {
        store::Store store;
        core::Session session;
        explicit Site(const std::string& home) {
            core::openProgramDirectory(store, session, home);
            core::login(store, session, "4817");
            core::readProgramHeader(store, session);
            core::initialiseDataPath(store, session, util::Date::fromYmd(2016, 5, 1));
        }
    };

    const Shape shapes[] = {
        {"unclosed quote", "\"10110\",\"\",\"5\r\n", "0123456789abcdef\r\n"},
        {"no line break", "10110", "0123456789abcdef"},
        {"commas", "10110", ",,,,,,,,,,,,,,,,"},
        {"bad 2nd line", "10110,,1\r\nabc,def,ghi\r\n", "10120,,1\r\n"},
    };
    std::printf("bad files of %zu MB; each import in a child process\n", mb);
    measure("idle child", [&] {
        Site site(home);
        return std::string("baseline: the installation opened, nothing read");
    });
    for (const auto& shape : shapes) {
        const std::string file = (dir / "bad.csv").string();
        writeFile(file, shape, mb << 20);
        std::printf("%s:\n", shape.name);
        measure("carry-forward", [&] {
            Site site(home);
            std::ifstream in(file, std::ios::binary);
            return yearend::importCarryForwardCsv(site.store, 1, in, "bad.csv").message;
        });
        measure("actuals", [&] {
            Site site(home);
            return refusalOf([&] { budget::importActualsCsvFile(site.store, site.session, 1, file); });
        });
        measure("mapping", [&] { return refusalOf([&] { statements::readMappingFile(file); }); });
        fs::remove(file);
    }
    fs::remove_all(dir);
    return 0;
}
