#pragma once

#include <QByteArray>
#include <QList>
#include <QSettings>
#include <memory>
#include <optional>

// What the chart dialog remembers per user between openings: the inputs ticked and where the
// window stood ("dlgGraph" group).
namespace desktop::charts {

struct GraphPlacement
{
    // Tags of the ticked inputs.
    QList<int> choice;
    bool maximised = true;
    // The normal geometry as QWidget::saveGeometry gives it; empty when none was stored.
    QByteArray geometry;
};

class GraphPlacementStore
{
public:
    // Without settings nothing is read or kept.
    explicit GraphPlacementStore(std::unique_ptr<QSettings> settings);

    // Nothing without settings; the defaults for what was never stored.
    std::optional<GraphPlacement> load() const;
    void store(const GraphPlacement &placement);

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace desktop::charts
