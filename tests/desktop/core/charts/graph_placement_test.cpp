/*
 * Checks that the graph window's choice of series, maximised state and geometry survive from one
 * store object to the next through an ini file. Each step builds a new store on the same path, so
 * what is read comes from the file's settings and not from the object that wrote them.
 */
#include "desktop/core/charts/graph_placement.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace desktop::charts;

namespace {

std::unique_ptr<QSettings> settingsIn(const QTemporaryDir &dir)
{
    return std::make_unique<QSettings>(dir.filePath(QStringLiteral("user.ini")),
                                       QSettings::IniFormat);
}

} // namespace

TEST(GraphPlacement, KeptFromOneOpeningToTheNext)
{
    QTemporaryDir dir;
    {
        const std::optional<GraphPlacement> fresh = GraphPlacementStore(settingsIn(dir)).load();
        ASSERT_TRUE(fresh);
        EXPECT_TRUE(fresh->choice.isEmpty());
        EXPECT_TRUE(fresh->maximised); // opened maximised the first time
        EXPECT_TRUE(fresh->geometry.isEmpty());
    }
    // The temporary store ends with this statement, and its QSettings writes pending changes when
    // destroyed.
    GraphPlacementStore(settingsIn(dir)).store({{21, 43}, false, QByteArray("geometry")});
    const std::optional<GraphPlacement> again = GraphPlacementStore(settingsIn(dir)).load();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->choice, (QList<int>{21, 43}));
    EXPECT_FALSE(again->maximised);
    EXPECT_EQ(again->geometry, "geometry");

    // Under its own group, as older versions kept it.
    QSettings raw(dir.filePath(QStringLiteral("user.ini")), QSettings::IniFormat);
    EXPECT_EQ(raw.value(QStringLiteral("dlgGraph/Choice")).toStringList(),
              (QStringList{"21", "43"}));
}

TEST(GraphPlacement, WithoutSettingsNothingIsReadOrKept)
{
    GraphPlacementStore store(nullptr);
    // Without settings, storing must do nothing rather than crash, and loading gives no placement,
    // not a default one.
    store.store({{21}, false, {}});
    EXPECT_EQ(store.load(), std::nullopt);
}
