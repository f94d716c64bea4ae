// VeriDane: the desktop program that shows every controller live and sends the service the
// user's device commands.

#include "desktop/ui/program_entry.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VeriDane"));
    QApplication::setOrganizationName(QStringLiteral("nomvex"));
    return desktop::runDesktop(app);
}
