// VeriDane_Service: keeps the links to the devices, evaluates what they print and serves the
// desktop programs. Runs in the foreground; SIGTERM stops it.

#include "service/service_host.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VeriDane_Service"));
    return runService(app);
}
