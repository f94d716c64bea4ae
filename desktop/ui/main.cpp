// VeriDane: the desktop program that shows every controller live and sends the service the
// user's device commands.

#include "desktop/core/service/service_commands.h"
#include "desktop/core/update/update_password.h"
#include "desktop/ui/desktop_application.h"
#include "desktop/ui/program_entry.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The elevated copy runs its one task before any window or settings exist.
    if (desktop::isElevatedStart(argc, argv))
        return desktop::runElevatedStart(argc, argv);
    if (desktop::update::isStoreUpdatePasswordStart(argc, argv))
        return desktop::update::runStoreUpdatePassword(argc, argv);
    desktop::TDesktopApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VeriDane"));
    QApplication::setOrganizationName(QStringLiteral("nomvex"));
    return desktop::runDesktop(app);
}
