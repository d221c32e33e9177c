// The panel that fills a window with a raised bevel one pixel wide, as both
// of the program's windows have.
#pragma once

class QFrame;
class QWidget;

namespace trelo::ui {

// Creates the panel as the window's only direct child, filling its client area.
QFrame* CreateRaisedPanel(QWidget* window);

}  // namespace trelo::ui
