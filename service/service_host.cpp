#include "service/service_host.h"

#include "platform/crash_report/crash_handler.h"
#include "platform/logging/logger.h"
#include "platform/power/power_events.h"
#include "platform/secrets/secret_box.h"
#include "platform/service_host/pid_file.h"
#include "platform/service_host/signal_watcher.h"
#include "platform/service_host/systemd_notify.h"
#include "platform/service_host/unit_install.h"
#include "platform/settings/command_switch.h"
#include "platform/settings/program_folder.h"
#include "platform/version/version.h"
#include "service/message_server/client_access.h"
#include "service/veridane_srv.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostInfo>
#include <cstdio>
#include <iostream>
#include <string>
#include <sysexits.h>
#include <utility>

namespace {

const QString serviceName = QStringLiteral("VeriDane_Srv");
constexpr quint16 defaultLogPort = 8887;

int installOrUninstall(const QStringList &args, const QString &folder)
{
    UnitSpec spec;
    spec.serviceName = serviceName;
    spec.executable = QCoreApplication::applicationFilePath();
    spec.programFolder = folder;
    const bool install = args.contains(QStringLiteral("--install"));
    const Result<QString> result = install ? installUnit(spec) : uninstallUnit(spec);
    const QString text = result ? result.value() : result.error();
    std::fprintf(result ? stdout : stderr, "%s\n", qPrintable(text));
    return result ? 0 : 1;
}

// Prints the protected form of a secret read from stdin (one line) under the installation's key,
// for a password setting of veridane.ini such as [SupportMail] Password. Not an argument: a
// command line is visible to every user.
int protectSecret(const QString &folder)
{
    try {
        const SecretBox box =
            SecretBox::fromKeyFile(VeridaneSettings::loadFromFolder(folder).keyFile);
        std::string line;
        std::getline(std::cin, line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty()) {
            std::fprintf(stderr, "no secret on stdin\n");
            return 1;
        }
        std::fprintf(stdout, "%s\n", qPrintable(box.protect(QString::fromStdString(line))));
        return 0;
    } catch (const SecretError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

QString computerName()
{
    return QHostInfo::localHostName().left(20);
}

// Settings the service must not guess at: each is a line for its operator. The unit does not
// restart the service for the exit code that follows them.
QStringList settingsProblems(const QString &folder, VeridaneSettings &settings)
{
    QStringList problems;
    settings = VeridaneSettings::loadFromFolder(folder, &problems);
    QStringList unreadable;
    ClientAccess::fromSetting(settings.allowedClients, &unreadable);
    for (const QString &entry : unreadable)
        problems << QStringLiteral("[MessageLink] AllowedClients: \"%1\" is not an address or "
                                   "network")
                        .arg(entry);
    return problems;
}

} // namespace

int runService(QCoreApplication &app)
{
    const QStringList args = app.arguments();
    const QString folder = programFolder();
    if (args.contains(QStringLiteral("--install")) || args.contains(QStringLiteral("--uninstall")))
        return installOrUninstall(args, folder);
    if (args.contains(QStringLiteral("--protect-secret")))
        return protectSecret(folder);

    ServiceEnvironment env;
    env.programFolder = folder;
    env.programFile = QCoreApplication::applicationFilePath();
    if (const QStringList problems = settingsProblems(folder, env.settings); !problems.isEmpty()) {
        const QString ini = QDir(folder).filePath(VeridaneSettings::fileName());
        for (const QString &problem : problems)
            std::fprintf(stderr, "VeriDane_Srv does not start: %s: %s\n", qPrintable(ini),
                         qPrintable(problem));
        return EX_CONFIG;
    }
    env.offline = hasSwitch(args, QStringLiteral("Offline"));
    env.computerName = computerName();

    logging::LogOptions logOptions;
    logOptions.bindAddress = env.settings.logBindAddress;
    logOptions.port = quint16(env.settings.logPort.value_or(defaultLogPort));
    // Debug lines describe every received line; stderr and the journal get them on request.
    logOptions.stderrDebug = env.settings.logDebug || args.contains(QStringLiteral("--debug")) ||
                             hasSwitch(args, QStringLiteral("Debug"));
    logging::setupLogger(logOptions);
    if (QString error;
        !crash::installCrashHandler(crash::exceptionFolder(folder),
                                    QCoreApplication::applicationName(), fileVersionText(), &error))
        logging::logError(QStringLiteral("Crash reports: %1; a crash leaves no report").arg(error));
    // First, so that a stop request during the start is not lost to the default action.
    SignalWatcher signalWatcher;

    // Without systemd the pid file tells the desktop program whether the service runs.
    Result<PidFile> pidFile = PidFile::acquire(PidFile::pathFor(folder, serviceName));
    if (!pidFile) {
        logging::logError(QStringLiteral("VeriDane_Srv does not start: %1").arg(pidFile.error()));
        return 1;
    }

    TVeriDane_Srv module(env);
    PowerEvents power(serviceName);
    bool shutdownAnnounced = false;
    QObject::connect(&power, &PowerEvents::inhibitorFailed, &module, [&](const QString &message) {
        module.WriteMsg(QStringLiteral("Power events: no delay before sleeping: %1").arg(message));
    });
    if (!power.start())
        module.WriteMsg(QStringLiteral("Power events: %1; the service runs on without them")
                            .arg(power.errorString()));
    QObject::connect(&power, &PowerEvents::powerEvent, &module, &TVeriDane_Srv::PowerEvent);
    QObject::connect(&module, &TVeriDane_Srv::suspendHandled, &power, &PowerEvents::suspendHandled);
    QObject::connect(&power, &PowerEvents::shutdownAnnounced, &app,
                     [&] { shutdownAnnounced = true; });
    QObject::connect(&power, &PowerEvents::shutdownCancelled, &app,
                     [&] { shutdownAnnounced = false; });

    // However many stop signals come, and however fast: the stop runs once.
    bool stopping = false;
    QObject::connect(&signalWatcher, &SignalWatcher::stopRequested, &app, [&](int) {
        if (std::exchange(stopping, true))
            return;
        notifyStopping();
        if (shutdownAnnounced)
            module.ServiceShutdown();
        else
            module.ServiceStop();
        QCoreApplication::exit(0);
    });

    module.ServiceStart();
    notifyReady();
    const int code = app.exec();
    logging::shutdownLogger();
    return code;
}
