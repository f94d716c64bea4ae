#pragma once

#include "desktop/core/link/link_status.h"

#include <QLabel>

namespace desktop {

// The status bar's panel "Win-Dienst": red while there is no link to the service, lime while
// there is one.
class TLinkStatusPanel : public QLabel
{
    Q_OBJECT

public:
    explicit TLinkStatusPanel(QWidget *parent = nullptr);

    void setPanelState(LinkPanelState state);
    LinkPanelState panelState() const { return state_; }
    QColor panelColour() const;

    void retranslate();

private:
    LinkPanelState state_ = LinkPanelState::Offline;
};

} // namespace desktop
