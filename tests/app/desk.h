#pragma once
// The program driven the way a person does: the main window started on a generated corporation
// year and logged in, menu buttons clicked with the mouse, and every modal window that opens worked
// by keys and clicks from a script of steps. Each step waits, with a deadline, for the window it
// expects to be the active modal one, so a window that closes itself too early (or never opens)
// fails the step instead of passing unnoticed; on a failure every open window is closed, so a test
// never hangs.
#include "app_fixture.h"
#include "corporation_year.h"

#include "core/main_window.h"
#include "core/startup_controller.h"
#include "widgets/program_font.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>
#include <vector>

namespace koeki::testing {

// Types text as keys, Japanese included (QTest::keyClicks asserts on non-ASCII text).
inline void typeText(QWidget* w, const QString& text) {
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// The keyboard's target inside a window: its focus widget, else the window itself.
inline QWidget* focusIn(QWidget* window) {
    QWidget* f = window->focusWidget();
    return f ? f : window;
}

class ModalScript {
public:
    using Act = std::function<void(QWidget*)>;

    // The next step: once a visible modal window of class `T` (or a subclass) is the active modal
    // widget, `act` runs with it. Steps run in the order they were added.
    template <class T>
    ModalScript& then(const QString& what, std::function<void(T*)> act) {
        steps_.push_back({what, &T::staticMetaObject, [act](QWidget* w) { act(static_cast<T*>(w)); }});
        return *this;
    }
    // A step for a window known only by its class name (a Qt dialog of its own, a file dialog).
    ModalScript& thenNamed(const QString& what, const char* className, Act act) {
        steps_.push_back({what, nullptr, std::move(act), className});
        return *this;
    }

    // Arms the first step: call just before the click that opens the first window.
    void start() {
        if (!steps_.empty())
            arm(0);
    }

    bool finished() const { return failure_.isEmpty() && ran_ == steps_.size(); }
    QString report() const {
        if (!failure_.isEmpty())
            return failure_;
        if (ran_ < steps_.size())
            return QStringLiteral("step %1 (%2) did not run").arg(ran_ + 1).arg(steps_[ran_].what);
        return {};
    }
    // A check inside a step failed: the script stops and every window closes.
    void fail(const QString& why) {
        if (failure_.isEmpty())
            failure_ = why;
        closeEverything();
    }

    static constexpr int kDeadlineMs = 30000;
    static constexpr int kReactionMs = 150;

private:
    struct Step {
        QString what;
        const QMetaObject* meta;
        Act act;
        const char* className = nullptr;
    };

    bool matches(const Step& step, QWidget* w) const {
        if (!w || !w->isVisible())
            return false;
        return step.meta ? w->metaObject()->inherits(step.meta) : w->inherits(step.className);
    }

    void arm(std::size_t i) {
        auto* timer = new QTimer(&guard_); // ends with the script
        auto clock = std::make_shared<QElapsedTimer>();
        auto candidate = std::make_shared<QPointer<QWidget>>();
        clock->start();
        timer->setInterval(15);
        QObject::connect(timer, &QTimer::timeout, [this, timer, clock, candidate, i] {
            if (!failure_.isEmpty()) {
                timer->stop();
                timer->deleteLater();
                return;
            }
            QWidget* active = QApplication::activeModalWidget();
            // The window must still be the active one at the next poll: a window that comes to the
            // top while the one over it is closing is not yet back in its own loop.
            const bool seen = matches(steps_[i], active);
            const bool stable = seen && *candidate == active;
            *candidate = seen ? active : nullptr;
            if (stable) {
                timer->stop();
                timer->deleteLater();
                // A person reacts a moment later, from the window's own loop: a window that ends
                // its loop as soon as the work that showed it returns is gone by then.
                QPointer<QWidget> window = active;
                QTimer::singleShot(kReactionMs, &guard_, [this, window, i] {
                    if (!failure_.isEmpty())
                        return;
                    if (!window || QApplication::activeModalWidget() != window || !window->isVisible()) {
                        arm(i); // it went away again: wait for it anew
                        return;
                    }
                    ran_ = i + 1;
                    // The next step waits already: this one's act may open a window and block in it.
                    if (i + 1 < steps_.size())
                        arm(i + 1);
                    QApplication::setActiveWindow(window);
                    steps_[i].act(window);
                });
                return;
            }
            if (clock->elapsed() > kDeadlineMs) {
                timer->stop();
                timer->deleteLater();
                fail(QStringLiteral("step %1 (%2) never came; the active modal window is %3")
                         .arg(i + 1)
                         .arg(steps_[i].what)
                         .arg(active ? QString::fromLatin1(active->metaObject()->className()) + " \"" +
                                           active->windowTitle() + "\""
                                     : QStringLiteral("none")));
            }
        });
        timer->start();
    }

    // Rejects modal windows until none is left.
    static void closeEverything() {
        auto* timer = new QTimer;
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [timer] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w) {
                timer->stop();
                timer->deleteLater();
                return;
            }
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            else
                w->close();
        });
        timer->start();
    }

    QObject guard_; // parent and context of the script's timers
    std::vector<Step> steps_;
    std::size_t ran_ = 0;
    QString failure_;
};

