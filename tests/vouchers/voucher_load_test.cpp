// Loading a period's vouchers from another data folder: each source voucher gets the next free
// number of its unit, nothing is merged, and a second load appends again.
#include "support/installation.h"
#include "util/errors.h"
#include "vouchers/voucher_load.h"

#include <gtest/gtest.h>

using namespace koeki;
using util::Date;

namespace {

void line(store::Store& s, int sno, int sub, int date, int unit, int amount) {
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT, FlgW)
              VALUES (?, ?, ?, '50110', '10110', ?, ?, ?, 0))",
           {std::int64_t(sno), std::int64_t(sub), std::int64_t(date), std::int64_t(amount), std::int64_t(amount),
            std::int64_t(unit)});
}

std::string numbers(store::Store& s, const std::string& where) {
    std::string out;
    for (const auto& r : s.query("SELECT SNo, Sub_No, Lkingaku FROM \"AAA\".\"denpyou1\" WHERE " + where +
                                 " ORDER BY SNo, Sub_No"))
        out += store::asText(r.at(0)) + "/" + store::asText(r.at(1)) + "=" + store::asText(r.at(2)) + " ";
    return out;
}

TEST(VoucherLoadTest, EachSourceVoucherTakesTheNextNumberOfItsUnit) {
    test::Installation office, daily;
    office.session.numberingMode = 1;
    for (int n = 20001; n <= 20015; ++n)
        line(office.store, n, 1, 20160410, 2, 1);
    // The folder in daily use: unit 2 and unit 3 vouchers in May, one outside the period, one
    // voucher whose lines start at 2, and a common voucher.
    line(daily.store, 20016, 1, 20160502, 2, 100);
    line(daily.store, 20016, 2, 20160502, 2, 101);
    line(daily.store, 20017, 2, 20160503, 2, 200);
    line(daily.store, 30001, 1, 20160504, 3, 300);
    line(daily.store, 30002, 1, 20160701, 3, 999);
    line(daily.store, 990001, 1, 20160505, 0, 500);

    auto r = vouchers::loadVouchersFromFolder(office.store, office.session, daily.home() + "2016/",
                                              Date::fromYmd(2016, 5, 1), Date::fromYmd(2016, 5, 31));
    EXPECT_EQ(r.lines, 5);
    EXPECT_EQ(r.vouchers, 4);
    EXPECT_EQ(r.message, "5件の仕訳の読み込みが完了しました。\n二度読み込みをすると、重複読込になりますのでご注意ください。");
    EXPECT_EQ(numbers(office.store, "SNo>20015"), "20016/1=100 20016/2=101 20017/2=200 30001/1=300 990001/1=500 ");

    vouchers::loadVouchersFromFolder(office.store, office.session, daily.home() + "2016/", Date::fromYmd(2016, 5, 1),
                                     Date::fromYmd(2016, 5, 31));
    EXPECT_EQ(numbers(office.store, "FlgT=3"), "30001/1=300 30002/1=300 ");

    // A line on the internal-transaction account with unequal sides is not let in.
    office.store.exec(R"(INSERT INTO "AAA"."kamoku" (code, "科目名", FlgA, FlgB, FlgG) VALUES ('61000', '他会計振替額', 0, 2, 30))");
    daily.store.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT, FlgW)
                        VALUES (20018, 1, 20160520, '50110', '61000', 2790, 212300, 2, 0),
                               (20018, 2, 20160520, '10110', NULL, 209510, NULL, 2, 0))");
    std::string before = numbers(office.store, "1=1");
    try {
        vouchers::loadVouchersFromFolder(office.store, office.session, daily.home() + "2016/", Date::fromYmd(2016, 5, 1),
                                         Date::fromYmd(2016, 5, 31));
        ADD_FAILURE() << "loaded";
    } catch (const Refusal& e) {
        EXPECT_EQ(std::string(e.what()), "読込先の内部取引の科目の行は借方と貸方を同じ金額にしてください（伝票番号【20018】の番号【1】）。"
                                         "読み込めません。何も変更していません。");
    }
    EXPECT_EQ(numbers(office.store, "1=1"), before);

    EXPECT_THROW(vouchers::loadVouchersFromFolder(office.store, office.session, office.home() + "2016/",
                                                  Date::fromYmd(2016, 5, 1), Date::fromYmd(2016, 5, 31)),
                 Refusal);
    EXPECT_THROW(vouchers::loadVouchersFromFolder(office.store, office.session, office.home() + "none/",
                                                  Date::fromYmd(2016, 5, 1), Date::fromYmd(2016, 5, 31)),
                 Refusal);
    EXPECT_EQ(numbers(office.store, "1=1"), before);

    EXPECT_FALSE(vouchers::lastVoucherLoad(office.store));
    vouchers::saveVoucherLoad(office.store, {"/srv/daily/2016/", Date::fromYmd(2016, 5, 1), Date::fromYmd(2016, 5, 31)});
    auto saved = vouchers::lastVoucherLoad(office.store);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->folder, "/srv/daily/2016/");
    EXPECT_EQ(saved->to, Date::fromYmd(2016, 5, 31));
}

} // namespace
