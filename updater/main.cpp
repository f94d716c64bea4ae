/*
 * Shows the window and runs the event loop; the application object is built outside the try block
 * because the handler's message box still needs it.
 */
#include "updater/flashdeck_application.h"
#include "updater/main_window.h"

#include <QMessageBox>
#include <exception>

int main(int argc, char *argv[])
{
    FlashdeckApplication app(argc, argv);
    try {
        TForm1 window;
        window.show();
        return app.exec();
    } catch (const std::exception &e) {
        QMessageBox::critical(nullptr, QStringLiteral("Flashdeck"),
                              QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
