/*
 * Stands in for the user in tests: each call records its text or arguments, then returns at once
 * with an answer that the test has set beforehand. A test sets the answer fields, runs the program
 * code and then compares the recorded values. The lists keep growing until a test clears them, so
 * an expected list covers every box shown since then.
 */
#pragma once

#include "desktop/ui/user_dialogs.h"

#include <QStringList>

namespace desktop_testing {

// Answers for the user and records what the program showed.
class RecordingDialogs final : public desktop::TUserDialogs
{
public:
    void information(QWidget *, const QString &text) override { informations << text; }
    void error(QWidget *, const QString &text) override { errors << text; }
    void warning(QWidget *, const QString &text) override { warnings << text; }
    bool confirm(QWidget *, const QString &text) override
    {
        questions << text;
        return answerYes;
    }
    std::optional<int> chooseDatabase(QWidget *, const QStringList &files,
                                      std::optional<int> remembered) override
    {
        // Overwritten on each call, unlike the lists: the last offer is what a test sees.
        offeredDatabases = files;
        rememberedDatabase = remembered;
        return chosenDatabase;
    }
    QString saveFileName(QWidget *, const QString &title, const QString &, const QString &,
                         const QString &proposedName) override
    {
        saveTitles << title;
        proposedNames << proposedName;
        return fileToSave;
    }

    void openInformation(QWidget *, const QString &text, std::function<void()> closed) override
    {
        informations << text;
        // Runs before this call returns, so the follow-up of a closed box is already done when the
        // caller goes on. An empty function is skipped, since calling it would throw.
        if (closed)
            closed();
    }
    void openError(QWidget *, const QString &text, std::function<void()> closed) override
    {
        errors << text;
        if (closed)
            closed();
    }

    QStringList informations;
    QStringList errors;
    QStringList warnings;
    QStringList questions;
    QStringList saveTitles;
    QStringList proposedNames;
    QStringList offeredDatabases;
    std::optional<int> rememberedDatabase;
    bool answerYes = true;
    // Unset means that the user cancelled the choice.
    std::optional<int> chosenDatabase;
    QString fileToSave;
};

} // namespace desktop_testing
