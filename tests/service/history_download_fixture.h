/*
 * Runs the service module in the test's own process against a simulated controller, so that a test
 * sees a download from outside: in the client messages, the log lines and the stored rows.
 * startController() must come first, since the helpers that read the log or the rows use the
 * module it creates. It writes the settings and devices before the module is made and connects the
 * message list before the start, so that the first value update, on which it waits, is not missed.
 * Each client message goes into one growing list, which the helpers search or cut.
 */
#pragma once

// The service module with a controller simulator that holds a stored history, on loopback TCP
// or a pseudo-terminal pair, and the real Firebird database.

#include "controller_sim.h"
#include "platform/firebird/transaction.h"
#include "program_folder_fixture.h"
#include "serial_line_pair.h"
#include "service/veridane_srv.h"
#include "service_module_start.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

class HistoryDownloadTest : public ::testing::Test
{
protected:
    // The module is null when startController() did not get that far or a derived class has
    // already reset it.
    ~HistoryDownloadTest() override
    {
        if (module)
            module->ServiceShutdown();
    }

    // A controller with inputs 1 to 3 active; the others stay inactive.
    void startController(bool serial = false)
    {
        if (serial) {
            line = std::make_unique<SerialLinePair>(folder.path());
            ASSERT_TRUE(line->isReady());
        }
        sim = std::make_unique<testing_support::ControllerSim>(
            QStringList{"--interval", "400", "--input", "1:20.0:\u00b0C:Te"} +
            (serial ? QStringList{"--serial", line->deviceEnd()} : QStringList{"--tcp", "0"}));
        ASSERT_TRUE(sim->isReady()) << sim->failure().toStdString();
        if (serial) {
            folder.settings().serialPortPattern = folder.filePath(QStringLiteral("COM%n"));
            folder.saveSettings();
        }
        folder.addDevice(1, QStringLiteral("Riff"), serial ? 3 : 0,
                         serial ? QString() : QStringLiteral("127.0.0.1"),
                         serial ? 0 : sim->tcpPort());
        for (int input = 1; input <= 3; ++input)
            folder.setInput(1, input, true, QStringLiteral("E%1").arg(input), QString());
        module = makeServiceModule(folder.path());
        QObject::connect(&module->ClientLink(), &ServiceClientLink::clientMessage,
                         [this](const QString &text) { messages << text; });
        ASSERT_TRUE(startWithoutDelay(*module));
        ASSERT_TRUE(waitFor("0,Update,Value,1,20.000;", 15000));
    }

    // Looks at the whole list, so a message from earlier satisfies it at once: clear the list
    // before waiting for the same text again.
    bool waitFor(const QString &message, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return messages.contains(message); }, timeoutMs);
    }

    // The messages of the download from its start on, without the display's value updates.
    QStringList downloadMessages(qsizetype from) const
    {
        QStringList out;
        for (const QString &m : messages.mid(from))
            if (m.contains(QLatin1String("Action")) || m.contains(QLatin1String("Download")) ||
                m.startsWith(QLatin1String("-1,")))
                out << m;
        return out;
    }

    int logged(const QString &fragment) const
    {
        int n = 0;
        for (const QString &l : module->meMsg().lines())
            n += l.contains(fragment) ? 1 : 0;
        return n;
    }

    fb::Rows storedRows()
    {
        // An expectation, not an assertion, as the function returns a value: after a time-out the
        // rows are read all the same.
        EXPECT_TRUE(QTest::qWaitFor([&] { return historyWritten(); }, 20000));
        fb::Transaction tr = folder.database().begin();
        return tr.query(QStringLiteral("SELECT DATUM_ZEIT, INPUT1, INPUT2, INPUT3, INPUT4, TEXT1 "
                                       "FROM KURVENAUFZEICHNUNG WHERE VERIDANE_ID = 1 ORDER BY "
                                       "DATUM_ZEIT"));
    }

    // The history worker has written what was posted.
    bool historyWritten()
    {
        // The null check comes before queued(), as there may be no history database.
        return waitForRowsWritten(*module, 0) && module->Database().HistoryDatabase() &&
               module->Database().HistoryDatabase()->queued() == 0;
    }

    // Members are destroyed in reverse order: the module before the simulator, the line and the
    // folder it works with.
    testing_support::ProgramFolderFixture folder;
    std::unique_ptr<SerialLinePair> line;
    std::unique_ptr<testing_support::ControllerSim> sim;
    std::unique_ptr<TVeriDane_Srv> module;
    QStringList messages;
};
