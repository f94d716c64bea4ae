#pragma once

#include <QString>
#include <functional>

class QWidget;

// How the window asks its user for the firmware file and the serial port; an empty answer
// means cancelled. Tests answer without dialogs.
struct FlashdeckPrompts
{
    std::function<QString(QWidget *parent)> hexFile;
    std::function<QString(QWidget *parent)> serialPort;
};

// The file dialog and the port dialog (ports after veridane.ini of the program folder).
FlashdeckPrompts dialogPrompts();
