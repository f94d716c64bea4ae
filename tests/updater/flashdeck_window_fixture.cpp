/*
 * Builds the firmware files for the window tests and drives the updater's window against a loader
 * process on a pseudo-terminal pair. The line must exist before the loader or the window uses it,
 * and makeWindow() must come before anything that looks up a widget. Tests then click the button
 * and read the outcome from the log, the error box and the loader's record.
 */
#include "flashdeck_window_fixture.h"

#include <QFile>
#include <QPlainTextEdit>

QByteArray patternImage()
{
    QByteArray image(0x10000, char(0xFF));
    // 7 * 256 is 0 modulo 256, so i >> 8 is what makes the pages differ: 0x0200 holds 2, 0x0300
    // holds 3.
    for (int i = 0; i < 0xF700; ++i)
        image[i] = char((i * 7 + (i >> 8)) & 0xFF);
    return image;
}

QByteArray firmwareFile(const QByteArray &image)
{
    return intelHexFile(image, firstSent, endSent);
}

QByteArray erasedFile()
{
    return intelHexRecord(0, firstSent, "\xFF") + "\r\n:00000001FF\r\n";
}

QStringList sectorLines(int first, int last)
{
    QStringList lines;
    for (int block = first; block <= last; ++block)
        lines << QStringLiteral("Sektor %1 OK").arg(block, 3, 10, QChar(u'0'));
    return lines;
}

void FlashdeckWindow::SetUp()
{
    ASSERT_TRUE(m_folder.isValid());
    m_line.emplace(m_folder.path());
    ASSERT_TRUE(m_line->isReady()) << "socat did not make the pseudo-terminals";
}

void FlashdeckWindow::startLoader(const QStringList &switches)
{
    m_loader.emplace(m_line->deviceEnd(), m_folder.path(), switches);
    ASSERT_TRUE(m_loader->isReady()) << m_loader->failure().toStdString();
}

QString FlashdeckWindow::writeHexFile(const QByteArray &text, const QString &name)
{
    const QString path = m_folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

void FlashdeckWindow::makeWindow(TransferTimings timings)
{
    FlashdeckPrompts prompts;
    // Read at the click, so m_hexFile must be set before it.
    prompts.hexFile = [this](QWidget *) {
        return m_hexFile;
    };
    prompts.serialPort = [this](QWidget *) {
        ++m_portPrompts;
        return m_line->programEnd();
    };
    m_window = std::make_unique<TForm1>(prompts, timings);
    m_window->show();
}

QPushButton *FlashdeckWindow::button() const
{
    return m_window->findChild<QPushButton *>("btnUpdate");
}

// An empty log gives a list of one empty string, not an empty list.
QStringList FlashdeckWindow::log() const
{
    return m_window->findChild<QPlainTextEdit *>("memLog")->toPlainText().split(u'\n');
}

QMessageBox *FlashdeckWindow::errorBox() const
{
    return m_window->findChild<QMessageBox *>("errorBox");
}

// The disabled button marks a running transfer, so a file that is refused at once would fail the
// first check here.
void FlashdeckWindow::update(const QString &hexFile, int timeoutMs)
{
    m_hexFile = hexFile;
    button()->click();
    EXPECT_FALSE(button()->isEnabled()) << "a second transfer could start";
    EXPECT_TRUE(runUntil([this] { return button()->isEnabled(); }, timeoutMs));
}

QByteArray FlashdeckWindow::loaderImageOnceItHas(qsizetype size) const
{
    runUntil([&] { return m_loader->image().size() >= size; }, 5000);
    return m_loader->image();
}
