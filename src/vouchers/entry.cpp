#include "vouchers/entry.h"

#include "store/schema.h"
#include "util/text.h"

#include <cstdio>

namespace koeki::vouchers {

using store::Db;
using store::Store;
using store::Transaction;
using store::Value;
using util::Money;

EntryAccountLookup lookupEntryAccount(Store& store, const std::string& code) {
    auto r = store.queryOne("SELECT code, \"科目名\", FlgA, FlgB, FlgD, FlgF, FlgH FROM " +
                                Store::qualified(Db::WWW, "kamoku") + " WHERE code=?",
                            {code});
    if (!r)
        return {std::nullopt, kMsgUnknownAccountCode};
    if (r->isNull("FlgA") || r->getInt("FlgA") != 0)
        return {std::nullopt, kMsgHeadingAccount};
    std::int64_t h = r->getInt("FlgH");
    if (r->getInt("FlgB") == 2 && h >= 21 && h <= 49)
        return {std::nullopt, kMsgLinkedAccount};
    AccountChoice a;
    a.code = r->getText("code");
    a.name = util::removeBlanks(r->getText("科目名"));
    a.hasSubAccounts = r->getInt("FlgD") == 1;
    if (!r->isNull("FlgF"))
        a.defaultTax = static_cast<int>(r->getInt("FlgF"));
    return {a, ""};
}

std::optional<AccountChoice> entryAccount(Store& store, const std::string& code) {
    return lookupEntryAccount(store, code).account;
}

std::optional<std::string> entrySubAccountName(Store& store, const std::string& accountCode,
                                               const std::string& subCode) {
    auto r = store.queryOne("SELECT \"補助科目名\" FROM " + Store::qualified(Db::WWW, "hojokamoku") +
                                " WHERE kamoku_CD=? AND hojo_CD=?",
                            {accountCode, subCode});
    if (!r)
        return std::nullopt;
    return util::removeBlanks(r->getText("補助科目名"));
}

std::string taxClassName(const core::Session& session, std::optional<int> taxClass) {
    if (!taxClass || *taxClass < 0 || *taxClass >= static_cast<int>(session.taxClassLabels.size()))
        return "";
    return session.taxClassLabels[static_cast<std::size_t>(*taxClass)];
}

std::string amountKeystroke(const std::string& current, char key) {
    if (key == '.')
        return current;
    if (key == '/')
        return current + "000";
    return current + key;
}

std::optional<std::string> yearRefusal(int year) {
    if (year > 3000)
        return std::string(kMsgYearTooLate);
    return std::nullopt;
}

std::optional<std::string> monthRefusal(int month) {
    if (month < 1 || month > 12)
        return std::string(kMsgMonthAgain);
    return std::nullopt;
}

EntryBuffer::EntryBuffer(Store& store, const core::Session& session) : store_(store), session_(session) {
    Transaction tx(store_);
    store_.dropTable(Db::WWW, "wkdenpyo");
    store_.createTable(Db::WWW, store::schema::wkdenpyo());
    tx.commit();
    clear();
}

void EntryBuffer::clear() {
    rows_.fill(EntryRow{});
    sync();
}

void EntryBuffer::load(const std::vector<LoadedLine>& lines) {
    rows_.fill(EntryRow{});
    std::size_t k = 0;
    for (const auto& l : lines) {
        if (k >= rows_.size())
            break;
        EntryRow& r = rows_[k++];
        auto side = [&](EntrySide& s, const Side& from, const std::string& name, std::optional<int> defaultTax) {
            s.code = from.code;
            s.name = name;
            s.subCode = from.subCode;
            if (!from.subCode.empty())
                s.subName = entrySubAccountName(store_, from.code, from.subCode).value_or("");
            s.amount = from.amount;
            s.taxClass = from.taxClass;
            s.defaultTax = defaultTax;
        };
        side(r.debit, l.line.debit, l.debitName, l.debitDefaultTax);
        side(r.credit, l.line.credit, l.creditName, l.creditDefaultTax);
        r.description1 = l.line.description1;
        r.description2 = l.line.description2;
        r.unit = l.unit;
        r.internalMark = l.line.internalMark;
        r.adjusting = l.adjusting;
        r.unitName = l.unit == 0 ? kCommonUnitName : l.unitName;
    }
    // The rows after the voucher's lines carry its unit.
    for (std::size_t i = k; i < rows_.size() && !lines.empty(); ++i) {
        rows_[i].unit = lines.front().unit;
        rows_[i].unitName = lines.front().unit == 0 ? kCommonUnitName : lines.front().unitName;
    }
    refreshTaxClassNames();
}

void EntryBuffer::loadRows(const std::vector<EntryRow>& rows) {
    rows_.fill(EntryRow{});
    for (std::size_t i = 0; i < rows.size() && i < rows_.size(); ++i)
        rows_[i] = rows[i];
    refreshTaxClassNames();
}

void EntryBuffer::clearSide(int row, bool debit) {
    EntrySide& s = debit ? rows_[row].debit : rows_[row].credit;
    s = EntrySide{};
    sync();
}

void EntryBuffer::setAccount(int row, bool debit, const AccountChoice& account) {
    EntrySide& s = debit ? rows_[row].debit : rows_[row].credit;
    s.code = account.code;
    s.name = account.name;
    s.defaultTax = account.defaultTax;
    if (!account.hasSubAccounts) {
        s.subCode.clear();
        s.subName.clear();
    }
    sync();
}

std::optional<std::string> EntryBuffer::creditAmountEntered(int row, bool commonVoucher) {
    EntryRow& r = rows_[row];
    if (!r.debit.code.empty() && !r.credit.amount)
        r.credit.amount = r.debit.amount;
    sync();
    if (commonVoucher && r.credit.amount != r.debit.amount)
        return std::string(kMsgCommonCompoundLine);
    return std::nullopt;
}

bool EntryBuffer::applyDefaultTax(int row, bool debit, bool codeChanged) {
    EntrySide& s = debit ? rows_[row].debit : rows_[row].credit;
    bool toClass = s.defaultTax.has_value();
    if (!s.defaultTax)
        s.taxClass.reset();
    else if (codeChanged && !s.taxClass)
        s.taxClass = s.defaultTax;
    refreshTaxClassNames();
    return toClass;
}

void EntryBuffer::copyPreviousRow(int row) {
    if (row < 1 || row >= kEntryRows)
        return;
    const EntryRow& p = rows_[row - 1];
    EntryRow& r = rows_[row];
    r.debit = p.debit;
    r.credit = p.credit;
    r.description1 = p.description1;
    r.description2 = p.description2;
    r.unit = p.unit;
    r.adjusting = p.adjusting;
    sync();
}

std::optional<std::string> EntryBuffer::insertRow(int row) {
    if (row < 0 || row >= kEntryRows - 1 || rows_[kEntryRows - 1].hasCode())
        return std::string(kMsgNoMoreRows);
    for (int i = kEntryRows - 1; i > row; --i)
        rows_[i] = rows_[i - 1];
    rows_[row] = EntryRow{};
    rows_[row].unit = rows_[row + 1].unit;
    rows_[row].unitName = rows_[row + 1].unitName;
    sync();
    return std::nullopt;
}

void EntryBuffer::deleteRow(int row) {
    if (row < 0 || row >= kEntryRows)
        return;
    EntryRow last;
    last.unit = rows_[row].unit;
    last.unitName = rows_[row].unitName;
    for (int i = row; i < kEntryRows - 1; ++i)
        rows_[i] = rows_[i + 1];
    rows_[kEntryRows - 1] = last;
    sync();
}

void EntryBuffer::refreshTaxClassNames() {
    for (auto& r : rows_) {
        r.debit.taxClassName = taxClassName(session_, r.debit.taxClass);
        r.credit.taxClassName = taxClassName(session_, r.credit.taxClass);
    }
    sync();
}

Money EntryBuffer::debitTotal() const {
    Money m;
    for (const auto& r : rows_)
        m += r.debit.amount.value_or(Money());
    return m;
}

Money EntryBuffer::creditTotal() const {
    Money m;
    for (const auto& r : rows_)
        m += r.credit.amount.value_or(Money());
    return m;
}

Voucher EntryBuffer::toVoucher(int number, util::Date date, int unit, bool adjusting, bool unsettled) const {
    Voucher v;
    v.number = number;
    v.date = date;
    v.unit = unit;
    v.adjusting = adjusting;
    v.unsettled = unsettled;
    for (int i = 0; i < kEntryRows; ++i) {
        const EntryRow& r = rows_[i];
        if (!r.debit.amount && !r.credit.amount && !r.hasCode())
            continue;
        Line l;
        l.subNo = i + 1;
        l.debit = {r.debit.code, r.debit.subCode, r.debit.amount, r.debit.taxClass};
        l.credit = {r.credit.code, r.credit.subCode, r.credit.amount, r.credit.taxClass};
        l.description1 = r.description1;
        l.description2 = r.description2;
        l.internalMark = r.internalMark.value_or(0);
        v.lines.push_back(std::move(l));
    }
    return v;
}

void EntryBuffer::sync() {
    Transaction tx(store_);
    store_.emptyTable(Db::WWW, "wkdenpyo");
    auto ins =
        store_.prepare("INSERT INTO " + Store::qualified(Db::WWW, "wkdenpyo") +
                       " (SNo, Sub_No, Lcode, Rcode, LHcode, RHcode, Lkamoku, Rkamoku, LHkamoku, RHkamoku, LKingaku, "
                       "RKingaku, LflgS, RflgS, LkubunS, RkubunS, flgT, flgU, flgW, LflgF, RflgF, Bumonmei) VALUES "
                       "(0,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    auto money = [](const std::optional<Money>& m) { return m ? Value{m->yen()} : Value{}; };
    auto opt = [](const std::optional<int>& i) { return i ? Value{std::int64_t(*i)} : Value{}; };
    for (int i = 0; i < kEntryRows; ++i) {
        const EntryRow& r = rows_[i];
        ins.reset();
        ins.bindAll({double(i + 1),
                     r.debit.code,
                     r.credit.code,
                     r.debit.subCode,
                     r.credit.subCode,
                     r.debit.name,
                     r.credit.name,
                     r.debit.subName,
                     r.credit.subName,
                     money(r.debit.amount),
                     money(r.credit.amount),
                     opt(r.debit.taxClass),
                     opt(r.credit.taxClass),
                     r.debit.taxClassName,
                     r.credit.taxClassName,
                     opt(r.unit),
                     r.adjusting ? Value{std::int64_t(1)} : Value{},
                     opt(r.internalMark),
                     opt(r.debit.defaultTax),
                     opt(r.credit.defaultTax),
                     r.unitName});
        ins.step();
    }
    tx.commit();
}

std::vector<std::string> entryUnitNames(const core::Session& session) {
    std::vector<std::string> names(session.unitNames.begin(), session.unitNames.end());
    names[0] = kCommonUnitName;
    return names;
}

void applyDisplayMarks(Store& store, int unit) {
    if (unit < 0 || unit > 20)
        return;
    char column[8];
    std::snprintf(column, sizeof column, "B%02d", unit);
    store.exec("UPDATE " + Store::qualified(Db::WWW, "kamoku") + " SET FlgJ=(SELECT " + column + " FROM " +
               Store::qualified(Db::AAA, "kamoku") + " k WHERE k.code=" + Store::qualified(Db::WWW, "kamoku") +
               ".code)");
}

} // namespace koeki::vouchers
