#pragma once
// The start-up sequence, run once when the main window is first shown: program directory, login,
// corporation name, data path, data-path initialisation, view-only mode, first page.
#include "core/app_context.h"

#include <QObject>
#include <QString>

#include <optional>
#include <string>

namespace koeki::app {

class MainWindow;

class StartupController : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Ready, Quit };

    StartupController(AppContext& ctx, MainWindow& window, std::string programDirectory, QObject* parent = nullptr);

    // When set, this text is the login and the password prompt is not shown.
    std::optional<QString> presetLogin;

    // Runs the sequence. Quit: the program must end (the reason has been shown already).
    Outcome run();

    // Runs the sequence when the window is first shown; on Quit the window closes and the event
    // loop ends with a failure code.
    void runOnFirstShow();

private:
    AppContext& ctx_;
    MainWindow& window_;
    std::string programDirectory_;
};

} // namespace koeki::app
