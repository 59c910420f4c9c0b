/*
 * Runs action and returns true if it finishes. A Refusal's text is shown as a warning. Any other
 * std::exception is logged and reported with faultMessage. Both cases return false.
 */
#include "widgets/guarded.h"

#include "util/errors.h"

#include <QDebug>

#include <exception>

namespace koeki::app {

bool guarded(MessageSink& messages, QWidget* parent, const QString& faultMessage, const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const Refusal& r) {
        messages.warning(parent, QString::fromStdString(r.what()));
    } catch (const std::exception& e) {
        qWarning().noquote() << "koeki:" << e.what();
        messages.error(parent, faultMessage);
    }
    return false;
}

} // namespace koeki::app
