#include "core/startup_controller.h"

#include "core/corporation_name_dialog.h"
#include "core/data_path_dialog.h"
#include "core/login_dialog.h"
#include "core/main_window.h"
#include "core/startup.h"
#include "widgets/guarded.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

namespace koeki::app {

StartupController::StartupController(AppContext& ctx, MainWindow& window, std::string programDirectory, QObject* parent)
    : QObject(parent), ctx_(ctx), window_(window), programDirectory_(std::move(programDirectory)) {}

StartupController::Outcome StartupController::run() {
    window_.refreshBanner();

    // The installation supplies headM; without it there is nothing to work on.
    bool opened = false;
    try {
        opened = core::openProgramDirectory(ctx_.store, ctx_.session, programDirectory_);
    } catch (const std::exception& e) {
        qWarning().noquote() << "koeki: program directory:" << e.what();
    }
    if (!opened) {
        ctx_.messages.error(&window_, QString::fromUtf8(core::kMsgNoEnvironment));
        return Outcome::Quit;
    }

    const std::optional<QString> typed = presetLogin ? presetLogin : LoginDialog::ask(&window_);
    if (!typed)
        return Outcome::Quit; // the prompt was closed: nothing to report
    core::LoginResult login;
    if (!guarded(ctx_.messages, &window_, QString::fromUtf8(core::kMsgNoEnvironment),
                 [&] { login = core::login(ctx_.store, ctx_.session, typed->toStdString()); }))
        return Outcome::Quit;
    if (!login.accepted) {
        ctx_.messages.error(&window_, QString::fromUtf8(core::kMsgWrongPassword));
        return Outcome::Quit;
    }

    if (ctx_.session.corporationName.empty() && !login.viewOnly) {
        CorporationNameDialog dialog(ctx_, &window_);
        dialog.exec();
    }
    window_.refreshBanner();

    if (!guarded(ctx_.messages, &window_, QString::fromUtf8(core::kMsgNoEnvironment),
                 [&] { core::readProgramHeader(ctx_.store, ctx_.session); }))
        return Outcome::Quit;

    // A view-only login changes nothing, the data path included.
    if (core::dataPathNeedsDialog(ctx_.session) && !login.viewOnly) {
        DataPathDialog dialog(ctx_, &window_);
        dialog.exec();
        window_.showPage(MainWindow::SetupPage);
    }

    window_.initialiseDataPath(false);
    window_.setViewOnly(login.viewOnly);
    window_.pageChanged();
    return Outcome::Ready;
}

void StartupController::runOnFirstShow() {
    connect(&window_, &MainWindow::firstShown, this, [this] {
        // Let the window paint itself before the first prompt appears.
        QTimer::singleShot(0, this, [this] {
            if (run() == Outcome::Quit) {
                window_.close();
                QCoreApplication::exit(1);
            }
        });
    });
}

} // namespace koeki::app
