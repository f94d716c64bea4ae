#pragma once

#include <QFont>
#include <functional>
#include <vector>

class QCustomPlot;

namespace desktop {

// While alive, every font of the chart is sized in pixels of the screen's resolution instead
// of in points. The report lays the chart out in screen pixels and scales it onto the page; a
// font sized in points would take the printer's resolution and then be scaled a second time.
class TScreenSizedFonts
{
public:
    TScreenSizedFonts(QCustomPlot &chart, int screenDpi);
    ~TScreenSizedFonts();
    TScreenSizedFonts(const TScreenSizedFonts &) = delete;
    TScreenSizedFonts &operator=(const TScreenSizedFonts &) = delete;

private:
    void resize(const QFont &font, const std::function<void(const QFont &)> &set);

    int screenDpi_;
    std::vector<std::function<void()>> restore_;
};

} // namespace desktop
