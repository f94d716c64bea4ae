#pragma once

// The updater's window against the simulated boot loader on a socat pseudo-terminal pair.
#include "run_until.h"
#include "serial_line_pair.h"
#include "updater/intel_hex_writer.h"
#include "updater/main_window.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

inline constexpr int firstSent = 0x0200;
inline constexpr int endSent = 0xF680;
inline constexpr int finishTimeoutMs = 60000;

// A 64 KiB image with a pattern in the part the controller holds.
QByteArray patternImage();
// A firmware file with the part of the image that the loader takes.
QByteArray firmwareFile(const QByteArray &image);
// A file of one erased record: the loader gets 0xFF throughout, whose sum is 128.
QByteArray erasedFile();
// The log lines "Sektor nnn OK" of the blocks first..last.
QStringList sectorLines(int first, int last);

class FlashdeckWindow : public testing::Test
{
protected:
    void SetUp() override;

    void startLoader(const QStringList &switches = {});
    QString writeHexFile(const QByteArray &text, const QString &name = QStringLiteral("fw.hex"));
    void makeWindow(TransferTimings timings = {});

    QPushButton *button() const;
    QStringList log() const;
    QMessageBox *errorBox() const;

    // Presses the button and waits until the transfer has ended.
    void update(const QString &hexFile, int timeoutMs = finishTimeoutMs);

    // The loader's record is written as bytes arrive; wait until it holds what is expected.
    QByteArray loaderImageOnceItHas(qsizetype size) const;

    QTemporaryDir m_folder;
    std::optional<SerialLinePair> m_line;
    std::optional<BootLoaderProcess> m_loader;
    std::unique_ptr<TForm1> m_window;
    QString m_hexFile;
    int m_portPrompts = 0;
};
