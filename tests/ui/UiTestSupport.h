// Helpers of the ui tests: tiny pictures written as rows of characters, and the pixels a window
// painted.
#pragma once

#include "platform/win32/Types.h"

#include <QString>

#include <functional>

#include <map>
#include <string>
#include <vector>

class CWnd;
class QWidget;

// Writes a 24-bit bitmap file of the rows, each character a pixel of the colour the legend gives
// it; returns the path.
std::string WritePicture(const QString& folder, const std::string& name,
                         const std::vector<std::string>& rows,
                         const std::map<char, COLORREF>& legend);

// The colour of the client pixel (x, y) of the window's surface as last painted; CLR_INVALID when
// it has none.
COLORREF SurfacePixel(HWND hWnd, int x, int y);

// Waits until the window's top-level window is shown on the screen and the window has painted
// what is pending; false when it is not shown in time.
bool WaitPainted(HWND hWnd);

// Runs fn on the next modal widget that opens (a dialog, a message box) other than pSkip, from
// the event loop that shows it; gives up after a few seconds.
void OnNextModal(std::function<void(QWidget*)> fn, const QWidget* pSkip = nullptr);

// Lets Qt deliver what is queued (paints, deferred deletions).
void ProcessEvents();
