#include "compute/line_groups.h"

#include "core/apportionment.h"
#include "core/total_lines.h"
#include "core/working_copy.h"

#include <array>
#include <map>

namespace koeki::compute {

using store::Db;
using store::Store;
using util::Money;

namespace {

// The sums of one group; eight per key: class × on-or-after the first day × unequal amounts.
struct Bucket {
    Money debit, credit;
    std::int64_t lines = 0;
};
using Buckets = std::array<Bucket, 8>;

using Key = std::array<std::string, 5>; // debit, credit, debit sub, credit sub, description

class Grouper {
public:
    Grouper(const Period& period, const std::function<bool(const LineGroup&)>& visit) : period_(period), visit_(visit) {}

    bool stopped() const { return stopped_; }

    // The run of lines read in index order: a new key closes the previous one.
    bool sameKey(const std::array<std::string_view, 5>& k) const {
        for (std::size_t i = 0; i < k.size(); ++i)
            if (key_[i] != k[i])
                return false;
        return true;
    }
    void startRun(const std::array<std::string_view, 5>& k) {
        flush(key_, run_);
        for (std::size_t i = 0; i < k.size(); ++i)
            key_[i].assign(k[i]);
    }
    const Key& key() const { return key_; }

    // One line's class, from its date and marks; false when the line is ignored.
    bool classify(std::int64_t hizuke, bool adjusting, bool unsettled) {
        if (hizuke != lastDate_) {
            lastDate_ = hizuke;
            date_ = util::Date::fromInt(static_cast<int>(hizuke));
        }
        cls_ = classifyLine(period_, date_, adjusting, unsettled);
        fromOrLater_ = !(date_ < period_.from);
        return cls_ != LineClass::Ignored;
    }

    // A line of the run's key as the unit counts it (after dividing), in the class classify set.
    void add(Money debit, Money credit) { add(run_, debit, credit); }
    // A line on other accounts than the run's (the reversal onto the offset account).
    void addApart(const Key& key, Money debit, Money credit) { add(apart_[key], debit, credit); }

    void finish() {
        flush(key_, run_);
        for (auto& [key, buckets] : apart_)
            flush(key, buckets);
    }

private:
    void add(Buckets& b, Money debit, Money credit) {
        auto& bucket = b[(cls_ == LineClass::Period ? 4 : 0) + (fromOrLater_ ? 2 : 0) + (debit != credit ? 1 : 0)];
        bucket.debit += debit;
        bucket.credit += credit;
        ++bucket.lines;
    }

    void flush(const Key& key, Buckets& buckets) {
        for (std::size_t i = 0; i < buckets.size(); ++i) {
            Bucket& b = buckets[i];
            if (b.lines == 0)
                continue;
            if (!stopped_) {
                LineGroup g;
                g.cls = i & 4 ? LineClass::Period : LineClass::Opening;
                g.fromOrLater = (i & 2) != 0;
                g.unequal = (i & 1) != 0;
                g.debitCode = key[0];
                g.creditCode = key[1];
                g.debitSub = key[2];
                g.creditSub = key[3];
                g.description = key[4];
                g.debit = b.debit;
                g.credit = b.credit;
                g.lines = b.lines;
                stopped_ = !visit_(g);
            }
            b = Bucket();
        }
    }

