#include "updater/main_window.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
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
