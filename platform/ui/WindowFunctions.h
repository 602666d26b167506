// The USER calls of the window-system layer that need its windows: messages, painting, window
// geometry and state, dialog items, dropped files and message boxes. They work on the windows of
// the installed Qt backend (QtWindowBackend.h); for any other handle they fail as User.h says.
#pragma once

#include "platform/win32/Types.h"
#include "platform/win32/WindowMessages.h"

struct HDROP__;
using HDROP = HDROP__*;

// Runs the window's procedure at once and returns its result; 0 for a dead window.
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// The default processing of the window's kind (painting, erasing, closing, control messages).
LRESULT DefWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Opens painting of the update region: a context on the window's 32-bit client surface, clipped
// to the region, after WM_ERASEBKGND when an erase was asked for. The region is empty afterwards.
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
// Gives the context back; Qt shows the painted surface when its paint event ends.
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
BOOL ValidateRect(HWND hWnd, const RECT* lpRect);
// The window's client surface (a 32-bit DDB the size of the client area), or null before its
// first paint; it belongs to the window.
HBITMAP GetWindowSurface(HWND hWnd);

BOOL DestroyWindow(HWND hWnd);
BOOL ShowWindow(HWND hWnd, int nCmdShow);
BOOL IsWindowVisible(HWND hWnd);
BOOL MoveWindow(HWND hWnd, int x, int y, int nWidth, int nHeight, BOOL bRepaint);
BOOL SetWindowText(HWND hWnd, LPCSTR lpString);
// Copies at most nMaxCount - 1 characters; returns the number copied.
int GetWindowText(HWND hWnd, LPSTR lpString, int nMaxCount);
int GetWindowTextLength(HWND hWnd);
HWND GetParent(HWND hWnd);
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
int GetDlgCtrlID(HWND hWnd);
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
BOOL IsWindowEnabled(HWND hWnd);
HWND SetFocus(HWND hWnd);
BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint);
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint);
int GetScrollPos(HWND hWnd, int nBar);
// Moves the bar's thumb (clamped to its range) and returns the previous position.
int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);

// Files dropped on a window that accepts them.
void DragAcceptFiles(HWND hWnd, BOOL fAccept);
// iFile 0xFFFFFFFF: the number of files; else copies the name (at most cch - 1 characters) and
// returns its length, or with a null buffer the length alone.
UINT DragQueryFile(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
void DragFinish(HDROP hDrop);

// A modal message box (IDOK, IDCANCEL, IDYES or IDNO).
int MessageBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
