/*
 * Keeps the chart dialog's ticked inputs and window placement in one settings group. Loading and
 * storing use the same keys, with the tags written as a list of strings, and both do nothing when
 * the store was built without settings.
 */
#include "desktop/core/charts/graph_placement.h"

#include <QStringList>
#include <utility>

namespace desktop::charts {

namespace {

const QString group = QStringLiteral("dlgGraph");
const QString choiceKey = QStringLiteral("Choice");
const QString geometryKey = QStringLiteral("Geometry");
const QString maximisedKey = QStringLiteral("Maximized");

} // namespace

GraphPlacementStore::GraphPlacementStore(std::unique_ptr<QSettings> settings)
    : settings_(std::move(settings))
{}

std::optional<GraphPlacement> GraphPlacementStore::load() const
{
    if (!settings_)
        return std::nullopt;
    GraphPlacement placement;
    settings_->beginGroup(group);
    // Text that is no number becomes tag 0 and stays in the list.
    for (const QString &tag : settings_->value(choiceKey).toStringList())
        placement.choice << tag.toInt();
    placement.maximised = settings_->value(maximisedKey, true).toBool();
    placement.geometry = settings_->value(geometryKey).toByteArray();
    // The group must be closed again, or the next beginGroup would nest inside it and use other
    // keys.
    settings_->endGroup();
    return placement;
}

void GraphPlacementStore::store(const GraphPlacement &placement)
{
    if (!settings_)
        return;
    QStringList tags;
    for (int tag : placement.choice)
        tags << QString::number(tag);
    settings_->beginGroup(group);
    settings_->setValue(choiceKey, tags);
    settings_->setValue(geometryKey, placement.geometry);
    settings_->setValue(maximisedKey, placement.maximised);
    settings_->endGroup();
    // Writes the values out at once instead of waiting for the settings object to do so.
    settings_->sync();
}

} // namespace desktop::charts
