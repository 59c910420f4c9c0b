/*
 * Two MessageSink implementations: QtMessageSink shows modal QMessageBox dialogs titled Koeki.
 * RecordingMessageSink stores each message with its kind and answers questions from a queue.
 */
#include "widgets/message_sink.h"

namespace koeki::app {

namespace {
const QString kTitle = QStringLiteral("Koeki");
}

void QtMessageSink::information(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, kTitle, text);
}

void QtMessageSink::warning(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, kTitle, text);
}

void QtMessageSink::error(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, kTitle, text);
}

QMessageBox::StandardButton QtMessageSink::question(QWidget* parent, const QString& text,
                                                    QMessageBox::StandardButtons buttons) {
    return QMessageBox::question(parent, kTitle, text, buttons);
}

void RecordingMessageSink::information(QWidget*, const QString& text) {
    messages_.append({Kind::Information, text});
}

void RecordingMessageSink::warning(QWidget*, const QString& text) {
    messages_.append({Kind::Warning, text});
}

void RecordingMessageSink::error(QWidget*, const QString& text) {
    messages_.append({Kind::Error, text});
}

QMessageBox::StandardButton RecordingMessageSink::question(QWidget*, const QString& text,
                                                           QMessageBox::StandardButtons) {
    messages_.append({Kind::Question, text});
    // An empty queue answers Yes, so a test that queues nothing takes the confirming path of every
    // question.
    if (answers_.empty())
        return QMessageBox::Yes;
    // Answers are used in queue order, one per question, whatever buttons were offered.
    const auto answer = answers_.front();
    answers_.pop_front();
    return answer;
}

// Only the texts, in the order they were received, which contains relies on.
QStringList RecordingMessageSink::texts() const {
    QStringList out;
    for (const auto& m : messages_)
        out << m.text;
    return out;
}

} // namespace koeki::app
