#pragma once

#include "service/veridane_srv.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

// The service module over a test's program folder, keeping its debug lines.
inline std::unique_ptr<TVeriDane_Srv>
makeServiceModule(const QString &programFolder, bool offline = false,
                  const QString &computerName = QStringLiteral("testhost"))
{
    ServiceEnvironment env;
    env.programFolder = programFolder;
    env.settings = VeridaneSettings::loadFromFolder(programFolder);
    env.offline = offline;
    env.computerName = computerName;
    auto module = std::make_unique<TVeriDane_Srv>(env);
    module->meMsg().setStoring(true);
    return module;
}

// The start sequence without its five-second wait; true once the load has run (whether or not
// the database answered).
inline bool startWithoutDelay(TVeriDane_Srv &module)
{
    QSignalSpy loaded(&module, &TVeriDane_Srv::propertiesLoaded);
    module.ServiceStart();
    module.tiStartup().stop();
    module.tiStartup().setInterval(0);
    module.tiStartup().start();
    return loaded.wait(20000) || loaded.count() > 0;
}

// A client's reload: true once the rows are back and the devices are linked.
inline bool createPropertiesAndWait(TVeriDane_Srv &module)
{
    QSignalSpy loaded(&module, &TVeriDane_Srv::propertiesLoaded);
    module.CreateProperties();
    return (loaded.wait(20000) || loaded.count() > 0) && loaded.last().at(0).toBool();
}

// Every row queued for the database so far is written.
inline bool waitForRowsWritten(TVeriDane_Srv &module, int timeoutMs = 10000)
{
    return QTest::qWaitFor(
        [&] {
            return !module.Database().Database() || module.Database().Database()->queued() == 0;
        },
        timeoutMs);
}
