/*
 * Checks that FitToScreen gives a side longer than the screen's the screen's own start and length,
 * and leaves a side that fits where it is.
 */
#include "desktop/core/options/fit_to_screen.h"

#include <gtest/gtest.h>

using desktop::FitToScreen;

TEST(FitToScreen, TooLargeSidesTakeTheScreen)
{
    const QRect screen(0, 0, 1024, 768);
    struct Case
    {
        QRect window;
        QRect fitted;
    } const cases[] = {
        {{100, 50, 1305, 480}, {0, 50, 1024, 480}}, // the options dialog on a small screen
        {{10, 20, 600, 800}, {10, 0, 600, 768}},    // 800 high on 768
        {{5, 5, 2000, 900}, {0, 0, 1024, 768}},
        {{5, 5, 1024, 768}, {5, 5, 1024, 768}}, // fits: unchanged
    };
    for (const Case &c : cases)
        EXPECT_EQ(FitToScreen(c.window, screen), c.fitted) << c.window.width();
    // The screen starts at x = 1920, so the window moves there, not to 0.
    EXPECT_EQ(FitToScreen({0, 0, 1500, 100}, {1920, 0, 1024, 768}), QRect(1920, 0, 1024, 100));
}