    const Period& period_;
    const std::function<bool(const LineGroup&)>& visit_;
    bool stopped_ = false;
    Key key_;
    Buckets run_{};
    std::map<Key, Buckets> apart_;
    std::int64_t lastDate_ = -1;
    util::Date date_;
    LineClass cls_ = LineClass::Ignored;
    bool fromOrLater_ = false;
};

// Most marks are empty: a NULL is read as 0 without building a value first.
std::int64_t intAt(const store::Statement& st, int i) {
    return st.nullAt(i) ? 0 : st.intAt(i);
}

std::optional<Money> amountAt(const store::Statement& st, int i) {
    if (st.nullAt(i))
        return std::nullopt;
    return Money(st.intAt(i));
}

Money orZero(const std::optional<Money>& m) {
    return m.value_or(Money());
}

bool isZero(const std::optional<Money>& m) {
    return !m || m->isZero();
}

// Columns read: 0 FlgT, 1 Lcode, 2 Rcode, 3 LHcode, 4 RHcode, 5 tekiyou1, 6 hizuke, 7 FlgU, 8 FlgV,
// 9 FlgW, 10 Lkingaku, 11 Rkingaku, 12 SNo: every one is in the Keisan index.
const char* kColumns = "FlgT, Lcode, Rcode, LHcode, RHcode, tekiyou1, hizuke, FlgU, FlgV, FlgW, Lkingaku, Rkingaku, SNo";
const char* kIndexOrder = " ORDER BY Lcode, Rcode, LHcode, RHcode, tekiyou1";

// Reads the next row's key and class; false when the line is ignored.
bool readRow(const store::Statement& st, Grouper& g) {
    std::array<std::string_view, 5> key{st.textViewAt(1), st.textViewAt(2), st.textViewAt(3), st.textViewAt(4),
                                        st.textViewAt(5)};
    if (!g.sameKey(key))
        g.startRun(key);
    return g.classify(intAt(st, 6), intAt(st, 7) == 1, intAt(st, 8) == 1);
}

void unitGroups(Store& store, int unit, Grouper& g) {
    const core::RatioTable ratios = core::loadRatioTable(store);
    auto st = store.prepare(std::string("SELECT ") + kColumns + " FROM " + Store::qualified(Db::AAA, "denpyou1") +
                            " WHERE FlgT IN (0, ?)" + kIndexOrder);
    st.bind(1, store::Value{std::int64_t(unit)});
    core::DecidingSide side;
    bool sideKnown = false;
    std::array<std::string, 2> sideKey;
    while (!g.stopped() && st.step()) {
        if (!readRow(st, g))
            continue;
        auto debit = amountAt(st, 10), credit = amountAt(st, 11);
        if (intAt(st, 0) == 0) {
            // A common line: the unit's share on both sides; a share of nothing is no line.
            if (!sideKnown || sideKey[0] != g.key()[0] || sideKey[1] != g.key()[1]) {
                sideKey = {g.key()[0], g.key()[1]};
                sideKnown = true;
                side = core::decidingSide(ratios, sideKey[0], sideKey[1]);
            }
            if (auto shared = core::apportionLine(side, unit, {debit, credit})) {
                debit = shared->debit;
                credit = shared->credit;
            }
            if (isZero(debit) && isZero(credit))
                continue;
        }
        g.add(orZero(debit), orZero(credit));
    }
}

void totalGroups(Store& store, bool eliminateMarked, Grouper& g) {
    const core::TotalSetup setup = core::loadTotalSetup(store);
    if (setup.units.empty())
        return;
    auto st = store.prepare(std::string("SELECT ") + kColumns + " FROM " + Store::qualified(Db::AAA, "denpyou1") +
                            kIndexOrder);
    core::DecidingSide side;
    bool sideKnown = false;
    std::array<std::string, 2> sideKey;
    while (!g.stopped() && st.step()) {
        const std::int64_t unit = intAt(st, 0);
        const bool common = unit == 0;
        if (!common && (!setup.columnOf.contains(static_cast<int>(unit)) || intAt(st, 12) >= core::kTotalReversalBand))
            continue;
        if (!readRow(st, g))
            continue;
        const auto debit = amountAt(st, 10), credit = amountAt(st, 11);
        const bool marked = eliminateMarked && intAt(st, 9) == 1;
        if (common) {
            // Every listed unit's share, as the merge writes one line per unit.
            if (!sideKnown || sideKey[0] != g.key()[0] || sideKey[1] != g.key()[1]) {
                sideKey = {g.key()[0], g.key()[1]};
                sideKnown = true;
                side = core::decidingSide(setup.ratios, sideKey[0], sideKey[1]);
            }
            for (int u : setup.units) {
                auto share = core::apportionLine(side, u, {debit, credit});
                if (!share || (isZero(share->debit) && isZero(share->credit)))
                    continue;
                g.add(orZero(share->debit), orZero(share->credit));
                if (marked)
                    g.add(-orZero(share->debit), -orZero(share->credit));
            }
            continue;
        }
        if (isZero(debit) && isZero(credit))
            continue;
        g.add(orZero(debit), orZero(credit));
        const Key& key = g.key();
        if (auto codes = core::reversalCodes(setup, key[0], key[1]))
            g.addApart({codes->first, codes->second, key[2], key[3], key[4]}, -orZero(debit), -orZero(credit));
        else if (marked)
            g.add(-orZero(debit), -orZero(credit));
    }
}

// Unit 0 before the total processing: the lines of its voucher working copy as they are.
void workCopyGroups(Store& store, Grouper& g) {
    auto st = store.prepare(std::string("SELECT ") + kColumns + " FROM " + Store::qualified(Db::WWW, "denpyou1"));
    while (!g.stopped() && st.step()) {
        if (!readRow(st, g))
            continue;
        g.add(orZero(amountAt(st, 10)), orZero(amountAt(st, 11)));
    }
}

} // namespace

void forEachLineGroup(Store& store, const core::Session& session, const Period& period,
                      const std::function<bool(const LineGroup&)>& visit) {
    Grouper g(period, visit);
    if (session.currentUnit != 0)
        unitGroups(store, session.currentUnit, g);
    else if (session.totalDone)
        totalGroups(store, session.eliminateMarked, g);
    else
        workCopyGroups(store, g);
    g.finish();
}

} // namespace koeki::compute
