#pragma once
// A window that is no task of its own (the banner strip under the main window) asks the desktop
// to leave it out of the taskbar and the pager.
class QWidget;

namespace sitora::ui {

// Call once the window is on the screen, after each show: the window manager forgets the hint
// when the window is hidden. Does nothing off X11.
void KeepOffTaskbar(QWidget* window);

}  // namespace sitora::ui
