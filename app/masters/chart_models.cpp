/*
 * Defines the columns and the text conversions of three RecordModel grids over a chart store:
 * accounts, fund lines, and the sub-accounts of one account. Each model reads its rows from the
 * chart functions and renders each field as text for its column. Typed text is parsed back into
 * the field; returning false refuses the edit and leaves the field as it was. Posting a row goes
 * through the matching save function, which returns a refusal message or nothing, and deleting
 * goes through the matching delete function. The account model also caches the resolved FlgI/FlgK
 * defaults per account code, recomputed after read, store and remove, so those two columns can
 * show the default value in grey italics.
 */
#include "masters/chart_models.h"

#include "widgets/entry_grid.h"

#ifndef Q_MOC_RUN
#include "masters/deduction_kinds.h"
#include "util/errors.h"
#endif

#include <QColor>
#include <QFont>

namespace koeki::app {

namespace {

constexpr Qt::Alignment kCentre = Qt::AlignCenter;

GridColumn codeColumn(const QString& title) {
    return {title, 84, Qt::AlignLeft | Qt::AlignVCenter, true, 5};
}
GridColumn nameColumn(const QString& title, int width, int bytes = 40) {
    GridColumn c{title, width};
    // The name limit is counted in bytes, not characters: 40 by default, 20 for sub-account names.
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
    // An empty optional shows as a blank cell, while a stored 0 shows as "0".
    return flag ? QString::number(*flag) : QString();
}

// A typed flag: empty stays empty (apart from 0), anything but a number is not taken.
bool assignFlag(std::optional<int>& flag, const QString& typed) {
    // Spaces around the text are ignored, so " 12 " stores 12. Text such as "1a" returns false and
    // leaves the flag as it was.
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
    // Codes are trimmed here, while names are stored exactly as typed (see assign).
    return s.trimmed().toStdString();
}

const QString kDefaultChoice = QStringLiteral("既定");

// The position in this list matters: assignChoice stores the picked index, so 一般 must stay at 1
// and 指定 at 2.
QStringList sourceChoices() {
    return {kDefaultChoice, QString::fromUtf8(masters::fundSourceName(masters::kSourceGeneral)),
            QString::fromUtf8(masters::fundSourceName(masters::kSourceDesignated))};
}

QStringList lineChoices() {
    QStringList out{kDefaultChoice};
    for (const auto& l : masters::activityLines())
        out << QString::fromUtf8(l.name);
    return out;
}

GridColumn choiceColumn(const QString& title, int width, QStringList choices) {
    GridColumn c{title, width};
    c.choices = std::move(choices);
    return c;
}

QStringList deductionChoices() {
    QStringList out{kDefaultChoice};
    // The loop is inclusive, so it adds kDeductionKindCount + 1 labels after 既定.
    for (int k = 0; k <= masters::kDeductionKindCount; ++k)
        out << QString::fromStdString(masters::deductionKindLabel(k));
    return out;
}

QString deductionText(const std::optional<int>& kind) {
    if (!kind)
        return {};
    const std::string label = masters::deductionKindLabel(*kind);
    // A stored kind that has no label shows as its bare number instead of a blank cell.
    return label.empty() ? QString::number(*kind) : QString::fromStdString(label);
}

// "既定" or empty clears the mark; a label or a number is taken (the domain refuses one out of range).
bool assignDeduction(std::optional<int>& kind, const QString& typed) {
    try {
        // When the parser throws Refusal, kind has not been assigned, and assignFlag decides
        // instead: a bare number such as "9" is kept, and any other text returns false with kind
        // unchanged.
        kind = masters::parseDeductionKind(typed.trimmed().toStdString());
        return true;
    } catch (const Refusal&) {
        return assignFlag(kind, typed);
    }
}

// The edit form of FlgI / FlgK: "既定" when empty, the name, or the bare number of a stored value
// that is no choice (so it shows, and a pick replaces it).
QString sourceText(const std::optional<int>& v) {
    if (!v)
        return kDefaultChoice;
    const char* name = masters::fundSourceName(*v);
    // fundSourceName returns null for a value without a name, and that value is then shown as its
    // number.
    return name ? QString::fromUtf8(name) : QString::number(*v);
}
QString lineText(const std::optional<int>& v) {
    if (!v)
        return kDefaultChoice;
    const char* name = masters::activityLineName(*v);
    return name ? QString::fromUtf8(name) : QString::number(*v);
}

// A picked (or typed) choice back to the flag: "既定" or empty clears it, a number is taken as it
// stands (the domain refuses a value the flag does not take).
bool assignChoice(std::optional<int>& flag, const QString& typed, const QStringList& choices, bool line) {
    const QString t = typed.trimmed();
    if (t.isEmpty() || t == kDefaultChoice) {
        flag.reset();
        return true;
    }
    if (line) {
        // Activity lines are matched by name and store l.line, because a line's value need not
        // equal its position in the choice list.
        for (const auto& l : masters::activityLines())
            if (t == QString::fromUtf8(l.name)) {
                flag = l.line;
                return true;
            }
    } else {
        // indexOf gives -1 when the text is missing and 0 for 既定, which was already handled above,
        // so only the two source names reach the assignment.
        const int at = static_cast<int>(choices.indexOf(t));
        if (at > 0) {
            flag = at; // 一般 1, 指定 2
            return true;
        }
    }
    // Text that is not a choice still goes through as a number: "7" stores 7, and the save decides
    // whether the flag accepts it.
    return assignFlag(flag, t);
}

} // namespace

// ---- accounts ----

AccountModel::AccountModel(store::Store& chart, QObject* parent)
    : RecordModel<masters::Account>({codeColumn(QStringLiteral("科目ｺｰﾄﾞ")), nameColumn(QStringLiteral("科目名"), 330),
                                     flagColumn(QStringLiteral("FlgA")), flagColumn(QStringLiteral("FlgB")),
                                     flagColumn(QStringLiteral("FlgC")), flagColumn(QStringLiteral("小科目"), 64),
                                     flagColumn(QStringLiteral("補助科目"), 76), flagColumn(QStringLiteral("FlgG")),
                                     flagColumn(QStringLiteral("FlgH")), flagColumn(QStringLiteral("消費税"), 64),
                                     choiceColumn(QStringLiteral("財源区分"), 76, sourceChoices()),
                                     choiceColumn(QStringLiteral("活動計算書区分"), 160, lineChoices()),
                                     choiceColumn(QStringLiteral("控除対象区分"), 96, deductionChoices())},
                                    parent),
      chart_(chart) {}

std::vector<masters::Account> AccountModel::read() {
    auto rows = masters::accounts(chart_);
    // Defaults are computed over the whole row set at once, because an account's default depends
    // on the rows around it.
    defaults_ = masters::activityDefaults(rows);
    return rows;
}

void AccountModel::refreshDefaults() {
    defaults_ = masters::activityDefaults(rows());
}

QString AccountModel::flagDisplay(const masters::Account& a, int column, bool& isDefault) const {
    const bool source = column == Source;
    const auto& flag = source ? a.fundSource : a.activityLine;
    isDefault = false;
    // A missing FlgB is tested as 0 and a missing FlgA as 9. An account that does not take the
    // flags never shows a default: only a value it actually stores is shown.
    if (!masters::takesActivityFlags(a.flags.b.value_or(0), a.flags.a.value_or(9)))
        return flag ? (source ? sourceText(flag) : lineText(flag)) : QString();
    // A stored number that has no name counts as not valid. If the account has a default, that
    // default is shown in the cell instead of the stored number.
    const bool valid = flag && (source ? masters::fundSourceName(*flag) : masters::activityLineName(*flag));
    if (valid)
        return source ? sourceText(flag) : lineText(flag);
    auto d = defaults_.find(a.code);
    if (d == defaults_.end())
        return flag ? QString::number(*flag) : QString(); // a new row: its default follows once stored
    isDefault = true;
    return source ? sourceText(d->second.source) : lineText(d->second.line);
}

bool AccountModel::isDefault(int r, int column) const {
    bool d = false;
    // Runs the full display resolution only to read the isDefault flag; the text it returns is
    // thrown away.
    flagDisplay(row(r), column, d);
    return d;
}

QVariant AccountModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int column = index.column();
    const masters::Account& a = row(index.row());
    // The name column's tooltip shows the full name, which may be cut off in the narrow cell.
    if (column == Name && role == Qt::ToolTipRole)
        return QString::fromStdString(a.name);
    if (column != Source && column != Line)
        return RecordModel<masters::Account>::data(index, role);
    bool isDefault = false;
    switch (role) {
    case Qt::DisplayRole: {
        return flagDisplay(a, column, isDefault);
    }
    case Qt::ForegroundRole:
        // Only a default value turns grey. Any other cell falls back to the base model's colour,
        // which covers the sub-account row colour.
        flagDisplay(a, column, isDefault);
        if (isDefault)
            return QColor(128, 128, 128);
        return RecordModel<masters::Account>::data(index, role);
    case Qt::FontRole: {
        flagDisplay(a, column, isDefault);
        if (!isDefault)
            return {};
        QFont italic;
        italic.setItalic(true);
        return italic;
    }
    case Qt::ToolTipRole: {
        const QString shown = flagDisplay(a, column, isDefault);
        if (shown.isEmpty())
            return {};
        return isDefault ? shown + QStringLiteral("（既定：未設定の科目は科目の区分と位置で決まります）") : shown;
    }
    default:
        return RecordModel<masters::Account>::data(index, role);
    }
}

