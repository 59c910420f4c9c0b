#include "masters/chart_models.h"

#include "widgets/entry_grid.h"

namespace koeki::app {

namespace {

constexpr Qt::Alignment kCentre = Qt::AlignCenter;

GridColumn codeColumn(const QString& title) {
    return {title, 84, Qt::AlignLeft | Qt::AlignVCenter, true, 5};
}
GridColumn nameColumn(const QString& title, int width, int bytes = 40) {
    GridColumn c{title, width};
    c.maxBytes = bytes;
    c.japaneseInput = true;
    c.stretch = true;
    return c;
}
GridColumn flagColumn(const QString& title, int width = 56) {
    GridColumn c{title, width, kCentre};
    c.maxLength = 5;
    c.digitsOnly = true;
    return c;
}

QString flagText(const std::optional<int>& flag) {
    return flag ? QString::number(*flag) : QString();
}

// A typed flag: empty stays empty (apart from 0), anything but a number is not taken.
bool assignFlag(std::optional<int>& flag, const QString& typed) {
    const QString t = typed.trimmed();
    if (t.isEmpty()) {
        flag.reset();
        return true;
    }
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        return false;
    flag = v;
    return true;
}

std::string utf8(const QString& s) {
    return s.trimmed().toStdString();
}

} // namespace

// ---- accounts ----

AccountModel::AccountModel(store::Store& chart, QObject* parent)
    : RecordModel<masters::Account>({codeColumn(QStringLiteral("科目ｺｰﾄﾞ")), nameColumn(QStringLiteral("科目名"), 330),
                                     flagColumn(QStringLiteral("FlgA")), flagColumn(QStringLiteral("FlgB")),
                                     flagColumn(QStringLiteral("FlgC")), flagColumn(QStringLiteral("小科目"), 64),
                                     flagColumn(QStringLiteral("補助科目"), 76), flagColumn(QStringLiteral("FlgG")),
                                     flagColumn(QStringLiteral("FlgH")), flagColumn(QStringLiteral("消費税"), 64)},
                                    parent),
      chart_(chart) {}

std::vector<masters::Account> AccountModel::read() {
    return masters::accounts(chart_);
}

int AccountModel::rowOf(const std::string& code) const {
    for (int r = 0; r < rowCount(); ++r)
        if (row(r).code == code)
            return r;
    return -1;
}

QString AccountModel::text(const masters::Account& a, int column) const {
    switch (column) {
    case Code:
        return QString::fromStdString(a.code);
    case Name:
        return QString::fromStdString(a.name);
    case FlgA:
        return flagText(a.flags.a);
    case FlgB:
        return flagText(a.flags.b);
    case FlgC:
        return flagText(a.flags.c);
    case Small:
        return flagText(a.flags.e);
    case Sub:
        return flagText(a.flags.d);
    case FlgG:
        return flagText(a.flags.g);
    case FlgH:
        return flagText(a.flags.h);
    case Tax:
        return flagText(a.flags.f);
    default:
        return {};
    }
}

bool AccountModel::assign(masters::Account& a, int column, const QString& typed) const {
    switch (column) {
    case Code:
        a.code = utf8(typed);
        return true;
    case Name:
        a.name = typed.toStdString();
        return true;
    case FlgA:
        return assignFlag(a.flags.a, typed);
    case FlgB:
        return assignFlag(a.flags.b, typed);
    case FlgC:
        return assignFlag(a.flags.c, typed);
    case Small:
        return assignFlag(a.flags.e, typed);
    case Sub:
        return assignFlag(a.flags.d, typed);
    case FlgG:
        return assignFlag(a.flags.g, typed);
    case FlgH:
        return assignFlag(a.flags.h, typed);
    case Tax:
        return assignFlag(a.flags.f, typed);
    default:
        return false;
    }
}

std::optional<std::string> AccountModel::store(const masters::Account& row,
                                               const std::optional<masters::Account>& stored) {
    auto refusal = masters::saveAccount(chart_, row, stored ? stored->code : std::string());
    if (!refusal && stored && stored->code != row.code && codeChanged)
        codeChanged();
    return refusal;
}

void AccountModel::remove(const masters::Account& stored) {
    masters::deleteAccount(chart_, stored.code);
}

bool AccountModel::isBlank(const masters::Account& a) const {
    if (!a.code.empty() || !a.name.empty())
        return false;
    for (const auto* f : a.flags.all())
        if (f->has_value())
            return false;
    return true;
}

QVariant AccountModel::foreground(const masters::Account& a) const {
    if (a.flags.d == 1)
        return subAccountRowColour();
    return {};
}

// ---- fund lines ----

FundLineModel::FundLineModel(store::Store& chart, QObject* parent)
    : RecordModel<masters::FundLine>({[] {
                                          GridColumn c{QStringLiteral("連番"), 76, Qt::AlignRight | Qt::AlignVCenter};
                                          c.maxLength = 9;
                                          c.digitsOnly = true;
                                          return c;
                                      }(),
                                      codeColumn(QStringLiteral("科目ｺｰﾄﾞ")), nameColumn(QStringLiteral("科目名"), 360),
                                      flagColumn(QStringLiteral("FlgA")), flagColumn(QStringLiteral("FlgB")),
                                      flagColumn(QStringLiteral("FlgC")), flagColumn(QStringLiteral("小科目"), 64),
                                      flagColumn(QStringLiteral("FlgG")), flagColumn(QStringLiteral("FlgH"))},
                                     parent),
      chart_(chart) {}

std::vector<masters::FundLine> FundLineModel::read() {
    return masters::fundLines(chart_);
}

int FundLineModel::rowOf(int sno) const {
    for (int r = 0; r < rowCount(); ++r)
        if (row(r).sno == sno)
            return r;
    return -1;
}

QString FundLineModel::text(const masters::FundLine& f, int column) const {
    switch (column) {
    case Sno:
        return flagText(f.sno);
    case Code:
        return QString::fromStdString(f.code);
    case Name:
        return QString::fromStdString(f.name);
    case FlgA:
        return flagText(f.flags.a);
    case FlgB:
        return flagText(f.flags.b);
    case FlgC:
        return flagText(f.flags.c);
    case Small:
        return flagText(f.flags.e);
    case FlgG:
        return flagText(f.flags.g);
    case FlgH:
        return flagText(f.flags.h);
    default:
        return {};
    }
}

bool FundLineModel::assign(masters::FundLine& f, int column, const QString& typed) const {
    switch (column) {
    case Sno:
        return assignFlag(f.sno, typed);
    case Code:
        f.code = utf8(typed);
        return true;
    case Name:
        f.name = typed.toStdString();
        return true;
    case FlgA:
        return assignFlag(f.flags.a, typed);
    case FlgB:
        return assignFlag(f.flags.b, typed);
    case FlgC:
        return assignFlag(f.flags.c, typed);
    case Small:
        return assignFlag(f.flags.e, typed);
    case FlgG:
        return assignFlag(f.flags.g, typed);
    case FlgH:
        return assignFlag(f.flags.h, typed);
    default:
        return false;
    }
}

std::optional<std::string> FundLineModel::store(const masters::FundLine& row,
                                                const std::optional<masters::FundLine>& stored) {
    return masters::saveFundLine(chart_, row, stored ? stored->sno : std::nullopt);
}

void FundLineModel::remove(const masters::FundLine& stored) {
    if (stored.sno)
        masters::deleteFundLine(chart_, *stored.sno);
}

bool FundLineModel::lessThan(const masters::FundLine& a, const masters::FundLine& b) const {
    // A line without a sequence number is never stored; it stays at the end.
    if (!a.sno || !b.sno)
        return a.sno.has_value() && !b.sno.has_value();
    return *a.sno < *b.sno;
}

bool FundLineModel::isBlank(const masters::FundLine& f) const {
    if (f.sno || !f.code.empty() || !f.name.empty())
        return false;
    for (const auto* flag : f.flags.all())
        if (flag->has_value())
            return false;
    return true;
}

// ---- sub-accounts ----

SubAccountModel::SubAccountModel(store::Store& chart, std::string accountCode, QObject* parent)
    : RecordModel<masters::SubAccount>({[] {
                                            GridColumn c{QStringLiteral("コード"), 80};
                                            c.maxLength = 3;
                                            return c;
                                        }(),
                                        nameColumn(QStringLiteral("補助科目名"), 300, 20)},
                                       parent),
      chart_(chart), accountCode_(std::move(accountCode)) {}

std::vector<masters::SubAccount> SubAccountModel::read() {
    return masters::subAccounts(chart_, accountCode_);
}

QString SubAccountModel::text(const masters::SubAccount& s, int column) const {
    return QString::fromStdString(column == Code ? s.code : s.name);
}

bool SubAccountModel::assign(masters::SubAccount& s, int column, const QString& typed) const {
    if (column == Code) {
        // Leaving the code column with a code outside "001" … "999" clears it.
        s.code = masters::validSubAccountCode(typed.toStdString());
        return true;
    }
    s.name = typed.toStdString();
    return true;
}

std::optional<std::string> SubAccountModel::store(const masters::SubAccount& row,
                                                  const std::optional<masters::SubAccount>& stored) {
    return masters::saveSubAccount(chart_, row, stored ? stored->code : std::string());
}

void SubAccountModel::remove(const masters::SubAccount& stored) {
    masters::deleteSubAccount(chart_, stored.accountCode, stored.code);
}

} // namespace koeki::app
