/*
 * Checks that a dialog's geometry and maximised state are stored under the dialog's name in a
 * QSettings file and read back from there. A dialog with nothing stored gives nullopt, so the
 * caller can tell this from a stored placement.
 */
#include "desktop/core/app/dialog_placement.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace desktop;

namespace {

TEST(DialogPlacementTest, StoredPlacementComesBackFromItsOwnGroup)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath("user.ini");
    {
        QSettings settings(file, QSettings::IniFormat);
        EXPECT_EQ(ReadDialogPlacement(settings, "dlgEditValues"), std::nullopt);
        StoreDialogPlacement(settings, "dlgEditValues", {QByteArray("\x01\x02geometry", 10), true});
        StoreDialogPlacement(settings, "dlgGraph", {QByteArray("other"), false});
    }
    // Synced at once: another handle on the file reads it.
    QSettings again(file, QSettings::IniFormat);
    // The second dialog was stored after this one; separate groups keep it from overwriting these
    // values.
    EXPECT_EQ(ReadDialogPlacement(again, "dlgEditValues"),
              (DialogPlacement{QByteArray("\x01\x02geometry", 10), true}));
    EXPECT_EQ(ReadDialogPlacement(again, "dlgGraph"),
              (DialogPlacement{QByteArray("other"), false}));
    EXPECT_EQ(ReadDialogPlacement(again, "frmMain"), std::nullopt);
    EXPECT_TRUE(again.group().isEmpty()); // the group is left as it was found
}

TEST(DialogPlacementTest, AMissingMaximizedKeyMeansNotMaximized)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QSettings settings(folder.filePath("user.ini"), QSettings::IniFormat);
    // Written directly, because StoreDialogPlacement takes both values. The geometry alone is
    // enough for a placement, and the missing flag reads as false.
    settings.setValue("dlgEditValues/Geometry", QByteArray("g"));
    EXPECT_EQ(ReadDialogPlacement(settings, "dlgEditValues"), (DialogPlacement{"g", false}));
}

} // namespace
