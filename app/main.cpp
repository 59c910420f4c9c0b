// Koeki: the composition root. Builds the store, the session and the message sink once and hands
// them to the main window; nothing here is global.
#include "core/app_context.h"
#include "core/directories.h"
#include "core/main_window.h"
#include "core/session.h"
#include "core/startup_controller.h"
#include "store/store.h"
#include "util/date.h"
#include "widgets/message_sink.h"
#include "widgets/program_font.h"
#include "widgets/enter_clicks.h"
#include "widgets/single_instance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <optional>
#include <string>

#include <sys/stat.h>

// Sets process-wide settings first (file mode mask, program font, Enter-click buttons, Japanese
// locale and Qt's own translations), then reads an optional --home directory and resolves the
// program directory from it. A second launch on the same program directory only shows a notice and
// exits. The store, session, message sink and a today-date provider are bundled into one
// AppContext that the main window and the startup controller share by reference. The startup
// controller is armed before the window is first shown, and the event loop then runs until the
// application quits.
int main(int argc, char* argv[]) {
    // Accounting data is confidential: whatever the program creates is its owner's alone.
    umask(077);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("koeki"));

    koeki::app::applyProgramFont(); // IPAexGothic 10.5 pt
    koeki::app::installEnterClicksButtons(app);

    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    QTranslator qtTranslator;
    // A failed load only leaves Qt's built-in dialog texts untranslated. The translator is a local
    // of main, so it outlives app.exec().
    if (qtTranslator.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption homeOption(QStringLiteral("home"), QStringLiteral("program directory"),
                                        QStringLiteral("DIR"));
    parser.addOption(homeOption);
    parser.process(app);
    std::optional<std::string> home;
    if (parser.isSet(homeOption))
        home = parser.value(homeOption).toStdString();
    // home stays empty when --home is not given, and resolveProgramDirectory then picks the
    // directory.
    const std::string programDirectory = koeki::core::resolveProgramDirectory(home);

    koeki::app::QtMessageSink messages;
    // The instance name is keyed on the program directory, so claim() fails only when another
    // instance is running on that same directory.
    koeki::app::SingleInstance instance(
        koeki::app::SingleInstance::serverName(QString::fromStdString(programDirectory)));
    if (!instance.claim()) {
        messages.information(nullptr, QStringLiteral("すでに起動されています"));
        return 0;
    }

    koeki::store::Store store;
    koeki::core::Session session;
    // Today's date is taken through a lambda, so every call reads the clock at that moment instead
    // of using the start-up date.
    koeki::app::AppContext ctx{store, session, messages, [] { return koeki::util::Date::today(); }};

    koeki::app::MainWindow window(ctx);
    // A later launch that is refused asks this instance to come forward: it is restored if
    // minimized, then raised and activated.
    QObject::connect(&instance, &koeki::app::SingleInstance::raiseRequested, &window, [&window] {
        if (window.isMinimized())
            window.showNormal();
        window.raise();
        window.activateWindow();
    });
    // The controller lives until main returns and is armed before window.show(), so its first-show
    // work sees the window as it is shown.
    koeki::app::StartupController startup(ctx, window, programDirectory);
    startup.runOnFirstShow();
    window.show();
    return app.exec();
}
