#pragma once

#include <QString>

namespace desktop {

class TMainState;

// The user's recording of debug messages ("Debug-Messages" menu), here and in the service.

// Recording on or off, in the service too.
void storeDebugMessages(TMainState &state, bool on);
// The recorded lines go, in the service too.
void clearDebugMessages(TMainState &state);

struct DebugMessagesSave
{
    enum Outcome
    {
        Saved,
        NameRefused, // the name cannot travel in a service message: nothing was done
        WriteFailed  // the recording stays
    };
    Outcome outcome = Saved;
    QString file;  // this program's file: "Veridane_" before the chosen name
    QString error; // why it could not be written
};

// The service saves its recording under the chosen name, this program beside it under its
// own name; the recording is cleared only once it is saved.
DebugMessagesSave saveDebugMessages(TMainState &state, const QString &fileName);

} // namespace desktop
