#pragma once

#include "desktop/core/dispatch/service_message.h"
#include "shared/desktop_records.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <functional>

// Applies the service's messages on the main thread: device words go into the device list,
// everything else the window does about a message is reported by the signals below. A message
// that cannot be applied is dropped with a debug line; nothing escapes.
namespace desktop {

class TMessageDispatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int RefreshDataGridMs = 5000;
    static constexpr int RefreshPropertyEditorMs = 100;
    static constexpr int RefreshProgressPropertyEditorMs = 50;

    explicit TMessageDispatcher(TVeridanesList<desktop::RVeridane> &devices,
                                QObject *parent = nullptr);

    // The debug trace (the main window's AddDebugMessage); the process logger's debug level
    // until set.
    void SetDebugSink(std::function<void(const QString &)> sink);

    // A download request went out: FertigCount := 0, DownloadAll := (position = -1).
    void StartDownloadRequest(bool allDevices);
    int FertigCount() const { return bookkeeping_.FertigCount; }
    bool DownloadAll() const { return bookkeeping_.DownloadAll; }

    // Tests shorten the 5 s grid refresh.
    void SetRefreshDataGridInterval(int milliseconds);
    bool RefreshDataGridPending() const { return tiRefreshDataGrid.isActive(); }

public slots:
    // Applies one batch in order; called by the receive pipeline.
    void ProcessServiceMessages(const QStringList &batch);

signals:
    // "ShowMessage": an information text for MessageList1.
    void ShowMessageQueued(const QString &text);
    // "ShowMessageError": an error text for MessageList2 (beep, then the box).
    void ShowMessageErrorQueued(const QString &text);
    // Enable miDownloadToFileMain and miDownloadDataMain.
    void DownloadMenusEnabled();
    // "OpenFile" named an existing .xlsx file: open it with the desktop's default program. When
    // that fails, show OpenFileErrorText(fileName).
    void OpenFile(const QUrl &file, const QString &fileName);
    // "OpenFile" cannot be opened: beep, then an error box with this text (plain text).
    void OpenFileFailed(const QString &errorText);
    // tiRefreshPropertyEditor fired: an open settings editor reloads its snapshot list.
    void RefreshPropertyEditor();
    // tiRefreshProgressPropertyEditor fired: an open settings editor shows the progress.
    void RefreshProgressPropertyEditor(int count);
    // "FinishCommunication": an open settings editor ends its transfer now.
    void FinishCommunication();
    // A batch changed a word the list view shows at once: refresh it now (and the overview when
    // it is the active tab).
    void RefreshListViewNow();
    // tiRefreshDataGrid fired (at most every 5 s during a stream of changes): refresh the
    // active view.
    void RefreshDataGrid();

private:
    void carryOut(const DispatchStep &step);
    static void startUnlessActive(QTimer &timer);

    TVeridanesList<desktop::RVeridane> &devices_;
    DownloadBookkeeping bookkeeping_;
    std::function<void(const QString &)> debug_;
    QTimer tiRefreshPropertyEditor;
    QTimer tiRefreshProgressPropertyEditor;
    int progressTag_ = 0;
    QTimer tiRefreshDataGrid;
};

} // namespace desktop
