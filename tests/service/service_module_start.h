#pragma once

#include "service/veridane_srv.h"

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
    module->SetStoreMsgToMemo(true);
    return module;
}

// The start sequence without its five-second wait; true once the load has run.
inline bool startWithoutDelay(TVeriDane_Srv &module)
{
    module.ServiceStart();
    module.tiStartup().stop();
    module.tiStartup().setInterval(0);
    module.tiStartup().start();
    return QTest::qWaitFor([&] { return !module.tiStartup().isActive(); }, 5000);
}
