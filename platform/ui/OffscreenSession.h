// The window-system layer for a program that paints through the framework without showing a
// window (the paint benchmark): a Qt application on the offscreen platform, unless
// QT_QPA_PLATFORM names another, and the Qt text renderer installed for the life of the object
// (the renderer it replaced is put back at its end). One object at a time, on the main thread.
#pragma once

#include <memory>

class COffscreenSession {
public:
    // argc and argv must outlive the object, as Qt keeps references to them.
    COffscreenSession(int& argc, char** argv);
    ~COffscreenSession();
    COffscreenSession(const COffscreenSession&) = delete;
    COffscreenSession& operator=(const COffscreenSession&) = delete;

private:
    struct CImpl;
    std::unique_ptr<CImpl> m_pImpl;
};
