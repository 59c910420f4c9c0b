// A deterministic stand-in for libFuzzer, so every fuzz target also runs in the test suite without
// clang: each seed input of the corpus folder as it is, then `runs` inputs made from them by
// seeded mutations (bytes changed, deleted, repeated, and tokens that broke readers before: quotes,
// separators, NUL, bytes that are neither Shift_JIS nor UTF-8, amounts of 14 digits and more).
// Usage: fuzz_run_<target> CORPUS_DIR [RUNS [SEED]]. A target aborts on a broken property.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

struct Rng {
    std::uint64_t s;
    std::uint64_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
};

const std::string kTokens[] = {",",
                               "\"",
                               "\"\"",
                               "\r\n",
                               "\n",
                               "\r",
                               std::string(1, '\0'),
                               "\xff",
                               "\x83",
                               "\x81\x40",
                               "\xe3\x81",
                               "\xe3\x81\x82",
                               "\xEF\xBB\xBF",
                               "-",
                               "△",
                               "12345678901234",
                               "9999999999999",
                               "-9999999999999",
                               "9223372036854775807",
                               "9223372036854775808",
                               "10.5",
                               "1,000",
                               "abc",
                               "　",
                               " ",
                               "\t",
                               "コード",
                               "20160331",
                               "2016/04/01",
                               "777",
                               "\x1b"};

std::string mutate(std::string s, Rng& rng) {
    const int steps = 1 + static_cast<int>(rng.below(4));
    for (int i = 0; i < steps; ++i) {
        const std::size_t pos = rng.below(s.size() + 1);
        switch (rng.below(5)) {
        case 0:
            if (!s.empty())
                s[rng.below(s.size())] = static_cast<char>(rng.below(256));
            break;
        case 1: {
            s.insert(pos, kTokens[rng.below(std::size(kTokens))]);
            break;
        }
        case 2:
            if (pos < s.size())
                s.erase(pos, 1 + rng.below(std::min<std::size_t>(16, s.size() - pos)));
            break;
        case 3: { // repeat a line
            const std::size_t start = s.rfind('\n', pos == 0 ? 0 : pos - 1);
            const std::size_t from = start == std::string::npos ? 0 : start + 1;
            const std::size_t end = s.find('\n', from);
            const std::string line = s.substr(from, end == std::string::npos ? std::string::npos : end - from + 1);
            s.insert(from, line);
            break;
        }
        default:
            s.resize(pos); // cut short
        }
    }
    if (s.size() > 65536)
        s.resize(65536);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR [RUNS [SEED]]\n", argv[0]);
        return 2;
    }
    const long runs = argc > 2 ? std::atol(argv[2]) : 200;
    Rng rng{argc > 3 ? std::strtoull(argv[3], nullptr, 10) | 1 : 0x9E3779B97F4A7C15ull};
    std::vector<std::string> seeds;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(argv[1]))
        if (e.is_regular_file())
            files.push_back(e.path());
    std::sort(files.begin(), files.end()); // the same order on every machine
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (seeds.empty())
        seeds.emplace_back();
    for (const auto& s : seeds)
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    for (long i = 0; i < runs; ++i) {
        const std::string input = mutate(seeds[rng.below(seeds.size())], rng);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }
    std::printf("%zu seeds, %ld mutated inputs: no fault\n", seeds.size(), runs);
    return 0;
}
