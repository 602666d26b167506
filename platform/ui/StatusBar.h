// CStatusBar: the bar at the bottom of a frame with panes named by id. Each pane with a non-zero
// id starts with the text of that id's string, sized to it; pane 0 (ID_SEPARATOR) is the
// message pane and stretches. A pane that its update handler does not enable shows no text.
#pragma once

#include "platform/afx/String.h"
#include "platform/ui/Wnd.h"

#include <vector>

class CFrameWnd;

constexpr UINT SBPS_NORMAL = 0x0000;
constexpr UINT SBPS_NOBORDERS = 0x0100;
constexpr UINT SBPS_POPOUT = 0x0200;
constexpr UINT SBPS_DISABLED = 0x04000000;
constexpr UINT SBPS_STRETCH = 0x08000000;

class CStatusBar : public CWnd {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;

    CStatusBar();
    ~CStatusBar() override;

    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | 0x8200,
                        UINT nID = 59393);
    // FALSE, keeping the panes it had, when an id other than 0 has no string.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);

    int GetCount() const { return static_cast<int>(m_panes.size()); }
    // The index of the pane with the id, or -1.
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    // cxWidth is the width of the pane's text area in pixels.
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    UINT GetPaneStyle(int nIndex) const;
    void SetPaneStyle(int nIndex, UINT nStyle);
    // bUpdate repaints the pane at once. FALSE for an index out of range.
    BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);
    CString GetPaneText(int nIndex) const;
    // The text the pane shows now: its text, or nothing while it is disabled.
    CString GetShownPaneText(int nIndex) const;
    // The pane's rectangle in the bar's client coordinates.
    void GetItemRect(int nIndex, LPRECT lpRect) const;

    // The width in pixels that the text takes in the bar's font.
    int TextWidth(LPCTSTR lpszText) const;

    // Runs the panes' update handlers through pTarget; panes without one are disabled.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler);

    CNativeWindow CreateNativeWindow(const CREATESTRUCT& cs, QWidget* pParent) override;

private:
    struct CPane {
        UINT nID;
        UINT nStyle;
        int cxText;
        CString strText;
    };
    friend class CStatusBarWidget;

    void RepaintPanes(bool bNow);

    std::vector<CPane> m_panes;
};
