/*
 * Loads the installation key and applies option rows to the service options. LoadKey has to run
 * before ReadProgramProperties, which reveals protected values with the key left in secrets_.
 */
#include "service/program_properties.h"

#include "db/program_options.h"
#include "platform/secrets/secret_box.h"

ProgramProperties::ProgramProperties(ServiceOptions &options, SecretMask &mask, DebugLog &log)
    : options_(options)
    , mask_(mask)
    , log_(log)
{}

ProgramProperties::~ProgramProperties() = default;

void ProgramProperties::LoadKey(const QString &keyFile)
{
    try {
        secrets_ = std::make_unique<SecretBox>(SecretBox::fromKeyFile(keyFile));
    } catch (const SecretError &e) {
        // Drops a key loaded earlier, so that after a failed reload nothing is revealed with the
        // old one; the kept reason goes into the warnings of options that need the key.
        secrets_.reset();
        secretsProblem_ = QString::fromUtf8(e.what());
    }
}

void ProgramProperties::ReadProgramProperties(const fb::Rows &rows)
{
    for (const fb::Row &row : rows) {
        const int id = row.at(0).toInt();
        log_.write(QStringLiteral("CheckProperty, Read Program properties, ID:%1").arg(id));
        QString value = fb::isNull(row.at(1)) ? QString() : row.at(1).toString();
        if (db::isProtectedOption(db::OptionId(id)) && SecretBox::isProtected(value)) {
            try {
                if (!secrets_)
                    throw SecretError(secretsProblem_.toStdString());
                value = secrets_->reveal(value);
            } catch (const SecretError &e) {
                log_.warn(QStringLiteral("CheckProperty, option %1 not read: %2")
                              .arg(id)
                              .arg(QString::fromUtf8(e.what())));
                // The option keeps the value it had, and the remaining rows are still read.
                continue;
            }
        }
        // Masked before the warning below can be written, and also when the option was stored in
        // plain text.
        if (db::isProtectedOption(db::OptionId(id)))
            mask_.add(value);
        if (const QString error = applyOption(options_, id, value); !error.isEmpty())
            log_.warn(QStringLiteral("CheckProperty, option %1 not read: %2").arg(id).arg(error));
    }
}
