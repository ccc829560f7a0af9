#include "FernwickCore/Platform/Environment.h"
#include "FernwickUI/MainWindow/MainWindow.h"
#include "FernwickUI/MainWindow/MenuBarExtra.h"
#include "FernwickUI/MainWindow/OrderlyEnd.h"
#include "FernwickUI/MainWindow/SingleInstance.h"
#include "FernwickUI/MainWindow/WindowActivation.h"
#include "FernwickUI/State/AppState.h"
#include "FernwickUI/Style/DarkAppearance.h"

#include <QApplication>
#include <QSystemTrayIcon>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    using fernwick::ui::SingleInstance;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnbrook Ridar"));
    // A logout while the program starts is kept for its end, which catches it once it exists.
    fernwick::ui::OrderlyEnd::keepTerminationSignals();
    int code = 0;
    {
        // One copy per user and preferences file, before the preferences are read: a later
        // start, from whatever session, brings this one forward and ends.
        SingleInstance instance(fernwick::Environment::current());
        switch (instance.claim(SingleInstance::startupToken())) {
        case SingleInstance::Claim::forwarded:
            return 0;
        case SingleInstance::Claim::unreachable:
            std::fputs("Tarnbrook Ridar is already running.\n", stderr);
            return 1;
        case SingleInstance::Claim::unguarded:
            std::fprintf(stderr, "Tarnbrook Ridar: %s; a second start is not kept out.\n",
                         instance.unguardedReason().c_str());
            break;
        case SingleInstance::Claim::primary:
            break;
        }
        fernwick::ui::applyDarkAppearance(app);
        fernwick::ui::AppState& state = fernwick::ui::AppState::shared();
        // Quit, wherever it is asked for, and SIGTERM and SIGINT all end here.
        fernwick::ui::OrderlyEnd end(state);
        end.catchTerminationSignals();
        fernwick::ui::MainWindow window(state);
        window.resize(1280, 800);
        window.show();
        fernwick::ui::MenuBarExtra menuBarExtra(
            state,
            {[&window] { fernwick::ui::showAllWindows(&window); }, [] { QApplication::quit(); },
             [&window] { fernwick::ui::reopenMainWindow(&window, QString()); }});
        QObject::connect(
            &instance, &SingleInstance::activationRequested, &window,
            [&window](const QString& token) { fernwick::ui::reopenMainWindow(&window, token); });
        // While it ends, the program is gone for the user: a later start waits for it to end
        // and runs, rather than being handed to a copy that no longer shows.
        QObject::connect(&end, &fernwick::ui::OrderlyEnd::begun, &instance, [&] {
            instance.stopAnswering();
            if (QSystemTrayIcon* tray = menuBarExtra.trayIcon()) {
                tray->hide();
            }
        });
        // With a tray icon to bring it back, closing the window hides it and the program stays.
        if (menuBarExtra.trayIcon() != nullptr) {
            window.setHidesOnClose(true);
            QApplication::setQuitOnLastWindowClosed(false);
        }
        fernwick::ui::scheduleLaunchActivation(&window);
        code = QApplication::exec();
        if (!end.joinedAll()) {
            // A worker is still at work past the end's bound (no move is: the end waited for
            // those). The process ends around it rather than destroy what it may be using.
            std::fflush(nullptr);
            std::_Exit(code);
        }
    }
    return code;
}
