#include "desktop/ui/dispatcher_binding.h"

#include "desktop/core/dispatch/message_dispatcher.h"
#include "desktop/ui/main_window.h"

namespace desktop {

void bindDispatcher(TfrmMain &window, TMessageDispatcher &dispatcher)
{
    QObject::connect(&dispatcher, &TMessageDispatcher::ShowMessageQueued, &window,
                     &TfrmMain::queueInformation);
    QObject::connect(&dispatcher, &TMessageDispatcher::ShowMessageErrorQueued, &window,
                     &TfrmMain::queueError);
    QObject::connect(&dispatcher, &TMessageDispatcher::DownloadMenusEnabled, &window,
                     &TfrmMain::setDownloadMenusEnabled);
    QObject::connect(&dispatcher, &TMessageDispatcher::OpenFile, &window,
                     [&window](const QUrl &file, const QString &fileName) {
                         window.openServiceFile(file, OpenFileErrorText(fileName));
                     });
    QObject::connect(&dispatcher, &TMessageDispatcher::OpenFileFailed, &window,
                     &TfrmMain::showOpenFileError);
    QObject::connect(&dispatcher, &TMessageDispatcher::RefreshListViewNow, &window,
                     &TfrmMain::RefreshListViewNow);
    QObject::connect(&dispatcher, &TMessageDispatcher::RefreshDataGrid, &window,
                     &TfrmMain::tiRefreshDataGridTimer);
    // Device words arrive: the service has its database and works.
    QObject::connect(&dispatcher, &TMessageDispatcher::RefreshDataGrid, &window,
                     &TfrmMain::serviceWorks);
}

} // namespace desktop
