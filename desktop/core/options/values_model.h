#pragma once

#include "desktop/core/options/row_edit_model.h"
#include "platform/firebird/database.h"

#include <QDateTime>
#include <QPair>

namespace desktop {

// The recorded values KURVENAUFZEICHNUNG of one device and date range, editable, in the
// dialog's one transaction. Every load counts the rows first and refuses a range holding more
// than the row limit.
class TValuesModel : public TRowEditModel
{
    Q_OBJECT

public:
    static constexpr qint64 defaultRowLimit = 500000;
    enum Column
    {
        TimeColumn,
        FirstInputColumn,                       // INPUT1 .. INPUT8
        FirstTextColumn = FirstInputColumn + 8, // TEXT1 .. TEXT8
        DeviceKey = FirstTextColumn + 8,        // hidden: the row's stored key
        TimeKey,
    };

    TValuesModel(fb::Database &database, qint64 rowLimit = defaultRowLimit,
                 QObject *parent = nullptr);
    ~TValuesModel() override;

    // The names of the active devices, in the database's order.
    QStringList deviceNames();
    // The id of a device name; nothing unless exactly one device has it.
    std::optional<int> deviceId(const QString &name);

    enum class LoadResult
    {
        Loaded,
        TooManyRows, // the table is empty
        Failed,
    };
    // Loads the rows of the device between from and to (inclusive), oldest first.
    LoadResult load(int device, const QDateTime &from, const QDateTime &to,
                    QString *error = nullptr);
    void clear();
    std::optional<int> loadedDevice() const { return device_; }

    // A new row of the loaded device at the current time, cut to whole seconds.
    int addRow(const QDateTime &now = QDateTime::currentDateTime());

    // OK: stores pending rows and commits; returns "" once stored, else the text for the user
    // (the edits stay for a retry or Cancel).
    QString commit();
    // Cancel: returns "" or the text for the user when stored work could not be taken back.
    QString rollback();
    bool isActive() const { return session_.isActive(); }

    QString rowName(int row) const override;

protected:
    RowTable table() const override;
    QVariantList stored(const QVariantList &row) const override;
    void writeRow(int row, bool isNew) override;
    void deleteRow(int row) override;

private:
    LoadResult loadRows(fb::Transaction &transaction, int device, const QDateTime &from,
                        const QDateTime &to);

    TEditSession session_;
    qint64 rowLimit_;
    std::optional<int> device_;
};

} // namespace desktop
