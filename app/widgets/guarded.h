#pragma once
// The one catch-and-report point of a screen action. A Refusal carries the program's own message
// and is shown as it is; anything else is a fault: its detail goes to the log and the user reads
// the Japanese message the caller chose.
#include "widgets/message_sink.h"

#include <functional>

namespace koeki::app {

// What the user reads when a fault has no more specific message of its own.
inline constexpr const char* kMsgFault = "処理中にエラーが発生しました。";

bool guarded(MessageSink& messages, QWidget* parent, const QString& faultMessage, const std::function<void()>& action);
inline bool guarded(MessageSink& messages, QWidget* parent, const std::function<void()>& action) {
    return guarded(messages, parent, QString::fromUtf8(kMsgFault), action);
}

} // namespace koeki::app
