#pragma once

#include "desktop/core/options/event_log_model.h"

#include <QList>

namespace desktop {

// The program log LOGGING: "Datum / Zeit", "Computer", "Meldung"; a row is deleted by its ID.
class TLoggingModel : public TEventLogModel
{
    Q_OBJECT

public:
    using TEventLogModel::TEventLogModel;

    struct Entry
    {
        int id = 0;
        QString computer;
        QDateTime time;
        QString message;
        QVariant storedTime{}; // DATUM_ZEIT to the 1/10000 s, for putting the row back
    };
    const QList<Entry> &entries() const { return entries_; }

protected:
    QStringList headers() const override;
    void loadRows(const QDateTime &from, const QDateTime &to) override;
    void clearRows() override { entries_.clear(); }
    int storedRows() const override { return int(entries_.size()); }
    QVariant cell(int row, int column) const override;
    SessionWrite deletion(int row) const override;
    void dropRow(int row) override { entries_.removeAt(row); }

private:
    QList<Entry> entries_;
};

} // namespace desktop
