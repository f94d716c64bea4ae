#pragma once

#include <QHeaderView>
#include <QList>
#include <QString>

namespace desktop {

// A table header with a row of bands above the column captions: each band spans the visible
// sections of its columns.
class TBandedHeader : public QHeaderView
{
    Q_OBJECT

public:
    struct Band
    {
        QString caption;
        QList<int> sections; // logical indexes
    };

    explicit TBandedHeader(QWidget *parent = nullptr);

    void setBands(QList<Band> bands);
    const QList<Band> &bands() const { return bands_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    int bandHeight() const;

    QList<Band> bands_;
};

} // namespace desktop
