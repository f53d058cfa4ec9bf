#pragma once

// What every window of the library does on a desk, in one place rather than in each window:
// it fits the screen it opens on, Alt with a letter that is no mnemonic types nothing, and Esc
// on an open drop-down list closes the list only.
//
// The library's windows are the ones shown through the application object's seams (adopted
// windows, modal runs, message boxes) and every window opened from one of them (a file dialog
// of the print dialog, a drop-down list). A host's own windows are left alone.

class QWidget;

namespace velto::frame {

// Marks `window` as the library's and makes sure the application-wide filter that gives its
// windows the behaviour above is installed (once per QApplication).
void markDeskWindow(QWidget *window);
// Whether `widget` lies in a library window or in a window opened from one.
bool isDeskWidget(const QWidget *widget);

// Makes `window` fit the available area of its screen (the screen without panels and task
// bars): no larger than that area, frame included, as far as its layout's minimum size allows,
// and moved wholly inside it. A maximised or full-screen window is the window manager's.
void fitToScreen(QWidget *window);

} // namespace velto::frame
