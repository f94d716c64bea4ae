/*
 * Pins the file names the desktop builds below its program folder, and the conditions under which
 * a configured support tool is accepted as a program.
 */
#include "desktop/core/app/program_paths.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace desktop;

TEST(ProgramPaths, ManualsByLanguage)
{
    EXPECT_EQ(manualFile("/opt/veridane", Manual::Software, 2),
              "/opt/veridane/Bedienungsanleitung_EN.pdf");
    EXPECT_EQ(manualFile("/opt/veridane", Manual::Software, 1),
              "/opt/veridane/Bedienungsanleitung_DE.pdf");
    // The folder's trailing slash is not doubled in the result, and language 0 gives the German
    // file.
    EXPECT_EQ(manualFile("/opt/veridane/", Manual::Device, 0),
              "/opt/veridane/Veridaneanleitung_DE.pdf");
    EXPECT_EQ(firmwareUpdaterProgram("/opt/veridane"), "/opt/veridane/Flashdeck");
}

TEST(ProgramPaths, SupportToolOnlyByAbsolutePathToAProgram)
{
    QTemporaryDir dir;
    const QString tool = dir.filePath("remote-help");
    QFile file(tool);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    EXPECT_EQ(supportToolProgram(tool), QString()); // not executable yet
    // Path and content stay the same; the added execute permission alone turns the refusal into
    // acceptance.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(supportToolProgram(tool), tool);
    EXPECT_EQ(supportToolProgram("remote-help"), QString());
    EXPECT_EQ(supportToolProgram("sh -c remote-help"), QString());
    EXPECT_EQ(supportToolProgram(""), QString());
    // A folder's path is absolute and normally carries the execute bit as well, so those two tests
    // alone would let it through.
    EXPECT_EQ(supportToolProgram(dir.path()), QString());
}
