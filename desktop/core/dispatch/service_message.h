#pragma once

#include "shared/desktop_records.h"

#include <QString>
#include <QUrl>
#include <variant>
#include <vector>

// One service message applied to the desktop's device list. The device list is changed here;
// everything else the window must do about the message comes back as steps, in order, for the
// dispatcher's shell to carry out. Main thread; throws nothing.
namespace desktop {

// Set by the download commands, read and counted on "DownloadFinished".
struct DownloadBookkeeping
{
    int FertigCount = 0;
    bool DownloadAll = false;
};

struct DebugLine
{
    QString text;
    bool operator==(const DebugLine &) const = default;
};
struct QueueInfoText // MessageList1
{
    QString text;
    bool operator==(const QueueInfoText &) const = default;
};
struct QueueErrorText // MessageList2
{
    QString text;
    bool operator==(const QueueErrorText &) const = default;
};
struct EnableDownloadMenus
{
    bool operator==(const EnableDownloadMenus &) const = default;
};
struct OpenFileRequest
{
    QUrl file;
    QString fileName;
    bool operator==(const OpenFileRequest &) const = default;
};
struct OpenFileError
{
    QString text;
    bool operator==(const OpenFileError &) const = default;
};
struct StartRefreshPropertyEditor
{
    bool operator==(const StartRefreshPropertyEditor &) const = default;
};
struct StartRefreshProgressPropertyEditor
{
    int count = 0;
    bool operator==(const StartRefreshProgressPropertyEditor &) const = default;
};
struct FinishEditorCommunication
{
    bool operator==(const FinishEditorCommunication &) const = default;
};
// A device word was applied (changed); shownAtOnce for the words the list view shows at once.
struct DeviceChanged
{
    bool shownAtOnce = false;
    bool operator==(const DeviceChanged &) const = default;
};

using DispatchStep =
    std::variant<DebugLine, QueueInfoText, QueueErrorText, EnableDownloadMenus, OpenFileRequest,
                 OpenFileError, StartRefreshPropertyEditor, StartRefreshProgressPropertyEditor,
                 FinishEditorCommunication, DeviceChanged>;
using DispatchSteps = std::vector<DispatchStep>;

// Applies one message (without its ';'). A message that cannot be applied changes nothing and
// gives only debug lines.
DispatchSteps ApplyServiceMessage(const QString &message,
                                  TVeridanesList<desktop::RVeridane> &devices,
                                  DownloadBookkeeping &bookkeeping);

// The error text for a file the desktop cannot open.
QString OpenFileErrorText(const QString &fileName);

} // namespace desktop
