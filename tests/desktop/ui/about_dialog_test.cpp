/*
 * Shows the information window with a function that records links in place of opening them, then
 * checks its texts, its fixed size and the address a click hands over.
 */
#include "desktop/core/app/startup_decisions.h"
#include "desktop/ui/about_dialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QTest>
#include <gtest/gtest.h>

TEST(AboutDialog, VersionLinksAndAFixedSizeThatHoldsTheContent)
{
    QList<QUrl> opened;
    desktop::TdlgInfoFenster dialog(QCoreApplication::applicationFilePath(),
                                    [&opened](const QUrl &url) {
                                        opened << url;
                                        return true;
                                    });
    dialog.show();
    EXPECT_EQ(dialog.lblFileVersion().text(), desktop::GetFileVersionText());
    EXPECT_FALSE(dialog.lblDate().text().isEmpty());
    EXPECT_EQ(dialog.size(), QSize(394, 540));
    // A layout minimum above the fixed size would cut off content, for instance with longer texts.
    const QSize needed = dialog.layout()->minimumSize();
    EXPECT_LE(needed.width(), 394);
    EXPECT_LE(needed.height(), 540);

    QLabel *mail = nullptr;
    // The label is found by its text, so a missing address stops at the null check.
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (label->text() == "support@vyk.example")
            mail = label;
    ASSERT_NE(mail, nullptr);
    QTest::mouseClick(mail, Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>{QUrl("mailto:support@vyk.example")});
}
