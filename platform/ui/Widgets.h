// The Qt widgets behind the windows: each forwards its paint, mouse, resize and close events to
// the backend as the messages of its HWND.
#pragma once

#include "platform/win32/Types.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QMainWindow>
#include <QWidget>

// A plain client area that paints through GDI.
class CClientWidget : public QWidget {
public:
    explicit CClientWidget(QWidget* pParent);
    HWND m_hWnd = nullptr;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
};

// A client area (the viewport) with scroll bars outside it, for views. Scrolling repaints the
// whole client area instead of moving its pixels.
class CScrollAreaWidget : public QAbstractScrollArea {
public:
    explicit CScrollAreaWidget(QWidget* pParent);
    HWND m_hWnd = nullptr;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void scrollContentsBy(int dx, int dy) override;
};

// A top-level frame: menu bar, a central host whose layout stacks the view and the bars, and
// files dropped on it.
class CFrameWidget : public QMainWindow {
public:
    CFrameWidget();
    HWND m_hWnd = nullptr;

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;
};

// A dialog built from a template; its own area paints through GDI under the controls.
class CDialogWidget : public QDialog {
public:
    explicit CDialogWidget(QWidget* pParent);
    HWND m_hWnd = nullptr;

    void reject() override; // Esc and the close box: IDCANCEL through the dialog's map
    void accept() override; // Enter on the default button goes through its click instead

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;
};

// The key-state flags of the mouse messages for a Qt event's buttons and modifiers.
UINT MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
