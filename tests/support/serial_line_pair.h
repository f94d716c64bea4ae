#pragma once

#include <QProcess>
#include <QString>

// A pair of linked pseudo-terminals made by socat: the program opens programEnd(), a simulator
// deviceEnd(). Destroying the pair (or pull()) is a pulled cable.
class SerialLinePair
{
public:
    // Creates DIR/COM3 and DIR/COM3.sim; isReady() tells whether both links appeared.
    explicit SerialLinePair(const QString &folder);
    ~SerialLinePair();
    SerialLinePair(const SerialLinePair &) = delete;
    SerialLinePair &operator=(const SerialLinePair &) = delete;

    bool isReady() const { return m_ready; }
    QString programEnd() const { return m_programEnd; }
    QString deviceEnd() const { return m_deviceEnd; }
    void pull();

private:
    QProcess m_socat;
    QString m_programEnd;
    QString m_deviceEnd;
    bool m_ready = false;
};

// sim_bootloader from the build's program folder, on the device end of a line.
class BootLoaderProcess
{
public:
    BootLoaderProcess(const QString &port, const QString &folder, const QStringList &switches);
    ~BootLoaderProcess();
    BootLoaderProcess(const BootLoaderProcess &) = delete;
    BootLoaderProcess &operator=(const BootLoaderProcess &) = delete;

    bool isReady() const { return m_ready; }
    QString failure() const { return m_failure; }
    // What it has received so far: every byte, and the program bytes after "O".
    QByteArray raw() const;
    QByteArray image() const;
    // What it has printed after "ready" so far (reports of lost bytes).
    QByteArray output();

private:
    QProcess m_process;
    QByteArray m_output;
    QString m_rawFile;
    QString m_imageFile;
    bool m_ready = false;
    QString m_failure;
};
