#pragma once

#include <QWidget>

namespace desktop {

// "Vyk-Veridane-Visual startet...": a borderless strip in the middle of the screen while the
// program starts.
class TdlgStarting : public QWidget
{
    Q_OBJECT

public:
    explicit TdlgStarting(QWidget *parent = nullptr);
};

} // namespace desktop
