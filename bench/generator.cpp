#include "generator.h"

#include <random>
#include <string>
#include <vector>

namespace koeki::bench {

using store::Db;
using store::Store;

void generateVouchers(Store& store, std::int64_t lines, unsigned seed) {
    store::Transaction tx(store);
    std::vector<std::string> assets = {"10100", "10200", "10300", "10400"};
    std::vector<std::string> expenses, incomes;
    if (store.rowCount(Db::AAA, "kamoku") == 0) {
        auto ins = store.prepare("INSERT INTO \"AAA\".\"kamoku\" (code, \"科目名\", FlgB, FlgC, A00, A01, A02, A03) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        for (const auto& a : assets) {
            ins.reset();
            ins.bindAll({a, std::string("資産") + a, std::int64_t(1), std::int64_t(0), std::int64_t(0), std::int64_t(0),
                         std::int64_t(0), std::int64_t(0)});
            ins.step();
        }
        for (int i = 0; i < 20; ++i) {
            std::string code = std::to_string(50100 + i * 100);
            std::int64_t a = 20 + i % 3 * 10, b = 30, c = 100 - a - b;
            ins.reset();
            ins.bindAll({code, "費用" + code, std::int64_t(2), std::int64_t(0), std::int64_t(100), a, b, c});
            ins.step();
        }
        for (int i = 0; i < 6; ++i) {
            std::string code = std::to_string(40100 + i * 100);
            ins.reset();
            ins.bindAll({code, "収益" + code, std::int64_t(2), std::int64_t(1), std::int64_t(100), std::int64_t(34),
                         std::int64_t(33), std::int64_t(33)});
            ins.step();
        }
    }
    for (int i = 0; i < 20; ++i)
        expenses.push_back(std::to_string(50100 + i * 100));
    for (int i = 0; i < 6; ++i)
        incomes.push_back(std::to_string(40100 + i * 100));

    auto last = store.queryOne("SELECT ifnull(max(SNo), 0) FROM \"AAA\".\"denpyou1\"");
    std::int64_t sno = store::asInt(last->at(0));
    std::mt19937 rng(seed);
    auto ins = store.prepare("INSERT INTO \"AAA\".\"denpyou1\" (SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, "
                             "Lkingaku, Rkingaku, tekiyou1, tekiyou2, LflgS, RflgS, FlgT, FlgU, FlgV, FlgW) "
                             "VALUES (?, ?, ?, ?, ?, NULL, NULL, ?, ?, ?, NULL, ?, ?, ?, NULL, NULL, 0)");
    std::int64_t written = 0;
    while (written < lines) {
        ++sno;
        int unit = static_cast<int>(rng() % 3); // 0 common, else unit 1 or 2 (unit 3 gets common lines only)
        int lineCount = 1 + static_cast<int>(rng() % 3);
        int day = static_cast<int>(rng() % 365);
        int month = 4 + day / 31;
        int y = month > 12 ? 2017 : 2016;
        if (month > 12)
            month -= 12;
        std::int64_t date = y * 10000 + month * 100 + 1 + day % 28;
        for (int l = 1; l <= lineCount && written < lines; ++l, ++written) {
            bool expense = rng() % 4 != 0;
            std::string debit = expense ? expenses[rng() % expenses.size()] : assets[rng() % assets.size()];
            std::string credit = expense ? assets[rng() % assets.size()] : incomes[rng() % incomes.size()];
            std::int64_t amount = 100 + static_cast<std::int64_t>(rng() % 500000);
            ins.reset();
            ins.bindAll({sno, std::int64_t(l), date, debit, credit, amount, amount, std::string("ベンチマーク摘要"),
                         std::int64_t(1), std::int64_t(1), std::int64_t(unit)});
            ins.step();
        }
    }
    tx.commit();
    store.exec("PRAGMA \"AAA\".optimize");
}

} // namespace koeki::bench
