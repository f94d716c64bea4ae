/*
 * Resolves a clicked chart point to its stored row and writes the user's comment to the database
 * and to the loaded series. A target has to be obtained first, as it carries the exact x under
 * which the series keeps the comment.
 */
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
    // In a view per pixel column an extreme is drawn for its column: it goes to its row.
    const std::optional<int> row = view_.rowPoint(tag, index);
    if (input == 0 || !row)
        return std::nullopt;
    // Fetched after rowPoint, which may have moved the point to another x.
    const SeriesPoints &points = std::as_const(view_).points(tag);
    CommentTarget target{tag, tagDevice(tag), input, points.x[*row], {}, {}};
    target.at = timeOfChartX(target.x);
    target.existing = data_.comment(target.device, input, target.at).value_or(QString());
    return target;
}

bool CommentEditor::store(const CommentTarget &target, const QString &text)
{
    // The database goes first, so a missing row leaves the series' marks untouched.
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
