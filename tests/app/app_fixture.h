#pragma once
// A small installation for screen tests: a program directory in a temporary folder, optionally
// with the data path "2016/" initialised and three units named (unit 3 a subtotal column).
#include "core/app_context.h"
#include "core/session.h"
#include "core/startup.h"
#include "store/store.h"
#include "util/date.h"
#include "widgets/message_sink.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace koeki::testing {

inline util::Date fixtureToday() {
    return util::Date::fromYmd(2016, 5, 1);
}

class Installation {
public:
    // Program directory only (headM, Regist, PathRec); PathName1 empty.
    Installation() { core::installProgramDirectory(setup_, programDirectory()); }

    std::string programDirectory() const { return dir_.path().toStdString() + "/"; }
    QString path(const QString& relative) const { return dir_.path() + "/" + relative; }
    store::Store& setupStore() { return setup_; }

    // PathName1 := "2016/", the data path initialised once (so BUMON has its twenty rows),
    // units 1 and 2 named, unit 3 a named subtotal column.
    void prepareDataPath() {
        setup_.exec(R"(UPDATE "HM"."headM" SET "PathName1"=?, "法人名"=?)",
                    {std::string("2016/"), std::string("公益財団法人みどり会")});
        core::Session s;
        core::openProgramDirectory(setup_, s, programDirectory());
        core::readProgramHeader(setup_, s);
        QVERIFY(core::initialiseDataPath(setup_, s, fixtureToday()));
        const char* names[] = {"", "一般会計", "特別会計", "小計"};
        for (int code = 1; code <= 3; ++code)
            setup_.exec(R"(UPDATE "AAA"."BUMON" SET "Bumonmei"=? WHERE "code"=?)",
                        {std::string(names[code]), std::int64_t(code)});
        setup_.exec(R"(UPDATE "AAA"."BUMON" SET "F1"=2 WHERE "code"=3)");
    }

private:
    QTemporaryDir dir_;
    store::Store setup_;
};

// The store, session and recording sink of one program run.
struct Run {
    store::Store store;
    core::Session session;
    app::RecordingMessageSink messages;
    app::AppContext ctx{store, session, messages, [] { return fixtureToday(); }};
};

// Runs `act` once the next modal dialog is open (the dialog is passed to it), polling briefly.
inline void whenModalOpens(std::function<void(QDialog*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

} // namespace koeki::testing
