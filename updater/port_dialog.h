#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;

// One serial port the user can pick: its text in the list and its device path.
struct PortChoice
{
    QString label;
    QString path;

    bool operator==(const PortChoice &) const = default;
};

// The system's serial ports and the COM numbers whose path, after the [Serial] PortPattern
// of veridane.ini, exists (pseudo-terminals and links are not in the system's list).
QList<PortChoice> serialPortChoices(const QString &portPattern);

// Asks for the serial port of the controller; the list is editable, so a path can be typed.
class PortDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PortDialog(const QList<PortChoice> &choices, QWidget *parent = nullptr);

    // The chosen device path (the typed text when it is none of the listed ones).
    QString selectedPath() const;

private:
    QComboBox *m_ports;
};
