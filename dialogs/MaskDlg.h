// CMaskDlg: the "Masks" dialog. It lists the sixteen built-in 8x8 masks, previews the selected
// one enlarged, and hands its eight mask bytes (byte i is row i, bit 0x80 the left column, a set
// bit where the mask bitmap is black) to the caller once it was closed with OK.
#pragma once

#include "platform/ui/afxwin.h"

#include <functional>

class CMaskDlg : public CDialog {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;

    explicit CMaskDlg(CWnd* pParent = nullptr);
    ~CMaskDlg() override;

    // Copies min(nSize, 8) mask bytes and returns that count; 0, copying nothing, unless the
    // dialog was closed with OK.
    UINT GetMask(BYTE* pMask, UINT nSize) const;

    // The bitmap resources of the sixteen items, in list order.
    static const UINT s_maskBitmapIDs[16];
    // The item selected when the dialog opens: the one last previewed in this process.
    static int s_nCurSel;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnPaint();
    void OnSelchangeMaskCombo();

    DECLARE_MESSAGE_MAP()

private:
    // Loads the bitmap of the selected item; FALSE when there is none or it cannot be loaded.
    BOOL LoadSelectedBitmap(CBitmap& bitmap) const;
    // Runs use with the selected item's bitmap selected into a memory context compatible with
    // pDC (null: the screen); FALSE, running nothing, when the bitmap or context cannot be had.
    BOOL WithSelectedBitmap(CDC* pDC, const std::function<void(CDC&, const BITMAP&)>& use) const;
    // Works out m_mask from the bitmap selected into dcMask: a set bit for every black pixel of
    // its first eight rows and columns.
    void ReadMask(CDC& dcMask, const BITMAP& bm);
    // Works out m_mask from the selected item's bitmap, so that OK hands over the mask of the
    // item selected even before its preview was painted. A bitmap that cannot be loaded leaves
    // m_mask as it was.
    void UpdateMask();
    CRect PreviewRect() const;

    BYTE m_mask[8] = {};
    BOOL m_bAccepted = FALSE;
    CStatic m_preview;
    CComboBox m_comboMasks;
};
