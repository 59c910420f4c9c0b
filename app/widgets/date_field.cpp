/*
 * Edits one util::Date as text: showDate writes it in the session's year display and marks the
 * text fresh, and commit parses what was typed and either stores it or passes it to refuse, which
 * warns, restores the old text and refocuses. The fresh_ flag makes the first printable key
 * replace the whole text. Focus, mouse and editing keys set or clear that flag, and leaving the
 * field commits.
 */
#include "widgets/date_field.h"

#ifndef Q_MOC_RUN
#include "util/era.h"
#endif

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

namespace koeki::app {

namespace {

// The yearDisplayMode value that selects era years, both for display and for parsing.
constexpr int kEra = 0;

} // namespace

DateField::DateField(AppContext& ctx, QWidget* parent) : QLineEdit(parent), ctx_(ctx) {
    // Dates are typed in half-width digits: no input method.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setInputMethodHints(Qt::ImhPreferNumbers | Qt::ImhNoPredictiveText);
    setMaxLength(24);
    // The width comes from the widest possible text: the minimum is its advance plus 24, the
    // maximum twice its advance.
    const QString widest = ctx_.session.yearDisplayMode == kEra ? QStringLiteral("平成00年00月00日")
                                                               : QStringLiteral("0000/00/00");
    setMinimumWidth(fontMetrics().horizontalAdvance(widest) + 24);
    setMaximumWidth(fontMetrics().horizontalAdvance(widest) * 2);
}

void DateField::setDate(util::Date d) {
    date_ = d;
    showDate();
}

void DateField::showDate() {
    setText(QString::fromStdString(util::fieldDateText(ctx_.session.yearDisplayMode, date_)));
    fresh_ = true;
    if (hasFocus())
        selectAll();
}

bool DateField::commit() {
    const QString typed = text().trimmed();
    // Text still exactly as showDate wrote it needs no parsing and emits nothing.
    if (typed == QString::fromStdString(util::fieldDateText(ctx_.session.yearDisplayMode, date_)))
        return true;
    const auto d = util::parseTypedDate(typed.toStdString(), ctx_.session.yearDisplayMode == kEra);
    if (!d) {
        refuse(typed);
        return false;
    }
    // Compared before assigning, so the same day typed in another form, 20160401 for 2016/04/01,
    // is reshown without dateChanged.
    const bool changed = *d != date_;
    date_ = *d;
    showDate();
    if (changed)
        emit dateChanged();
    return true;
}

void DateField::refuse(const QString& typed) {
    // Set while the warning is up, so the focus loss the warning causes does not commit the same
    // text again.
    refusing_ = true;
    const QString forms = ctx_.session.yearDisplayMode == kEra ? QStringLiteral("2016/04/01、20160401、R7/4/1")
                                                               : QStringLiteral("2016/04/01、20160401");
    const QString what = typed.isEmpty() ? QStringLiteral("日付が入っていません。")
                                         : QStringLiteral("「") + typed + QStringLiteral("」は正しい日付ではありません。");
    ctx_.messages.warning(this, what + QStringLiteral("\n") + forms + QStringLiteral(" のように入れてください。"));
    showDate();
    refusing_ = false;
    // Back into the field once whatever moved the focus away has finished.
    QTimer::singleShot(0, this, [this] {
        setFocus(Qt::OtherFocusReason);
        selectAll();
        fresh_ = true;
    });
}

void DateField::keyPressEvent(QKeyEvent* event) {
    // Keypad and Shift don't count as modifiers, so keypad digits and shifted characters still
    // replace fresh text.
    const auto mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Taken here: in a dialog Enter would otherwise press the default button.
        event->accept();
        if (!commit())
            return;
        if (onEnter)
            onEnter();
        else
            focusNextChild();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        fresh_ = false;
        break;
    default:
        if (fresh_ && mods == Qt::NoModifier && !event->text().isEmpty() && event->text().at(0).isPrint()) {
            clear();
            fresh_ = false;
        }
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void DateField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    fresh_ = true;
    mouseFocus_ = event->reason() == Qt::MouseFocusReason;
    // After the click that brought the focus has placed the cursor.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus() && fresh_)
            selectAll();
    });
}

void DateField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Another window coming to the front (a message, a menu) is no reason to read the text.
    if (refusing_ || event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    commit();
}

void DateField::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    // The press that brought click focus keeps the selection; later presses place the cursor and
    // end replace-on-type.
    if (mouseFocus_)
        mouseFocus_ = false;
    else
        fresh_ = false;
}

} // namespace koeki::app
