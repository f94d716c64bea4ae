#pragma once

#include "desktop/core/devices/grid_items.h"
#include "shared/desktop_records.h"
#include "shared/variant.h"

#include <QColor>
#include <QDateTime>
#include <optional>

// The colours of the device grids' cells: alarm, warning, state, input status and the age of the
// device's clock reading. A colour left unset keeps the view's own.
namespace desktop {

namespace gridColour {
inline const QColor red{255, 0, 0};
inline const QColor yellow{255, 255, 0};
inline const QColor lime{0, 255, 0};
inline const QColor aqua{0, 255, 255};
inline const QColor orange{255, 128, 0};
inline const QColor white{255, 255, 255};
inline const QColor black{0, 0, 0};
} // namespace gridColour

struct CellColours
{
    std::optional<QColor> background;
    std::optional<QColor> text;

    bool isDefault() const { return !background && !text; }
    bool operator==(const CellColours &) const = default;
};

// "Online" lime on black, "Offline" red on white, any other word yellow on black.
CellColours stateCellColours(const Variant &state);
// "Alarm" and "Nicht im Regelbetrieb" red on white, "Warnung" yellow on black, any other word
// (as "OK") lime on black.
CellColours summaryCellColours(const Variant &summary);
// "+" orange, "-" aqua (both on black), "*" red on white, anything else default.
CellColours inputStatusCellColours(const Variant &status);
// An input's value cell. Cards: only when alarm and warning both hold a value, alarm 1 red on
// white, else warning 1 yellow on black. Table: only when alarm holds a value, alarm 1 red, else
// warning 1 yellow, background only.
CellColours valueCellColours(GridView view, const Variant &alarm, const Variant &warnung);
// The device clock's age: more than 10 whole minutes from now (either way) red on white, more
// than 5 yellow on black. An empty time stamp counts as now; a value that is no date-time keeps
// the defaults.
CellColours timeStampCellColours(const Variant &timeStamp, const QDateTime &now);

// The colours of one cell of a view: item id of the device's row.
CellColours cellColours(GridView view, const RVeridane &device, int itemId, const QDateTime &now);

} // namespace desktop
