/*
 * Builds a framed panel and gives the window a layout that resizes the panel with it.
 */
#include "ui/raised_panel.h"

#include <QFrame>
#include <QVBoxLayout>

namespace trelo::ui {

QFrame* CreateRaisedPanel(QWidget* window) {
    auto* panel = new QFrame(window);
    panel->setObjectName(QStringLiteral("Panel2"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    auto* layout = new QVBoxLayout(window);
    // The layout's default margins would leave a gap around the bevel.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    return panel;
}

}  // namespace trelo::ui
