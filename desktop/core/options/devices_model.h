#pragma once

#include "desktop/core/options/row_edit_model.h"

namespace desktop {

// The device table VERIDANE, every device by id. New devices take MAX(VERIDANE_ID) + 1 read
// when the row is added; the insert's trigger creates their inputs and socket names in the
// same transaction. Rows are never deleted here.
class TDevicesModel : public TRowEditModel
{
    Q_OBJECT

public:
    enum Column
    {
        IdColumn,
        ActiveColumn,
        NameColumn,
        ComPortColumn,
        AddressColumn,
        PortColumn,
        PictureColumn,
        IntervalColumn,
        TypeColumn,
    };

    explicit TDevicesModel(TEditSession &session, QObject *parent = nullptr);

    void reload();
    // Adds an inactive device with empty texts and zero numbers; returns its row.
    int addDevice();
    // Sets the picture of a row (an image file's bytes, empty for none).
    void setPicture(int row, const QByteArray &picture);

    // The interval the service can keep: 1 and 2 seconds become 0 (no recording).
    static int StorableInterval(int seconds);

    QString rowName(int row) const override;

protected:
    RowTable table() const override;
    QVariantList stored(const QVariantList &row) const override;
    void writeRow(int row, bool isNew) override;
    void insertRefused(int row) override;

private:
    int nextId();
};

} // namespace desktop
