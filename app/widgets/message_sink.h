#pragma once
// Every message box of the program goes through a MessageSink, so screen tests can read what the
// user would have been told and answer questions without a display.
#include <QList>
#include <QMessageBox>
#include <QString>

#include <deque>

class QWidget;

namespace koeki::app {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void information(QWidget* parent, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& text) = 0;
    virtual QMessageBox::StandardButton question(QWidget* parent, const QString& text,
                                                 QMessageBox::StandardButtons buttons) = 0;
};

// Real message boxes, titled with the program's name.
class QtMessageSink : public MessageSink {
public:
    void information(QWidget* parent, const QString& text) override;
    void warning(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;
    QMessageBox::StandardButton question(QWidget* parent, const QString& text,
                                         QMessageBox::StandardButtons buttons) override;
};

// For tests: keeps every message and answers questions from a queue (Yes when it runs dry).
class RecordingMessageSink : public MessageSink {
public:
    enum class Kind { Information, Warning, Error, Question };
    struct Message {
        Kind kind;
        QString text;
    };

    void information(QWidget* parent, const QString& text) override;
    void warning(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;
    QMessageBox::StandardButton question(QWidget* parent, const QString& text,
                                         QMessageBox::StandardButtons buttons) override;

    void queueAnswer(QMessageBox::StandardButton answer) { answers_.push_back(answer); }
    const QList<Message>& messages() const { return messages_; }
    QStringList texts() const;
    bool contains(const QString& text) const { return texts().contains(text); }
    void clear() { messages_.clear(); }

private:
    QList<Message> messages_;
    std::deque<QMessageBox::StandardButton> answers_;
};

} // namespace koeki::app
