#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;

namespace desktop {

// "Auswahl Com-Port": picks a serial port for a device; ComPortNr is the chosen number after
// OK (0 = none).
class TdlgGetComPort : public QDialog
{
    Q_OBJECT

public:
    TdlgGetComPort(const QStringList &choices, QWidget *parent = nullptr);

    void FindComPort(int number);
    int ComPortNr() const { return comPortNr_; }
    QComboBox *ports() const { return ports_; }

    void accept() override;

private:
    QComboBox *ports_;
    int comPortNr_ = 0;
};

} // namespace desktop
