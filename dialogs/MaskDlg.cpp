/*
 * Lets the user pick one of sixteen bitmaps and turns the choice into a mask of one bit per pixel,
 * one byte per row. OnInitDialog fills the combo with the bitmap IDs as item data; initialisation,
 * selection changes and paints then load the selected bitmap and read it into m_mask through
 * WithSelectedBitmap. GetMask hands the bytes out only once OnOK has accepted them.
 */
#include "dialogs/MaskDlg.h"

#include "res/Resource.h"

#include <algorithm>
#include <cstring>
#include <functional>

const CRuntimeClass CMaskDlg::s_runtimeClass = {"CMaskDlg", sizeof(CMaskDlg),
                                                &CDialog::s_runtimeClass, nullptr};

const CRuntimeClass* CMaskDlg::GetRuntimeClass() const { return &s_runtimeClass; }

const UINT CMaskDlg::s_maskBitmapIDs[16] = {150, 133, 134, 137, 141, 142, 143, 138,
                                            140, 139, 135, 136, 146, 147, 148, 149};

// Static, so the next dialog opens on the last choice; paints and selection changes write it, so a
// cancelled dialog leaves its choice here too.
int CMaskDlg::s_nCurSel = 0;

BEGIN_MESSAGE_MAP(CMaskDlg, CDialog)
ON_WM_PAINT()
ON_CBN_SELCHANGE(IDC_MASK_COMBO, &ThisClass::OnSelchangeMaskCombo)
END_MESSAGE_MAP()

CMaskDlg::CMaskDlg(CWnd* pParent) : CDialog(IDD_MASKS, pParent) {}

CMaskDlg::~CMaskDlg() = default;

UINT CMaskDlg::GetMask(BYTE* pMask, UINT nSize) const
{
    if (!m_bAccepted || pMask == nullptr)
        return 0;
    const UINT nCount = std::min<UINT>(nSize, sizeof m_mask);
    std::memcpy(pMask, m_mask, nCount);
    return nCount;
}

void CMaskDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MASK_PREVIEW, m_preview);
    DDX_Control(pDX, IDC_MASK_COMBO, m_comboMasks);
}

BOOL CMaskDlg::OnInitDialog()
{
    // The base call comes first: its data exchange attaches m_comboMasks, which the loop needs.
    CDialog::OnInitDialog();
    int nItem = 1;
    for (const UINT nBitmapID : s_maskBitmapIDs) {
        CString text;
        text.Format("Mask %d", nItem++);
        const int nIndex = m_comboMasks.AddString(text);
        // Uses the index AddString returned, so the ID stays with its text even in a sorted list.
        m_comboMasks.SetItemData(nIndex, nBitmapID);
    }
    m_comboMasks.SetCurSel(s_nCurSel);
    UpdateMask();
    return TRUE;
}

void CMaskDlg::OnOK()
{
    m_bAccepted = TRUE;
    CDialog::OnOK();
}

BOOL CMaskDlg::LoadSelectedBitmap(CBitmap& bitmap) const
{
    const int nSel = m_comboMasks.GetCurSel();
    if (nSel < 0)
        return FALSE;
    const UINT nBitmapID = LOWORD(static_cast<DWORD>(m_comboMasks.GetItemData(nSel)));
    return bitmap.LoadBitmap(nBitmapID);
}

void CMaskDlg::ReadMask(CDC& dcMask, const BITMAP& bm)
{
    const int nRows = std::min<int>(bm.bmHeight, 8);
    const int nColumns = std::min<int>(bm.bmWidth, 8);
    std::memset(m_mask, 0, sizeof m_mask);
    // Black pixels set bits, the leftmost in the high bit: black at x = 0 and x = 3 gives 0x80 |
    // 0x10 = 0x90. Rows and columns a smaller bitmap lacks stay 0.
    for (int y = 0; y < nRows; ++y)
        for (int x = 0; x < nColumns; ++x)
            if (dcMask.GetPixel(x, y) == 0)
                m_mask[y] |= static_cast<BYTE>(0x80 >> x);
}

// Returns FALSE without calling use when the bitmap or its context cannot be had, so m_mask then
// keeps its earlier bytes.
BOOL CMaskDlg::WithSelectedBitmap(CDC* pDC,
                                  const std::function<void(CDC&, const BITMAP&)>& use) const
{
    CBitmap bitmap;
    BITMAP bm{};
    if (!LoadSelectedBitmap(bitmap) || bitmap.GetBitmap(&bm) == 0)
        return FALSE;
    CDC dcMask;
    if (!dcMask.CreateCompatibleDC(pDC))
        return FALSE;
    CBitmap* const pOld = dcMask.SelectObject(&bitmap);
    if (pOld == nullptr)
        return FALSE;
    use(dcMask, bm);
    // Deselected before bitmap is destroyed, as GDI does not delete a bitmap still selected into a
    // context.
    dcMask.SelectObject(pOld);
    return TRUE;
}

void CMaskDlg::UpdateMask()
{
    WithSelectedBitmap(nullptr, [this](CDC& dcMask, const BITMAP& bm) { ReadMask(dcMask, bm); });
}

CRect CMaskDlg::PreviewRect() const
{
    CRect rc;
    m_preview.GetWindowRect(&rc);
    ScreenToClient(&rc);
    return rc;
}

void CMaskDlg::OnPaint()
{
    CPaintDC dc(this);
    s_nCurSel = m_comboMasks.GetCurSel();
    const CRect rcPreview = PreviewRect();
    WithSelectedBitmap(&dc, [&](CDC& dcMask, const BITMAP& bm) {
        dc.StretchBlt(rcPreview.left, rcPreview.top, rcPreview.Width(), rcPreview.Height(), &dcMask,
                      0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
        ReadMask(dcMask, bm);
    });
}

void CMaskDlg::OnSelchangeMaskCombo()
{
    s_nCurSel = m_comboMasks.GetCurSel();
    UpdateMask();
    const CRect rcPreview = PreviewRect();
    // No erase: OnPaint stretches the bitmap over the whole rectangle, so erasing first would only
    // flicker.
    InvalidateRect(&rcPreview, FALSE);
    UpdateWindow();
}
