#pragma once

#include "desktop/core/options/row_edit_model.h"

namespace desktop {

// The inputs of the active devices (VERIDANE_EINSTELLUNGEN), by device name and input. Only
// updates: inputs come and go with their device.
class TInputsModel : public TRowEditModel
{
    Q_OBJECT

public:
    enum Column
    {
        DeviceColumn,
        InputColumn,
        ActiveColumn,
        NameColumn,
        UnitColumn,
        AlarmHighColumn,
        AlarmLowColumn,
        HysteresisColumn,
        WarningHighColumn,
        WarningLowColumn,
        WarningHysteresisColumn,
        ColourColumn,
        ScaleLeftColumn,
        DecimalsColumn,
        ExportColumn,
        ScaleMinColumn,
        ScaleMaxColumn,
        DeviceIdColumn, // hidden key
    };

    explicit TInputsModel(TEditSession &session, QObject *parent = nullptr);

    // Reads the inputs again (devices stored or activated meanwhile show up).
    void reload();

    QString rowName(int row) const override;

protected:
    RowTable table() const override;
    QVariantList stored(const QVariantList &row) const override;
};

} // namespace desktop
