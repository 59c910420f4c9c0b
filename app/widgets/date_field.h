#pragma once
// The one date field of the program: a line that shows the day in the data path's year display
// (2016/04/01 or 平成28年04月01日) and takes a typed day in the usual forms (2016/4/1, 20160401,
// 2016-04-01, and R7/4/1 or 令和7年4月1日 where the data path shows era years).
//
// Typing replaces what the field shows, wherever the cursor stands, until the user moves inside the
// text. Enter or leaving the field reads the text: a real day becomes the field's date; anything else
// is refused with a message, the old date stays and the field is visited again with its text selected.
#include "core/app_context.h"

#include <QLineEdit>

#include <functional>

namespace koeki::app {

class DateField : public QLineEdit {
    Q_OBJECT
public:
    DateField(AppContext& ctx, QWidget* parent = nullptr);

    util::Date date() const { return date_; }
    // Shows d without telling anyone: dateChanged is for what the user changed.
    void setDate(util::Date d);

    // Reads what was typed; false after refusing it (the message is shown and the field is visited again).
    bool commit();

    // What Enter does after a date was accepted; without one, the focus moves to the next field.
    std::function<void()> onEnter;

signals:
    // The user changed the date (by Enter or by leaving the field).
    void dateChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showDate();
    void refuse(const QString& typed);

    AppContext& ctx_;
    util::Date date_;
    bool fresh_ = true;     // the next typed character replaces the whole text
    bool refusing_ = false; // a refusal is on screen: the focus it takes is not a commit
    bool mouseFocus_ = false; // the click that brought the focus selects all; a later one places the cursor
};

} // namespace koeki::app
