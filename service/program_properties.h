#pragma once

#include "platform/firebird/statement.h"
#include "service/core/secret_mask.h"
#include "service/debug_log.h"
#include "service/service_options.h"

#include <QString>
#include <memory>

class SecretBox;

// The options of PROGRAMM_PROPERTY as the service reads them: protected values are revealed with
// the installation key and masked in every debug line from then on.
class ProgramProperties
{
public:
    ProgramProperties(ServiceOptions &options, SecretMask &mask, DebugLog &log);
    ~ProgramProperties();

    // Reads the key now; without it protected options are not read, each with the reason.
    void LoadKey(const QString &keyFile);
    void ReadProgramProperties(const fb::Rows &rows);

private:
    ServiceOptions &options_;
    SecretMask &mask_;
    DebugLog &log_;
    std::unique_ptr<SecretBox> secrets_;
    QString secretsProblem_;
};
