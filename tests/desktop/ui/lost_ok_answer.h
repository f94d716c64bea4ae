#pragma once

#include "lost_answer.h"
#include "recording_dialogs.h"

#include <QAbstractButton>
#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>

namespace desktop_testing {

// Clicks OK while the answer to its commit is lost (the proxy stays down): the dialog stays
// open and says once, in its own words, that the next try finds out whether the work arrived.
inline void ClickOkAndLoseTheAnswer(testing_support::PausableTcpProxy &proxy, QDialog &dialog,
                                    QAbstractButton *ok, const RecordingDialogs &dialogs)
{
    testing_support::LoseTheAnswer(proxy, [&] { QTest::mouseClick(ok, Qt::LeftButton); });
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors.first().contains("geprüft")) << dialogs.errors.first().toStdString();
    EXPECT_TRUE(dialog.isVisible());
}

} // namespace desktop_testing
