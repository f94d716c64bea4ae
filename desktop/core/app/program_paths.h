#pragma once

#include <QString>

// Files and programs the main window opens or starts. Programs are named by absolute path only,
// from the program folder or a setting; nothing is looked up on PATH or run through a shell.
namespace desktop {

enum class Manual
{
    Software, // "Bedienungsanleitung"
    Device,   // "Veridaneanleitung"
};

// "<folder>/Bedienungsanleitung_EN.pdf" for the language id 2, "..._DE.pdf" otherwise.
QString manualFile(const QString &programFolder, Manual manual, int languageId);

// The firmware updater beside the desktop program.
QString firmwareUpdaterProgram(const QString &programFolder);

// The remote-support program of the setting when it is an absolute path to an executable
// file; empty otherwise.
QString supportToolProgram(const QString &setting);

} // namespace desktop
