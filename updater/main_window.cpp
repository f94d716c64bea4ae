/*
 * Takes an update from the button click to its result: btnUpdateClick asks for the file and loads
 * it, ConnectDevice opens the port if it is closed, and startTransfer hands both to m_transfer,
 * which reports back through its signals. The button stays disabled from startTransfer until
 * transferFinished or portError enables it. A broken line takes the second way out: portError
 * aborts a running transfer and closes the port, so the next click asks for a port again.
 */
#include "updater/main_window.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

constexpr int pictureSize = 81;

// A controller chip with its pins, drawn instead of a bundled bitmap.
QPixmap productPicture()
{
    QPixmap pixmap(pictureSize, pictureSize);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x60, 0x60, 0x60));
    // The offsets run 18, 28, 38, 48, 58, and each pass draws one pin per side. Pins span 6 to 16
    // and 65 to 75, so the body, drawn later from 14 to 67, covers their inner 2 pixels and leaves
    // no gap.
    for (int i = 0; i < 5; ++i) {
        const int offset = 18 + i * 10;
        painter.drawRect(offset, 6, 4, 10);
        painter.drawRect(offset, 65, 4, 10);
        painter.drawRect(6, offset, 10, 4);
        painter.drawRect(65, offset, 10, 4);
    }
    painter.setBrush(QColor(0x1f, 0x3a, 0x68));
    painter.drawRoundedRect(QRectF(14, 14, 53, 53), 6, 6);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(30);
    painter.setFont(font);
    painter.drawText(QRectF(14, 14, 53, 53), Qt::AlignCenter, QStringLiteral("V"));
    return pixmap;
}

} // namespace

TForm1::TForm1(FlashdeckPrompts prompts, TransferTimings timings, QWidget *parent)
    : QWidget(parent)
    , m_prompts(std::move(prompts))
    , m_transfer(timings)
    , btnUpdate(new QPushButton(tr("SendFile"), this))
    , lblFileName(new QLabel(tr("No file selected"), this))
    , memLog(new QPlainTextEdit(this))
    , Image1(new QLabel(this))
{
    setWindowTitle(tr("veridane Update *** V0.3 ***"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
    resize(449, 171);

    btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    lblFileName->setStyleSheet(QStringLiteral("color: navy"));
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setReadOnly(true);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(pictureSize, pictureSize);
    Image1->setPixmap(productPicture());

    auto *layout = new QGridLayout(this);
    layout->addWidget(Image1, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(btnUpdate, 0, 1, Qt::AlignLeft);
    layout->addWidget(lblFileName, 1, 1, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(memLog, 0, 2, 2, 1);
    layout->setColumnStretch(2, 1);

    // These settings are made while the port is closed; QSerialPort keeps them and applies them at
    // each open, so a port reopened after a broken line needs no new setup.
    ComPort.setBaudRate(QSerialPort::Baud9600);
    ComPort.setDataBits(QSerialPort::Data8);
    ComPort.setParity(QSerialPort::NoParity);
    ComPort.setStopBits(QSerialPort::OneStop);
    ComPort.setFlowControl(QSerialPort::NoFlowControl);

    connect(btnUpdate, &QPushButton::clicked, this, &TForm1::btnUpdateClick);
    connect(&m_transfer, &FirmwareTransfer::logLine, memLog, &QPlainTextEdit::appendPlainText);
    connect(&m_transfer, &FirmwareTransfer::finished, this, &TForm1::transferFinished);
    connect(&ComPort, &QSerialPort::errorOccurred, this, &TForm1::portError);
}

void TForm1::btnUpdateClick()
{
    // The disabled button blocks clicks during a transfer, but this slot is public and can also be
    // called directly.
    if (m_transfer.isRunning())
        return;
    const QString fileName = m_prompts.hexFile(this);
    if (fileName.isEmpty())
        return;
    lblFileName->setText(QFileInfo(fileName).fileName());
    // A refused file leaves the earlier image in m_hexFile, so the return below is what keeps that
    // old image from being sent under the new name.
    const HexLoadResult loaded = m_hexFile.SetFile(fileName);
    if (!loaded.ok) {
        showError(loaded.error);
        return;
    }
    memLog->clear();
    memLog->appendPlainText(tr("Verbindungsaufnahme"));
    if (ConnectDevice())
        startTransfer();
}

bool TForm1::ConnectDevice()
{
    // The port is asked for only while none is open; later updates reuse the open one without a
    // prompt.
    if (ComPort.isOpen())
        return true;
    const QString path = m_prompts.serialPort(this);
    if (path.isEmpty())
        return false;
    ComPort.setPortName(path);
    if (!ComPort.open(QIODevice::ReadWrite)) {
        showError(QStringLiteral("%1: %2").arg(path, ComPort.errorString()));
        return false;
    }
    return true;
}

void TForm1::startTransfer()
{
    btnUpdate->setEnabled(false);
    m_transfer.start(ComPort, m_hexFile);
}

void TForm1::transferFinished()
{
    btnUpdate->setEnabled(true);
}

// A line that breaks while open (a pulled adapter, a closed pseudo-terminal) ends the transfer;
// the user learns what that means for the controller, the system's reason is in the details.
void TForm1::portError(QSerialPort::SerialPortError error)
{
    // A failed open also emits this signal, but the port is not open then and ConnectDevice shows
    // that error itself. Without the isOpen() test the user would get two boxes.
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || !ComPort.isOpen())
        return;
    // The reason is read before close(), which resets the error string.
    const QString reason = ComPort.errorString();
    QString text = tr("Die Verbindung über %1 ist unterbrochen.").arg(ComPort.portName());
    if (m_transfer.isRunning()) {
        m_transfer.abort();
        memLog->appendPlainText(tr("Verbindung unterbrochen: Update abgebrochen, der Controller "
                                   "ist nicht aktualisiert"));
        text += u' ' + tr("Das Update wurde abgebrochen, der Controller ist nicht aktualisiert.");
    }
    ComPort.close();
    // Enabled here as well, so that the button comes back whether or not abort() leads to the
    // finished signal.
    btnUpdate->setEnabled(true);
    showError(text, reason);
}

void TForm1::showError(const QString &text, const QString &details)
{
    // open() returns at once, so the box must live on the heap; WA_DeleteOnClose frees it when the
    // user closes it. An empty details text adds no details button.
    auto *box = new QMessageBox(QMessageBox::Critical, windowTitle(), text, QMessageBox::Ok, this);
    box->setDetailedText(details);
    box->setObjectName(QStringLiteral("errorBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
