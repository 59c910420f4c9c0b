// Writes a generated corporation year into a program directory, for trying the windows by hand:
//   make_year HOME [LINES] [SEED] [CHART]
// HOME becomes an installation with the data path 2016/ (chart 1 the 公益 template, 2 the 一般 one,
// 3 the 令和6年 one), units 1 to 3 and about LINES voucher lines; the login is 4817.
#include "corporation_year.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_year HOME [LINES] [SEED] [CHART]\n");
        return 2;
    }
    std::string home = argv[1];
    if (home.back() != '/')
        home += '/';
    const long long lines = argc > 2 ? std::atoll(argv[2]) : 2000;
    const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 7;
    const int chart = argc > 4 ? std::atoi(argv[4]) : 1;
    try {
        const auto summary = koeki::bench::generateCorporationYear(home, lines, "", seed, chart);
        std::printf("%s: %lld vouchers, %lld lines\n", home.c_str(), static_cast<long long>(summary.vouchers),
                    static_cast<long long>(summary.lines));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_year: %s\n", e.what());
        return 1;
    }
    return 0;
}
