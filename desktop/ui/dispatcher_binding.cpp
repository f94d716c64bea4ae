/*
 * Connects the dispatcher's signals to the message boxes, the download menus and the grid refresh.
 * It keeps no state of its own: what the connections need later is captured in their lambdas, and
 * they last as long as the dispatcher and the receiving object.
 */
#include "desktop/ui/dispatcher_binding.h"

#include "desktop/core/devices/grid_refresh.h"
#include "desktop/core/dispatch/message_dispatcher.h"
#include "desktop/core/dispatch/service_message_boxes.h"
#include "desktop/ui/device_command_menus.h"
#include "desktop/ui/device_grid.h"

#include <QPointer>
#include <QUrl>

namespace desktop {

// The refresh and the grid are captured by plain reference, so both must live as long as these
// connections can fire. Menus and boxes are held through QPointer and may go earlier.
void bindDispatcher(TMessageDispatcher &dispatcher, const TDispatcherTargets &targets,
                    QObject &context)
{
    TServiceMessageBoxes &boxes = targets.boxes;
    TDeviceCommandMenus &menus = targets.menus;
    TGridRefresh &refresh = targets.refresh;
    TDeviceGrid &grid = targets.grid;
    const auto enableDownloads = [menus = QPointer<TDeviceCommandMenus>(&menus)] {
        if (menus)
            menus->setDownloadMenusEnabled(true);
    };
    // The menus are released before the error is shown, and also when the boxes no longer exist: a
    // failed file must not leave the downloads locked.
    const auto showOpenFileError = [enableDownloads, boxes = QPointer<TServiceMessageBoxes>(
                                                         &boxes)](const QString &errorText) {
        enableDownloads();
        if (boxes)
            boxes->showOpenFileError(errorText);
    };

    QObject::connect(&dispatcher, &TMessageDispatcher::ShowMessageQueued, &boxes,
                     &TServiceMessageBoxes::queueInformation);
    QObject::connect(&dispatcher, &TMessageDispatcher::ShowMessageErrorQueued, &boxes,
                     &TServiceMessageBoxes::queueError);
    QObject::connect(&dispatcher, &TMessageDispatcher::DownloadMenusEnabled, &context,
                     enableDownloads);
    // The opener is copied into the lambda, so the targets structure need not outlive this
    // function.
    QObject::connect(&dispatcher, &TMessageDispatcher::OpenFile, &context,
                     [enableDownloads, openFile = targets.openFile,
                      boxes = QPointer<TServiceMessageBoxes>(&boxes)](const QUrl &file,
                                                                      const QString &fileName) {
                         enableDownloads();
                         // The file is written: the user learns where at once, not only once
                         // the program showing it has ended.
                         if (boxes)
                             boxes->fileWritten(file.toLocalFile());
                         // The error text is prepared beforehand and copied into the callback,
                         // which may run after this slot has returned; the boxes are therefore
                         // checked again there.
                         const QString errorText = OpenFileErrorText(fileName);
                         openFile(file, [=](bool opened) {
                             if (boxes && !opened)
                                 boxes->showOpenFileError(errorText);
                         });
                     });
    QObject::connect(&dispatcher, &TMessageDispatcher::OpenFileFailed, &context, showOpenFileError);
    // The active view is asked for when the signal arrives, so the refresh concerns the tab shown
    // then and not the one at binding time.
    QObject::connect(&dispatcher, &TMessageDispatcher::RefreshListViewNow, &context,
                     [&refresh, &grid] { refresh.RefreshListViewNow(grid.activeView()); });
    QObject::connect(&dispatcher, &TMessageDispatcher::RefreshDataGrid, &context,
                     [&refresh, &grid] { refresh.tiRefreshDataGridTimer(grid.activeView()); });
    // Device words arrive: the service has its database and works.
    QObject::connect(&dispatcher, &TMessageDispatcher::RefreshDataGrid, &boxes,
                     &TServiceMessageBoxes::serviceWorks);
}

} // namespace desktop
