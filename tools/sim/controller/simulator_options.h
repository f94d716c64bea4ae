#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

// The command line of sim_controller.
struct SimulatorOptions
{
    std::optional<quint16> tcpPort; // listen here (0: choose); else serialPath
    QString serialPath;
    quint16 controlPort = 0;
    std::chrono::milliseconds interval{1000};
    // What the options set up, as control channel commands run before the device starts.
    QStringList setup;

    static QString usage();
    // nullopt with the reason when the arguments (without the program name) do not fit.
    static std::optional<SimulatorOptions> parse(const QStringList &arguments, QString *error);
};