// A check inside a step: on failure the script stops with the message (QVERIFY cannot return
// from a nested window's act).
#define DESK_CHECK(script, cond, what)                                                                   \
    do {                                                                                                  \
        if (!(cond)) {                                                                                    \
            (script).fail(QStringLiteral("%1:%2: %3 (%4)").arg(__FILE__).arg(__LINE__).arg(#cond).arg(what)); \
            return;                                                                                       \
        }                                                                                                 \
    } while (0)

// One program run on a generated year: template chart 1 (or 3, the 令和6年 one), units 1 to 3,
// data path 2016/ from 2016-04-01, "today" 2016-05-01.
class Desk {
public:
    explicit Desk(int chart = 1, std::int64_t lines = 1200, unsigned seed = 7) {
        bench::generateCorporationYear(dir_.path().toStdString() + "/", lines, "", seed, chart);
        {
            store::Store setup;
            core::Session s;
            core::openProgramDirectory(setup, s, home());
            setup.exec(R"(UPDATE "HM"."headM" SET "法人名"=?)", {std::string("公益財団法人みどり会")});
        }
        window_ = std::make_unique<app::MainWindow>(run_.ctx);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        app::StartupController startup(run_.ctx, *window_, dir_.path().toStdString() + "/");
        startup.presetLogin = QStringLiteral("4817");
        ready_ = startup.run() == app::StartupController::Outcome::Ready;
    }

    bool ready() const { return ready_; }
    Run& run() { return run_; }
    app::MainWindow& window() { return *window_; }
    QString path(const QString& relative) const { return dir_.path() + "/" + relative; }
    std::string home() const { return dir_.path().toStdString() + "/"; }

    QPushButton* button(const QString& name) const {
        QPushButton* b = window_->menuButton(name);
        if (!b)
            qFatal("no menu button %s", qPrintable(name));
        return b;
    }

    // Clicks entry k of the unit list (0 is the total) with the mouse.
    void chooseUnit(int k) {
        QTreeWidget* list = window_->unitList();
        window_->showPage(app::MainWindow::MainMenuPage);
        const QRect rect = list->visualItemRect(list->topLevelItem(k));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QCoreApplication::processEvents();
    }

    // Clicks a menu button with the mouse, running `script` on the windows it opens; returns once
    // the button's work is over (its windows closed).
    void click(const QString& name, ModalScript& script) {
        QPushButton* b = button(name);
        for (int page = 0; page < window_->pages()->count(); ++page)
            if (window_->pages()->widget(page)->isAncestorOf(b))
                window_->pages()->setCurrentIndex(page);
        QApplication::setActiveWindow(window_.get());
        script.start();
        QTest::mouseClick(b, Qt::LeftButton);
        // Let a failing script close what is left.
        for (int i = 0; i < 50 && QApplication::activeModalWidget(); ++i)
            QTest::qWait(20);
    }

    // The main menu still answers: no window is left open over it, and a menu button clicked with
    // the mouse opens its window, which Esc closes. Empty when it answers, else what is wrong.
    QString menuResponds() {
        if (QWidget* w = QApplication::activeModalWidget())
            return QStringLiteral("a window is still open over the main menu: %1")
                .arg(QString::fromLatin1(w->metaObject()->className()));
        bool opened = false;
        ModalScript probe;
        probe.thenNamed(QStringLiteral("パス登録"), "QDialog", [&](QWidget* w) {
            opened = true;
            QTest::keyClick(focusIn(w), Qt::Key_Escape);
        });
        click(QStringLiteral("pathRegistry"), probe);
        if (!opened || !probe.finished())
            return QStringLiteral("the main menu did not open パス登録: ") + probe.report();
        return {};
    }

private:
    QTemporaryDir dir_;
    Run run_;
    std::unique_ptr<app::MainWindow> window_;
    bool ready_ = false;
};

} // namespace koeki::testing
