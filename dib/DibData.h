// CDibData: one device-independent bitmap held as a packed DIB in a locked movable block, with
// constant-time access to its rows (counted from the top whatever the storage order), its colour
// table and its channel layout; pixel, colour and run operations at 1 to 32 bits per pixel;
// conversion between depths; exchange with bitmap handles and files.
//
// Failures are reported by results (FALSE, 0, null, 0xFFFFFFFF) and, where the object detects
// them itself, by the thread's last-error code; nothing throws.
#pragma once

#include "platform/afx/afx.h"

#include <memory>

class CBitmap;

class CDibData : public CObject {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;

    CDibData() = default;
    ~CDibData() override;
    CDibData(const CDibData&) = delete;
    CDibData& operator=(const CDibData&) = delete;

    // ---- The object: taking over, giving back and releasing a block ----
    BOOL Attach(HGLOBAL hDib);
    HGLOBAL Detach();
    BOOL Destroy();
    void SetDefaultMasks(WORD wBitCount);
    void RebuildRowTable();

    // ---- Pixel access and colour matching ----
    DWORD ColorToValue(COLORREF cr) const;
    COLORREF ValueToColor(DWORD dwValue) const;
    DWORD GetPixelValue(int x, int y) const;
    BOOL SetPixelValue(int x, int y, DWORD dwValue);
    COLORREF GetPixel(int x, int y) const;
    BOOL SetPixel(int x, int y, COLORREF cr);
    BOOL GetColorTable(UINT uFirst, UINT uCount, RGBQUAD* pColors) const;
    BOOL SetColorTable(UINT uFirst, UINT uCount, const RGBQUAD* pColors);
    int FindNearestColor(const RGBQUAD* pColor) const;
    int FindNearestColor(COLORREF cr) const;

    // ---- Span primitives ----
    BOOL FillSpan(int x1, int x2, int y, DWORD dwValue);
    int ScanRightEqual(int x, int y, int xMax, DWORD dwValue) const;
    int ScanRightNotEqual(int x, int y, int xMax, DWORD dwValue) const;
    int ScanLeftEqual(int x, int y, int xMin, DWORD dwValue) const;
    int ScanLeftNotEqual(int x, int y, int xMin, DWORD dwValue) const;

    // ---- DIB from and to bitmap handles ----
    BOOL CreateFromBitmap(CBitmap* pBitmap);
    BOOL CopyToBitmap(CBitmap* pBitmap) const;
    BOOL CopyToBitmap(HBITMAP hBitmap) const;

    // ---- Bit-depth conversion and palettes ----
    CDibData* CreateBlankCopy(WORD wBitCount) const;
    CDibData* ConvertBitCount(WORD wBitCount, BOOL bOptimize = FALSE) const;
    UINT GetOptimalPalette(RGBQUAD* pColors, UINT nMaxColors, UINT nColorBits) const;

    // ---- DIB sections and bitmap files ----
    HBITMAP CreateSectionBitmap();
    HBITMAP LoadBitmapFile(LPCTSTR pszPath);

    // ---- State: read by callers, changed only by the operations above ----
    HGLOBAL m_hDib = nullptr;
    BITMAPINFOHEADER* m_pInfoHeader = nullptr;
    BYTE* m_pBits = nullptr;
    std::unique_ptr<BYTE*[]> m_ppRows;
    RGBQUAD* m_pColorTable = nullptr;
    WORD m_wBitCount = 0;
    DWORD m_nColors = 0;
    DWORD m_dwMask[3] = {0, 0, 0};
    WORD m_wShift[3] = {0, 0, 0};
    WORD m_wLoss[3] = {0, 0, 0};

private:
    HGLOBAL AllocDibBlock(CBitmap* pBitmap);
};
