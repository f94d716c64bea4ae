#pragma once

#include "desktop/core/options/event_log_model.h"

#include <QHash>
#include <QList>
#include <functional>

namespace desktop {

// The text of a sensor event type; "" for an unknown type.
QString SensorEventTypeText(int type);

// The sensor event log LOGGING_SENSOR: "Gerät", "Sensor", "Typ", "Kommt", "Geht" and the
// duration, computed up to now while the event is open. A row is deleted by its key
// (VERIDANE_ID, EINGANG_ID, TYP, KOMMT).
class TLoggingSensorModel : public TEventLogModel
{
    Q_OBJECT

public:
    // now gives the local time (tests pass a fixed clock).
    TLoggingSensorModel(fb::Database &database, std::function<QDateTime()> now,
                        QObject *parent = nullptr);

    struct Entry
    {
        int device = 0;
        int input = 0;
        int type = 0;
        QDateTime comes;
        QDateTime goes; // invalid while the event is open
        QString sensorName;
        // KOMMT and GEHT as stored, to the 1/10000 s (a fb::FineTimeStamp where the millisecond
        // cannot hold them): the row is found and put back by these.
        QVariant storedComes{};
        QVariant storedGoes{};
    };
    const QList<Entry> &entries() const { return entries_; }

    enum Column
    {
        DeviceColumn,
        SensorColumn,
        TypeColumn,
        ComesColumn,
        GoesColumn,
        DurationColumn,
    };

protected:
    QStringList headers() const override;
    void loadRows(const QDateTime &from, const QDateTime &to) override;
    void clearRows() override { entries_.clear(); }
    int storedRows() const override { return int(entries_.size()); }
    QVariant cell(int row, int column) const override;
    SessionWrite deletion(int row) const override;
    void dropRow(int row) override { entries_.removeAt(row); }

private:
    QString sensorName(int device, int input);

    std::function<QDateTime()> now_;
    QHash<int, QString> deviceNames_;
    QList<Entry> entries_;
};

} // namespace desktop
