#pragma once

#include "desktop/core/charts/chart_data.h"
#include "desktop/core/charts/chart_view.h"

#include <QDateTime>
#include <QString>
#include <optional>

// The users' comments on stored values, as a right click on a point of the chart reaches them.
namespace desktop::charts {

// The stored value a point stands for.
struct CommentTarget
{
    int tag = 0;
    int device = 0;
    int input = 0;
    double x = 0;
    QDateTime at;
    // Its comment as stored; empty for none.
    QString existing;
};

class CommentEditor
{
public:
    CommentEditor(ChartData &data, ChartView &view);

    // Nothing when the point stands for no stored value: an index outside the series or a tag
    // without an input 1..8. In a view per pixel column a column's extreme is moved to the
    // instant of its row first (the series' points change). Failures are fb::Error.
    std::optional<CommentTarget> target(int tag, int index);
    // Stores the text (an empty one removes the comment) and gives the point its mark; false
    // when the row is gone. Failures are fb::Error.
    bool store(const CommentTarget &target, const QString &text);

private:
    ChartData &data_;
    ChartView &view_;
};

} // namespace desktop::charts
