#include "desktop/core/charts/comment_edit.h"

#include <utility>

namespace desktop::charts {

CommentEditor::CommentEditor(ChartData &data, ChartView &view)
    : data_(data)
    , view_(view)
{}

std::optional<CommentTarget> CommentEditor::target(int tag, int index)
{
    const int input = tagInput(tag);
    const SeriesPoints &points = std::as_const(view_).points(tag);
    if (input == 0 || index < 0 || index >= points.x.size())
        return std::nullopt;
    CommentTarget target{tag, tagDevice(tag), input, points.x[index], {}, {}};
    target.at = timeOfChartX(target.x);
    const std::optional<QString> existing = data_.comment(target.device, input, target.at);
    // In a view per pixel column a point may stand for a column's extremes, not for a row.
    if (!existing && view_.isReduced(target.device))
        return std::nullopt;
    target.existing = existing.value_or(QString());
    return target;
}

bool CommentEditor::store(const CommentTarget &target, const QString &text)
{
    if (!data_.setComment(target.device, target.input, target.at, text))
        return false;
    QMap<double, QString> &comments = view_.points(target.tag).comments;
    if (text.isEmpty())
        comments.remove(target.x);
    else
        comments.insert(target.x, text);
    return true;
}

} // namespace desktop::charts