int AccountModel::rowOf(const std::string& code) const {
    // A linear scan over the loaded rows; the first row with a matching code wins.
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
    case Source:
        return sourceText(a.fundSource);
    case Line:
        return lineText(a.activityLine);
    case Deduction:
        return deductionText(a.deduction);
    default:
        return {};
    }
}

bool AccountModel::assign(masters::Account& a, int column, const QString& typed) const {
    switch (column) {
    case Code:
        // The code is trimmed, but the name on the next case keeps its spaces.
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
    case Source:
        // The choices are passed from this column's own list, so the index assignChoice looks up
        // is the position shown in the editor.
        return assignChoice(a.fundSource, typed, columns()[Source].choices, false);
    case Line:
        return assignChoice(a.activityLine, typed, columns()[Line].choices, true);
    case Deduction:
        return assignDeduction(a.deduction, typed);
    default:
        return false;
    }
}

std::optional<std::string> AccountModel::store(const masters::Account& row,
                                               const std::optional<masters::Account>& stored) {
    // An existing row is saved under its stored code, which lets a code change be detected. A new
    // row passes an empty code.
    auto refusal = masters::saveAccount(chart_, row, stored ? stored->code : std::string());
    if (refusal)
        return refusal;
    // A new or moved account can change the defaults of the rows after it.
    refreshDefaults();
    // The hook runs only when an existing row's code actually changed and a handler has been set.
    if (stored && stored->code != row.code && codeChanged)
        codeChanged();
    // Every row's Source and Line cells are announced as changed, because a default recomputed by
    // refreshDefaults can move on any row. The Deduction column is not included.
    if (rowCount() > 0)
        emit dataChanged(index(0, Source), index(rowCount() - 1, Line));
    return std::nullopt;
}

