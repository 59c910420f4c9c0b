#pragma once
// One running program per user and program directory. A second start asks the first one to come
// to the front and then ends.
#include <QObject>
#include <QString>

class QLocalServer;

namespace koeki::app {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The name of the local socket for a program directory (per user).
    static QString serverName(const QString& programDirectory);

    explicit SingleInstance(QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True: this is the first instance and now listens. False: another instance was running and
    // has been asked to raise its window.
    bool claim();

signals:
    void raiseRequested();

private:
    bool askRunningInstance();

    QString name_;
    QLocalServer* server_ = nullptr;
};

} // namespace koeki::app
