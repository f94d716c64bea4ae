#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace desktop {

// Every question and message box the main window shows, behind one interface so that the
// start-up and the commands can run without a user (tests answer for them). Texts of the
// service and of files are shown as plain text.
class TUserDialogs
{
public:
    virtual ~TUserDialogs() = default;

    virtual void information(QWidget *parent, const QString &text) = 0;
    // A beep, then the box.
    virtual void error(QWidget *parent, const QString &text) = 0;
    virtual void warning(QWidget *parent, const QString &text) = 0;
    // Warning with Yes and No; true for Yes.
    virtual bool confirm(QWidget *parent, const QString &text) = 0;
    // The database chooser: the chosen entry's index, nothing on cancel.
    virtual std::optional<int> chooseDatabase(QWidget *parent, const QStringList &files,
                                              std::optional<int> remembered) = 0;
    // A save dialog for one file type, proposing proposedName (may be empty); empty when
    // cancelled.
    virtual QString saveFileName(QWidget *parent, const QString &title, const QString &filter,
                                 const QString &defaultSuffix, const QString &proposedName) = 0;

    // The boxes the service's messages raise: shown without waiting for the user (the window's
    // event loop and the live view go on behind them); closed runs once the box is closed.
    virtual void openInformation(QWidget *parent, const QString &text,
                                 std::function<void()> closed) = 0;
    // A beep, then the box, as openInformation.
    virtual void openError(QWidget *parent, const QString &text, std::function<void()> closed) = 0;
};

// The boxes on the screen, with German or English button texts of the current language.
class TScreenDialogs final : public TUserDialogs
{
public:
    void information(QWidget *parent, const QString &text) override;
    void error(QWidget *parent, const QString &text) override;
    void warning(QWidget *parent, const QString &text) override;
    bool confirm(QWidget *parent, const QString &text) override;
    std::optional<int> chooseDatabase(QWidget *parent, const QStringList &files,
                                      std::optional<int> remembered) override;
    QString saveFileName(QWidget *parent, const QString &title, const QString &filter,
                         const QString &defaultSuffix, const QString &proposedName) override;
    void openInformation(QWidget *parent, const QString &text,
                         std::function<void()> closed) override;
    void openError(QWidget *parent, const QString &text, std::function<void()> closed) override;
};

} // namespace desktop