void AccountModel::remove(const masters::Account& stored) {
    masters::deleteAccount(chart_, stored.code);
    // The defaults are computed from a copy without the deleted code, because rows() still holds
    // it at this point.
    auto rest = rows();
    std::erase_if(rest, [&](const masters::Account& a) { return a.code == stored.code; });
    defaults_ = masters::activityDefaults(rest);
}

bool AccountModel::isBlank(const masters::Account& a) const {
    // A row counts as blank only when its code, name, the three optional marks and every flag are
    // all empty.
    if (!a.code.empty() || !a.name.empty() || a.fundSource || a.activityLine || a.deduction)
        return false;
    for (const auto* f : a.flags.all())
        if (f->has_value())
            return false;
    return true;
}

QVariant AccountModel::foreground(const masters::Account& a) const {
    // Rows whose 補助科目 flag is 1 get the sub-account colour; other rows keep the default colour.
    if (a.flags.d == 1)
        return subAccountRowColour();
    return {};
}

// ---- fund lines ----

FundLineModel::FundLineModel(store::Store& chart, QObject* parent)
    : RecordModel<masters::FundLine>({[] {
                                          // The sequence column accepts up to nine digits and is
                                          // right-aligned like a number.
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
    // The line is keyed on its stored sequence number, which is empty for a new line.
    return masters::saveFundLine(chart_, row, stored ? stored->sno : std::nullopt);
}

void FundLineModel::remove(const masters::FundLine& stored) {
    // A line that has no sequence number was never stored, so there is nothing to delete.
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
                                            // Sub-account codes are at most three characters long.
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
    // A new sub-account passes an empty code, and an existing one passes its stored code so it can
    // be re-keyed.
    return masters::saveSubAccount(chart_, row, stored ? stored->code : std::string());
}

void SubAccountModel::remove(const masters::SubAccount& stored) {
    // The delete is keyed by the stored row's own account code and sub-account code.
    masters::deleteSubAccount(chart_, stored.accountCode, stored.code);
}

} // namespace koeki::app
