// Fuzz target: the chart import (kamoku.CSV, kamoku2.CSV). The first byte chooses the file the
// rest of the input replaces; the other file stays as the export wrote it. Any input is taken or
// refused with a Refusal that leaves the chart and the units' rows as they were: never a crash,
// another exception, or a partial change.
#include "core/startup.h"
#include "masters/chart_propagation.h"
#include "masters/chart_tools.h"
#include "masters/units.h"
#include "support/installation.h"
#include "util/errors.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace koeki;

namespace {

const char* const kFiles[] = {"kamoku.CSV", "kamoku2.CSV"};

struct Fixture {
    test::Installation inst;
    std::string folder;
    std::string pristine[2];
    Fixture() {
        auto& s = inst.store;
        masters::openUnitRegistration(s);
        masters::saveUnit(s, {1, "一般会計", 1});
        masters::executeUnitRegistration(s, inst.home(), 1);
        if (!core::initialiseDataPath(s, inst.session, util::Date::fromYmd(2016, 5, 1)))
            std::abort();
        masters::propagateChart(s, inst.session, true);
        folder = inst.home() + "chart/";
        std::filesystem::create_directories(folder);
        masters::exportChartCsv(s, folder);
        for (int i = 0; i < 2; ++i) {
            std::ifstream in(folder + kFiles[i], std::ios::binary);
            pristine[i].assign(std::istreambuf_iterator<char>(in), {});
        }
    }
    void write(int i, const std::string& bytes) {
        std::ofstream(folder + kFiles[i], std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string chart() {
        std::string out;
        for (const char* sql :
             {R"(SELECT * FROM "AAA"."kamoku" ORDER BY code)", R"(SELECT * FROM "AAA"."kamoku2" ORDER BY SNo)",
              R"(SELECT * FROM "AAA"."hojokamoku" ORDER BY kamoku_CD, hojo_CD)",
              R"(SELECT B_ID, code FROM "AAA"."Mkamoku" ORDER BY B_ID, code)"})
            for (const auto& r : inst.store.query(sql)) {
                for (const auto& v : r.values()) {
                    out += store::isNull(v) ? std::string("∅") : store::asText(v);
                    out += ',';
                }
                out += '\n';
            }
        return out;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fx;
    if (size == 0)
        return 0;
    const int file = data[0] % 2;
    fx.write(file, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    fx.write(1 - file, fx.pristine[1 - file]);
    const std::string before = fx.chart();
    try {
        masters::importChartCsv(fx.inst.store, fx.folder);
    } catch (const Refusal&) {
        if (fx.chart() != before) {
            std::fprintf(stderr, "a refused chart file changed the chart\n");
            std::abort();
        }
        return 0;
    }
    // Taken: put the template chart back for the next input (a later input starts from it).
    fx.write(0, fx.pristine[0]);
    fx.write(1, fx.pristine[1]);
    try {
        masters::importChartCsv(fx.inst.store, fx.folder);
    } catch (const Refusal&) {
    }
    return 0;
}
