#pragma once

#include "desktop/core/charts/chart_data.h"

#include <QList>
#include <QListWidget>

namespace desktop {

// The value choice: an entry per input to chart, ticked while its curve is shown.
class TChoiceList final : public QListWidget
{
    Q_OBJECT

public:
    explicit TChoiceList(QWidget *parent);

    // All entries unticked, without a change signal.
    void FillCheckBoxList(const QList<charts::ChartInput> &inputs);
    // Ticks exactly the entries of these tags.
    void setChoice(const QList<int> &tags);
    QList<int> choice() const;
};

} // namespace desktop
