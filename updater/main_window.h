#pragma once

#include "updater/firmware_transfer.h"
#include "updater/flashdeck_prompts.h"
#include "updater/hex_file_to_int.h"

#include <QSerialPort>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The updater's window: one button that loads a firmware file and writes it into the
// controller, and the log of the transfer. The serial port is opened on the first transfer
// and stays open until the window closes.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(FlashdeckPrompts prompts = dialogPrompts(), TransferTimings timings = {},
                    QWidget *parent = nullptr);

public slots:
    void btnUpdateClick();

private:
    bool ConnectDevice();
    void startTransfer();
    void transferFinished();
    void portError(QSerialPort::SerialPortError error);
    void showError(const QString &text, const QString &details = {});

    FlashdeckPrompts m_prompts;
    THexFileToInt m_hexFile;
    QSerialPort ComPort;
    FirmwareTransfer m_transfer;
    QPushButton *btnUpdate;
    QLabel *lblFileName;
    QPlainTextEdit *memLog;
    QLabel *Image1;
};
