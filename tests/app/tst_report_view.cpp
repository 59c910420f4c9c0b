// The report preview: opens on a report, counts its pages, and writes the files its buttons offer.
#include "tests/render/sample_report.h"
#include "util/cp932.h"
#include "render/report_tables.h"
#include "store/store.h"
#include "widgets/message_sink.h"
#include "widgets/page_preview.h"
#include "widgets/program_font.h"
#include "widgets/report_view.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace koeki;

// Qt Test cases for the report preview, ReportView, each built on a sample trial balance of a
// chosen row count and a RecordingMessageSink that records what the view says and hands out queued
// answers. Buttons are reached as QActions by object name and triggered directly. saveWith
// replaces the file dialog with a chooser that returns a path inside one temporary directory
// shared by every test function, then reads back the file that was written. The cases cover the
// title, page count and buttons on opening, the scroll position, painting only visible pages, CSV
// encoding and its fallback, refused and failed saves, and Esc after a save under exec().
class TstReportView : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so files from earlier test functions are still there; each
    // test therefore writes under its own names (tb.csv, u.csv, r.pdf, esc.pdf).
    QTemporaryDir dir_;

    // Clicks a save button, answering the file dialog with `chosen`; returns what landed in `written`.
    QByteArray saveWith(app::ReportView& view, const QString& actionName, const QString& chosen,
                        const QString& written = {}, QString* suggested = nullptr) {
        // The chooser stays installed on the view and runs when the action is triggered; it passes
        // the suggested file name out through `suggested` when one is given, and answers with a
        // path inside dir_.
        view.setFileChooser([&](QWidget*, const QString& s) {
            if (suggested)
                *suggested = s;
            return dir_.filePath(chosen);
        });
        auto* action = view.findChild<QAction*>(actionName);
        // A missing action gives an empty result, so the caller's comparison fails instead of
        // dereferencing null.
        if (!action)
            return {};
        action->trigger();
        // The view may add an extension to the chosen name: chosen "tb" with written "tb.csv"
        // reads dir_/tb.csv, and with no `written` it reads the chosen path itself.
        QFile file(dir_.filePath(written.isEmpty() ? chosen : written));
        // A file that was never written reads as empty; the refused-fallback case relies on this.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void opensOnTheReport() {
        app::RecordingMessageSink messages;
        // Sixty rows of the sample report fill two pages, which the page count and its label both
        // show.
        app::ReportView view(test::sampleTrialBalance(60), messages);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.windowTitle(), QStringLiteral("合計残高試算表"));
        // Tested as a flag, since other state bits may be set together with maximised.
        QVERIFY(view.windowState() & Qt::WindowMaximized);
        QCOMPARE(view.pageCount(), 2);
        auto* label = view.findChild<QLabel*>(QStringLiteral("pageCountLabel"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("2 ページ"));
        // Every action name listed here must stay as it is; the other tests look actions up by
        // these names.
        for (const char* name : {"printAction", "pdfAction", "xlsxAction", "csvAction", "zoomInAction", "zoomOutAction",
                                 "fitWidthAction", "closeAction"})
            QVERIFY2(view.findChild<QAction*>(QString::fromLatin1(name)), name);
    }

    // The preview used to open scrolled to the bottom of the page.
    void opensAtTheTopOfTheFirstPageFittedToTheWidth() {
        app::RecordingMessageSink messages;
        app::ReportView view(test::sampleTrialBalance(60), messages);
        // Starts smaller and then grows, so the view meets a resize after it was first shown, as
        // when maximising arrives late.
        view.resize(900, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.resize(1000, 700); // maximising arrives as a later resize
        // Lets the queued resize and scroll handling run before the scroll bar is read.
        QTest::qWait(50);
        auto* graphics = view.preview();
        // Without a scroll range, value == minimum would hold trivially and prove nothing.
        QVERIFY(graphics->verticalScrollBar()->maximum() > 0); // a page is taller than the window
        QCOMPARE(graphics->verticalScrollBar()->value(), graphics->verticalScrollBar()->minimum());
        QCOMPARE(view.preview()->zoomMode(), app::PagePreview::FitToWidth);
        QCOMPARE(view.preview()->currentPage(), 1);

        // Once the user scrolled, a resize leaves the place alone.
        graphics->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        // One page step down; the position must survive the next resize.
        const int scrolled = graphics->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        view.resize(1000, 720);
        QTest::qWait(50);
        QVERIFY(graphics->verticalScrollBar()->value() > 0);
    }

    // A long report opens at once: only the pages in sight are painted, the others as they scroll in.
    void paintsOnlyThePagesInSight() {
        app::RecordingMessageSink messages;
        // Two thousand rows give more than forty pages, so painting them all on opening would show
        // in pagesPainted.
        app::ReportView view(test::sampleTrialBalance(2000), messages);
        view.resize(1000, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(50);
        auto* preview = view.preview();
        QVERIFY(view.pageCount() > 40);
        QVERIFY(preview->pagesPainted() >= 1);
        // At 1000×700 fewer than eight pages may be painted; a failure prints the actual count.
        QVERIFY2(preview->pagesPainted() < 8, qPrintable(QString::number(preview->pagesPainted())));
        const int before = preview->pagesPainted();
        // Jumping straight to the end must make the last page current.
        preview->verticalScrollBar()->setValue(preview->verticalScrollBar()->maximum());
        QTest::qWait(50);
        QCOMPARE(preview->currentPage(), view.pageCount());
        QVERIFY(preview->pagesPainted() > before);
        // At most four more pages painted after the jump, so the pages skipped over are not
        // painted on the way.
        QVERIFY(preview->pagesPainted() <= before + 4);
        preview->setCurrentPage(10);
        QCOMPARE(preview->currentPage(), 10);
    }

    void csvIsShiftJisWithTheReportsLines() {
        const auto report = test::sampleTrialBalance(8);
        app::RecordingMessageSink messages;
        app::ReportView view(report, messages);
        QString suggested;
        const QByteArray bytes =
            saveWith(view, QStringLiteral("csvAction"), QStringLiteral("tb"), QStringLiteral("tb.csv"), &suggested);
        // The suggested name ends with the report title plus .csv, while the saved file took the
        // name the chooser gave.
        QVERIFY(suggested.endsWith(QStringLiteral("合計残高試算表.csv")));
        // Decoding the bytes from CP932 must give exactly the text reportCsv produces.
        QCOMPARE(util::decodeCp932(bytes.toStdString()), render::reportCsv(report));
        QCOMPARE(messages.texts(),
                 QStringList{QStringLiteral("CSVファイルに保存しました。\n") + dir_.filePath("tb.csv")});
    }

    // A name Shift_JIS cannot hold: the user is told which, and may keep UTF-8 instead.
    void csvFallsBackToUtf8WhenTheUserAgrees() {
        auto report = test::sampleTrialBalance(3);
        // Puts a character Shift_JIS cannot hold into a cell, forcing the question about the
        // fallback.
        report.rows[1].cells[0].text = "𠮷田基金";
        app::RecordingMessageSink messages;
        // The queued Yes answers the question the view asks before saving in UTF-8.
        messages.queueAnswer(QMessageBox::Yes);
        app::ReportView view(report, messages);
        const QByteArray bytes = saveWith(view, QStringLiteral("csvAction"), QStringLiteral("u.csv"));
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // After the three marker bytes at the start, the file equals reportCsv's string byte for
        // byte.
        QCOMPARE(bytes.mid(3).toStdString(), render::reportCsv(report));
        QCOMPARE(messages.messages().first().kind, app::RecordingMessageSink::Kind::Question);
        // The question names the offending character together with its code point.
        QVERIFY(messages.texts().first().contains(QStringLiteral("「𠮷」(U+20BB7)")));

        app::RecordingMessageSink refusing;
        // Answering No must leave no file behind, which the existence check below confirms.
        refusing.queueAnswer(QMessageBox::No);
        app::ReportView again(report, refusing);
        QVERIFY(saveWith(again, QStringLiteral("csvAction"), QStringLiteral("no.csv")).isEmpty());
        QVERIFY(!QFile::exists(dir_.filePath("no.csv")));
    }

    void pdfAndWorkbookAreWritten() {
        app::RecordingMessageSink messages;
        app::ReportView view(test::sampleTrialBalance(5), messages);
        QVERIFY(saveWith(view, QStringLiteral("pdfAction"), QStringLiteral("r.pdf")).startsWith("%PDF"));
        QVERIFY(saveWith(view, QStringLiteral("xlsxAction"), QStringLiteral("r.xlsx")).startsWith("PK"));
        // Each successful save reports once, two saves making two messages.
        QCOMPARE(messages.messages().size(), 2);
    }

    void aFailedSaveIsReported() {
        app::RecordingMessageSink messages;
        app::ReportView view(test::sampleTrialBalance(5), messages);
        // The chosen folder does not exist under dir_, so writing the PDF must fail.
        view.setFileChooser([&](QWidget*, const QString&) { return dir_.filePath("missing/r.pdf"); });
        // On failure savePdf returns an empty string and gives exactly one Warning.
        QCOMPARE(view.savePdf(), QString());
        QCOMPARE(messages.messages().size(), 1);
        QCOMPARE(messages.messages().first().kind, app::RecordingMessageSink::Kind::Warning);
    }

    // Saving onto an open database used to overwrite it; every save button refuses it now.
    void savesRefuseTheOpenDatabases() {
        store::Store store;
        QDir(dir_.path()).mkpath(QStringLiteral("db"));
        // Attaching and creating a table makes the store write its database file, whose bytes are
        // kept to compare at the end.
        store.attach(store::Db::AAA, dir_.filePath("db").toStdString());
        store.exec(R"(CREATE TABLE "AAA".t (x))");
        const QString db = dir_.filePath("db/koeki.db");
        QFile f(db);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        // The dialogs add the extension, so the database is reached through a link with one.
        for (const char* ext : {"pdf", "xlsx", "csv"})
            QVERIFY(QFile::link(db, dir_.filePath(QStringLiteral("trap.") + QLatin1String(ext))));
        for (const char* suffix : {"", "-wal"}) {
            for (const char* action : {"pdfAction", "xlsxAction", "csvAction"}) {
                // chopped(6) drops "Action", so "pdfAction" becomes "pdf", the extension the link
                // was made with.
                const QString ext = QString::fromLatin1(action).chopped(6);
                const QString target = dir_.filePath(QStringLiteral("trap.") + ext);
                // In the second round each link is remade to point at the database path with
                // "-wal" appended.
                if (*suffix) {
                    QFile::remove(target);
                    QVERIFY(QFile::link(db + QLatin1String(suffix), target));
                }
                app::RecordingMessageSink messages;
                app::ReportView view(test::sampleTrialBalance(5), messages);
                // The chooser answers with the link, as a user picking that name would.
                view.setFileChooser([&](QWidget*, const QString&) { return target; });
                view.findChild<QAction*>(QString::fromLatin1(action))->trigger();
                // Each button must give exactly one Warning that mentions the database file, and
                // write nothing.
                QCOMPARE(messages.messages().size(), 1);
                QCOMPARE(messages.messages().first().kind, app::RecordingMessageSink::Kind::Warning);
                QVERIFY2(messages.messages().first().text.contains(QStringLiteral("データベースのファイル")), action);
            }
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The database must be byte for byte as before all six attempts.
        QCOMPARE(f.readAll(), before);
    }

    // After PDF保存 the first Esc used to be lost: the file dialog had left the keyboard with another
    // window (the main menu behind, as the desktop picks it), and the preview closed only at the
    // second press. Opened as the menus open it, with exec().
    void escClosesThePreviewAtOnceAfterASave() {
        // A second top-level window that can take activation away from the preview.
        QWidget mainMenu;
        mainMenu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainMenu));
        app::RecordingMessageSink messages;
        app::ReportView view(test::sampleTrialBalance(5), messages);
        // The chooser runs a real modal dialog that a timer accepts after 20 ms, then activates
        // the other window, so the keyboard leaves the preview as the real dialog left it.
        view.setFileChooser([&](QWidget* parent, const QString&) {
            QDialog chooser(parent);
            QTimer::singleShot(20, &chooser, &QDialog::accept);
            chooser.exec();
            mainMenu.activateWindow();
            return dir_.filePath(QStringLiteral("esc.pdf"));
        });
        bool saved = false, stuck = false;
        // Runs once view.exec() has started its event loop; qWait spins nested loops inside it.
        QTimer::singleShot(0, &view, [&] {
            QTest::qWait(100);
            view.findChild<QAction*>(QStringLiteral("pdfAction"))->trigger();
            saved = QFile::exists(dir_.filePath(QStringLiteral("esc.pdf")));
            QTest::qWait(100);
            // The Esc goes to whichever widget holds the keyboard; the preview must own it for the
            // dialog to close.
            if (QWidget* keys = QApplication::focusWidget())
                QTest::keyClick(keys, Qt::Key_Escape);
        });
        // A guard against the test hanging: after three seconds it notes whether the preview is
        // still open and ends exec() with -1, which also fails the Rejected comparison.
        QTimer::singleShot(3000, &view, [&] {
            stuck = view.isVisible();
            view.done(-1);
        });
        QCOMPARE(view.exec(), int(QDialog::Rejected));
        QVERIFY(saved);
        QVERIFY(!stuck);
    }

    // For the documentation, on a real display:
    //   xvfb-run -a -s "-screen 0 1366x768x24" env KOEKI_SCREENSHOT_DIR=<folder> tests/tst_report_view screenshot
    void screenshot() {
        const QString dir = qEnvironmentVariable("KOEKI_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("KOEKI_SCREENSHOT_DIR is not set");
        app::applyProgramFont();
        app::RecordingMessageSink messages;
        app::ReportView view(test::sampleTrialBalance(60), messages);
        // Sizes the window to the screen's available area, since nothing maximises it here.
        view.setGeometry(QGuiApplication::primaryScreen()->availableGeometry()); // no window manager to maximise
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(300);
        QVERIFY(view.grab().save(QDir(dir).filePath(QStringLiteral("report-view.png"))));
    }
};

QTEST_MAIN(TstReportView)
#include "tst_report_view.moc"
