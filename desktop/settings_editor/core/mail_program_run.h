#pragma once

#include <QObject>
#include <QStringList>

// One run of the user's mail program (xdg-email). The window waits for its result through
// signals; a program still open when the editor closes keeps running.
namespace settings_editor {

class MailProgramRun : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // `finished` follows once for every start, unless this object is gone by then.
    void start(const QString &program, const QStringList &arguments);

signals:
    // The program's exit code; -1 when it could not be started or did not end by itself.
    void finished(int result);
};

} // namespace settings_editor
