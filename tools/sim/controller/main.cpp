// sim_controller: plays a controller on a TCP port or one end of a serial line, for tests and
// the demo, with a control channel on loopback (see control_interpreter.h).
#include "tools/sim/controller/control_server.h"
#include "tools/sim/controller/serial_device_link.h"
#include "tools/sim/controller/simulator_options.h"
#include "tools/sim/controller/tcp_device_link.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// A TCP port takes precedence; the serial path is used only without one.
std::unique_ptr<DeviceLink> makeLink(const SimulatorOptions &options)
{
    if (options.tcpPort)
        return std::make_unique<TcpDeviceLink>(*options.tcpPort);
    return std::make_unique<SerialDeviceLink>(options.serialPath);
}

} // namespace

// Exits with 0 after printing the help, 2 for bad options or a rejected setup command, 1 when the
// link or the control channel does not open, and otherwise with the event loop's result.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        out << SimulatorOptions::usage();
        return 0;
    }
    QString error;
    const std::optional<SimulatorOptions> options = SimulatorOptions::parse(arguments, &error);
    if (!options) {
        err << "sim_controller: " << error << '\n' << SimulatorOptions::usage();
        return 2;
    }

    ControllerSimulator simulator(ControllerState{}, makeLink(*options));
    simulator.setInterval(options->interval);
    // Setup commands run before start opens the link, so a peer finds the state they leave behind.
    ControlInterpreter setup(simulator);
    for (const QString &command : options->setup) {
        const QByteArray reply = setup.execute(command);
        if (reply.startsWith("ERR")) {
            // mid(4) drops the leading "ERR ".
            err << "sim_controller: " << command << ": " << reply.mid(4);
            return 2;
        }
    }
    // Connected only after the setup, so events raised by setup commands are not printed. err is
    // declared before the simulator and so outlives it.
    QObject::connect(&simulator, &ControllerSimulator::event, &app, [&err](const QString &text) {
        err << "sim_controller: " << text << Qt::endl;
    });

    ControlServer control(simulator);
    // The control channel is tried only once the link is open, so error holds the message of the
    // step that failed.
    if (!simulator.start(&error) || !control.listen(options->controlPort, &error)) {
        err << "sim_controller: " << error << '\n';
        return 1;
    }
    // Printed once both ends are open; Qt::endl flushes, so a program reading through a pipe gets
    // the line at once.
    out << "ready " << simulator.link().address() << " control=" << control.port() << Qt::endl;
    return app.exec();
}
