#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace testing_support {

// A stand-in for xdg-email, named "xdg-email" in the given folder: it writes its arguments one
// per line into a record file, and "attachment-exists" when the file after --attach is there
// at the time it runs. The record appears whole (written aside, then moved). After the record
// it waits for the file `waitFor` when one is named, then ends with `exitCode`.
class RecordingMailProgram
{
public:
    explicit RecordingMailProgram(const QString &folder, int exitCode = 0,
                                  const QString &waitFor = QString())
        : program_(QDir(folder).filePath(QStringLiteral("xdg-email")))
        , record_(QDir(folder).filePath(QStringLiteral("xdg-email.record")))
    {
        QFile script(program_);
        if (!script.open(QIODevice::WriteOnly))
            return;
        script.write(
            QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.tmp'\n"
                           "while [ $# -gt 0 ] && [ \"$1\" != --attach ]; do shift; done\n"
                           "[ -f \"$2\" ] && echo attachment-exists >> '%1.tmp'\n"
                           "mv '%1.tmp' '%1'\n")
                .arg(record_)
                .toUtf8());
        if (!waitFor.isEmpty())
            script.write(
                QStringLiteral("while [ ! -e '%1' ]; do sleep 0.05; done\n").arg(waitFor).toUtf8());
        script.write(QByteArray("exit ") + QByteArray::number(exitCode) + '\n');
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString program() const { return program_; }
    bool ran() const { return QFile::exists(record_); }
    // The recorded lines; empty until it ran.
    QStringList lines() const
    {
        QFile file(record_);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QString program_;
    QString record_;
};

} // namespace testing_support
