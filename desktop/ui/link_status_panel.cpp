/*
 * Shows one stored link state as a coloured status label; the caption stays the same while palette
 * and accessible description follow the state.
 */
#include "desktop/ui/link_status_panel.h"

namespace desktop {

TLinkStatusPanel::TLinkStatusPanel(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("paWinService"));
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    setMinimumWidth(100);
    setMargin(2);
    retranslate();
    // state_ already starts as Offline, but without this call the red palette and the description
    // would not be applied.
    setPanelState(LinkPanelState::Offline);
}

QColor TLinkStatusPanel::panelColour() const
{
    return state_ == LinkPanelState::Online ? QColor(0, 255, 0) : QColor(255, 0, 0);
}

void TLinkStatusPanel::setPanelState(LinkPanelState state)
{
    // Stored first because panelColour() reads state_; otherwise the background would lag one
    // change behind.
    state_ = state;
    QPalette p = palette();
    p.setColor(QPalette::Window, panelColour());
    p.setColor(QPalette::WindowText,
               state == LinkPanelState::Online ? QColor(0, 0, 0) : QColor(255, 255, 255));
    setPalette(p);
    setAccessibleDescription(state == LinkPanelState::Online ? QStringLiteral("online")
                                                             : QStringLiteral("offline"));
}

void TLinkStatusPanel::retranslate()
{
    setText(tr("Win-Dienst"));
}

} // namespace desktop
