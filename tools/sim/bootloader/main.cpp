// sim_bootloader: plays the controller's boot loader on one end of a serial line (for tests
// and demos, e.g. on a socat pseudo-terminal pair).
#include "tools/sim/bootloader/boot_loader_simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// Ends with 2 when --port is missing, with 1 when the device cannot be opened, else with the
// result of the event loop, so a calling script can tell a wrong command line from a busy or
// absent device.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated boot loader of the controller"));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Serial device to open"),
                                  QStringLiteral("path"));
    const QCommandLineOption raw(QStringLiteral("raw"),
                                 QStringLiteral("Write every received byte to this file"),
                                 QStringLiteral("file"));
    const QCommandLineOption image(QStringLiteral("image"),
                                   QStringLiteral("Write the received program bytes to this file"),
                                   QStringLiteral("file"));
    const QCommandLineOption lowerCase(QStringLiteral("lower-case"),
                                       QStringLiteral("Answer \"ok\" and \"k\""));
    const QCommandLineOption missingAck(QStringLiteral("missing-ack"),
                                        QStringLiteral("Send no \"K\" after this block (from 1)"),
                                        QStringLiteral("block"));
    const QCommandLineOption wrongSum(QStringLiteral("wrong-sum"),
                                      QStringLiteral("Send the sum with bit 5 flipped"));
    const QCommandLineOption noSum(QStringLiteral("no-sum"), QStringLiteral("Send no sum"));
    const QCommandLineOption afterSum(QStringLiteral("after-sum"),
                                      QStringLiteral("Print this text right after the sum"),
                                      QStringLiteral("text"));
    const QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("Never answer"));
    const QCommandLineOption answerDelay(
        QStringLiteral("answer-delay"),
        QStringLiteral("Answer this many milliseconds late; bytes that arrive while a block is "
                       "written are lost"),
        QStringLiteral("ms"));
    parser.addOptions(
        {port, raw, image, lowerCase, missingAck, wrongSum, noSum, afterSum, silent, answerDelay});
    // With --help or an unknown option, process() prints its text and ends the program itself, so
    // the code below sees just command lines that parsed.
    parser.process(app);

    // Errors go to stderr, which leaves stdout to the "ready" line.
    QTextStream err(stderr);
    if (!parser.isSet(port)) {
        err << "sim_bootloader: --port is required\n";
        return 2;
    }
    BootLoaderOptions options;
    options.lowerCase = parser.isSet(lowerCase);
    // toInt() gives 0 for an absent or unreadable value, and 0 lies outside the block numbers of
    // this option, which start at 1.
    options.missingAckAfter = parser.value(missingAck).toInt();
    // --no-sum is tested first, so it wins when --wrong-sum is given as well.
    options.sum = parser.isSet(noSum)      ? BootLoaderOptions::Sum::Missing
                  : parser.isSet(wrongSum) ? BootLoaderOptions::Sum::Wrong
                                           : BootLoaderOptions::Sum::Right;
    options.afterSum = parser.value(afterSum).toUtf8();
    options.silent = parser.isSet(silent);
    // Without the option this is 0 as well, which means no delay.
    options.answerDelayMs = parser.value(answerDelay).toInt();
    options.rawFile = parser.value(raw);
    options.imageFile = parser.value(image);

    // Declared after app, so it is destroyed before the application object.
    BootLoaderSimulator simulator(options);
    QString error;
    if (!simulator.open(parser.value(port), &error)) {
        err << "sim_bootloader: " << error << '\n';
        return 1;
    }
    // Printed once the device is open, and Qt::endl flushes it, so a test that waits for this word
    // on a pipe can start sending at once.
    QTextStream(stdout) << "ready" << Qt::endl;
    return app.exec();
}
