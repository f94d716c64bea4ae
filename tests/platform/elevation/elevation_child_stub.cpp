// A program with the elevated copy's entry check in front of everything else, and a task
// routine that answers by the task word.
#include "platform/elevation/elevation.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (const auto parameters = elevation::ElevatedChildParams(QCoreApplication::arguments()))
        return elevation::runElevatedChild(*parameters, QCoreApplication::applicationFilePath(),
                                           [](const QString &task) -> quint32 {
                                               if (task == QLatin1String("/start_service"))
                                                   return 0;
                                               if (task == QLatin1String("/pending"))
                                                   return 259;
                                               return 31;
                                           });
    std::puts("normal start");
    return 0;
}
