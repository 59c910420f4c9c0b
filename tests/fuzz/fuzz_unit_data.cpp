// Fuzz target: the unit import reading another installation's folder. The input changes values of
// the folder's voucher lines of unit 2 (any field, to NULL, integers of any size, reals, text with
// any bytes, blobs). The import either takes the folder, and then every stored line of the unit
// keeps the voucher rules (typed amounts of at most 13 digits, dates in the year, numbers in the
// unit's range, balanced vouchers, text without NUL), or refuses it with a Refusal that leaves the
// data path as it was. Never a crash, another exception, or a partial change.
#include "core/startup.h"
#include "corporation_year.h"
#include "support/temp_home.h"
#include "util/errors.h"
#include "util/money.h"
#include "vouchers/maintenance.h"
#include "vouchers/unit_data.h"
#include "vouchers/voucher_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace koeki;

namespace {

struct Site {
    test::TempDir dir;
    store::Store s;
    core::Session session;
    void open() {
        if (!core::openProgramDirectory(s, session, dir.str()) || !core::login(s, session, "4817").accepted)
            std::abort();
        core::readProgramHeader(s, session);
        if (!core::initialiseDataPath(s, session, util::Date::fromYmd(2016, 5, 1)))
            std::abort();
        vouchers::renumberCounted(s, session, 1);
    }
};

struct Fixture {
    Site a, b;
    test::TempDir folderDir;
    std::string folder;
    store::Store f;
    Fixture() {
        bench::generateCorporationYear(a.dir.str(), 300);
        std::filesystem::copy(a.dir.str(), b.dir.str(), std::filesystem::copy_options::recursive);
        a.open();
        b.open();
        folder = folderDir.str() + "out/";
        std::filesystem::create_directories(folder);
        vouchers::exportUnitData(a.s, a.session, folder, {2});
        f.attach(store::Db::AAA, folder, true);
        f.exec(R"(CREATE TABLE "AAA"."pristine" AS SELECT * FROM "AAA"."denpyou1")");
    }
    std::string dump(store::Store& s, const char* sql) {
        std::string out;
        for (const auto& r : s.query(sql)) {
            for (const auto& v : r.values())
                out += (store::isNull(v) ? std::string("∅") : store::asText(v)) + ",";
            out += '\n';
        }
        return out;
    }
    std::string home() {
        return dump(b.s, R"(SELECT * FROM "AAA"."denpyou1" ORDER BY SNo, Sub_No)") +
               dump(b.s, R"(SELECT * FROM "AAA"."Mkamoku" WHERE B_ID=2 ORDER BY code)");
    }
};

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fx;
    std::size_t p = 0;
    auto byte = [&]() -> unsigned { return p < size ? data[p++] : 0u; };
    auto bytes = [&](std::size_t n) {
        std::string out;
        while (n-- > 0 && p < size)
            out += static_cast<char>(data[p++]);
        return out;
    };

    fx.f.exec(R"(DELETE FROM "AAA"."denpyou1")");
    fx.f.exec(R"(INSERT INTO "AAA"."denpyou1" SELECT * FROM "AAA"."pristine")");
    std::vector<std::int64_t> rows;
    for (const auto& r : fx.f.query(R"(SELECT rowid FROM "AAA"."denpyou1" ORDER BY rowid)"))
        rows.push_back(store::asInt(r.at(0)));
    const int changes = 1 + static_cast<int>(byte() % 4);
    for (int k = 0; k < changes && !rows.empty(); ++k) {
        const std::int64_t row = rows[((byte() << 8) | byte()) % rows.size()];
        const std::string column = store::Store::quoteIdent(vouchers::voucherFieldName(static_cast<int>(byte() % 17)));
        std::string target = "?";
        store::Value value;
        switch (byte() % 6) {
        case 0:
            break; // NULL
        case 1: {
            std::int64_t n = 0;
            std::string b = bytes(8);
            std::memcpy(&n, b.data(), std::min<std::size_t>(8, b.size()));
            value = n;
            break;
        }
        case 2: {
            double d = 0;
            std::string b = bytes(8);
            std::memcpy(&d, b.data(), std::min<std::size_t>(8, b.size()));
            value = d;
            break;
        }
        case 3:
            value = bytes(byte() % 24);
            break;
        case 4:
            value = std::int64_t(byte()) - 100;
            break;
        default:
            value = bytes(byte() % 8);
            target = "CAST(? AS BLOB)";
        }
        try {
            fx.f.exec(R"(UPDATE "AAA"."denpyou1" SET )" + column + "=" + target + " WHERE rowid=?", {value, row});
        } catch (const std::exception&) {
            // A change the folder's own keys refuse (two lines with one number) is no input.
        }
    }

    const std::string before = fx.home();
    try {
        vouchers::importUnitData(fx.b.s, fx.b.session, fx.folder, 2);
    } catch (const Refusal&) {
        if (fx.home() != before)
            fault("a refused folder changed the data path");
        return 0;
    }
    const std::string limit = std::to_string(util::kMaxVoucherAmount);
    auto bad = fx.b.s.queryOne(
        R"(SELECT count(*) FROM "AAA"."denpyou1" WHERE FlgT=2 AND (
             typeof(Lkingaku) NOT IN ('integer', 'null') OR typeof(Rkingaku) NOT IN ('integer', 'null')
             OR abs(Lkingaku) > )" +
        limit + " OR abs(Rkingaku) > " + limit + R"(
             OR typeof(hizuke) <> 'integer' OR hizuke < 20160401 OR SNo < 20001 OR SNo > 29999
             OR typeof(SNo) <> 'integer' OR typeof(Sub_No) <> 'integer'
             OR instr(CAST(tekiyou1 AS BLOB), x'00') > 0 OR instr(CAST(tekiyou2 AS BLOB), x'00') > 0))");
    if (store::asInt(bad->at(0)) != 0)
        fault("a line breaking the voucher rules was stored");
    if (fx.b.s.queryOne(R"(SELECT SNo FROM "AAA"."denpyou1" WHERE FlgT=2 GROUP BY SNo
                           HAVING total(Lkingaku) <> total(Rkingaku) LIMIT 1)"))
        fault("an unbalanced voucher was stored");
    return 0;
}
