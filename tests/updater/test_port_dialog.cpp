/*
 * Checks which serial ports are offered and which path the dialog returns. Temporary files stand
 * in for the COM devices, so no port is needed.
 */
#include "updater/port_dialog.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A failed assertion leaves only this function; the calling test goes on.
void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(PortChoices, ListsTheComNumbersWhosePathExists)
{
    QTemporaryDir folder;
    touch(folder.filePath("COM3"));
    touch(folder.filePath("COM12"));
    const QList<PortChoice> choices = serialPortChoices(folder.filePath("COM%n"));
    // The machine's own ports may follow, so only the first two entries are fixed. COM3 precedes
    // COM12, which sorting as text would reverse.
    ASSERT_GE(choices.size(), 2);
    EXPECT_EQ(choices[0],
              (PortChoice{"COM3 (" + folder.filePath("COM3") + ")", folder.filePath("COM3")}));
    EXPECT_EQ(choices[1].path, folder.filePath("COM12"));
    EXPECT_TRUE(choices[1].label.startsWith("COM12 "));
    for (qsizetype i = 2; i < choices.size(); ++i)
        EXPECT_FALSE(choices[i].path.startsWith(folder.path()));
}

TEST(PortDialog, GivesThePathOfTheChoiceOrTheTypedText)
{
    PortDialog dialog(
        {{"COM3 (/tmp/x/COM3)", "/tmp/x/COM3"}, {"COM4 (/tmp/x/COM4)", "/tmp/x/COM4"}});
    auto *ports = dialog.findChild<QComboBox *>();
    ASSERT_TRUE(ports);
    EXPECT_EQ(dialog.selectedPath(), "/tmp/x/COM3");
    ports->setCurrentIndex(1);
    EXPECT_EQ(dialog.selectedPath(), "/tmp/x/COM4");
    // Typing leaves the current index at 1, so the index alone cannot give the result.
    ports->setEditText("/dev/ttyUSB7");
    EXPECT_EQ(dialog.selectedPath(), "/dev/ttyUSB7");
}

} // namespace
