#pragma once

#include <QDialog>

class QAction;
class QLineEdit;
class QPlainTextEdit;

namespace desktop {

class TUserDialogs;

// "Einen Fehler melden..." and "Eine neue Idee melden...": a description and an optional reply
// address; the main window sends the mail.
class TdlgReport : public QDialog
{
    Q_OBJECT

public:
    enum class Kind
    {
        Bug,        // TdlgReportBug
        NewFeature, // TdlgReportNewFeature
    };
    TdlgReport(Kind kind, TUserDialogs &dialogs, QWidget *parent = nullptr);

    QLineEdit &edEMailAddress() const { return *edEMailAddress_; }
    QPlainTextEdit &meDescription() const { return *meDescription_; }
    void btnSendClick();

    // Only a complete address passes: word characters, "-" and "." before the at sign, then
    // at least one dot between word parts.
    static bool isAddressAccepted(const QString &address);

    // The error icon beside a refused address; hidden while the address is empty or complete.
    QAction &addressError() const { return *addressError_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // False, with the error icon shown, for a non-empty incomplete address.
    bool checkAddress();
    // The focus goes back to the address and a box says why, at the moment of the refusal.
    void refuseLeavingTheAddress();
    static QString addressRefusedText();

    TUserDialogs &dialogs_;
    QLineEdit *edEMailAddress_ = nullptr;
    QPlainTextEdit *meDescription_ = nullptr;
    QAction *addressError_ = nullptr;
    bool refusalPending_ = false;
};

// Keeps a window inside the screen: wider than it, it takes the screen width at the left edge;
// higher, the screen height at the top edge. Not for maximised windows.
void fitToScreen(QWidget &window, const QRect &screen);

} // namespace desktop
