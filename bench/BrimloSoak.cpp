// brimlo-soak: one engine object, many fills with random settings on random small pictures, to
// show that memory stays flat and nothing leaks. A measurement, not a test: it prints the
// process's resident memory and the platform's block and object counts as the fills go on.
// Usage: brimlo-soak [FILLS]   (100000 by default)
#include "dib/BlankDib.h"
#include "fill/Brimlo.h"
#include "platform/afx/Bitmap.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/GlobalMemory.h"
#include "tools/Random.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

constexpr WORD kDepths[] = {1, 2, 4, 8, 16, 24, 32};

// The process's resident memory in KiB, from /proc/self/statm; 0 when it cannot be read.
long ResidentKiB()
{
    FILE* pFile = std::fopen("/proc/self/statm", "r");
    if (pFile == nullptr)
        return 0;
    long nSize = 0, nResident = 0;
    const bool bRead = std::fscanf(pFile, "%ld %ld", &nSize, &nResident) == 2;
    std::fclose(pFile);
    return bRead ? nResident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// A random picture of up to 96 x 96 pixels whose pixels take a few values, so regions form.
std::unique_ptr<CDibData> RandomPicture(CRandom& random)
{
    const int nWidth = 1 + random.Below(96);
    const int nHeight = 1 + random.Below(96);
    const WORD wBits = kDepths[random.Below(7)];
    std::vector<RGBQUAD> table(256);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = RGBQUAD{static_cast<BYTE>(i * 37), static_cast<BYTE>(i * 91),
                           static_cast<BYTE>(255 - i), 0};
    auto pDib = CreateBlankDibData(BlankDibHeader(nWidth, nHeight, wBits, random.Below(2) == 1),
                                   table.data(), static_cast<UINT>(table.size()));
    if (!pDib)
        return nullptr;
    DWORD values[3];
    for (DWORD& v : values)
        v = pDib->StoredValue(static_cast<DWORD>(random.Next()) & 0x00FFFFFF);
    const int nRun = 1 + random.Below(12); // pixels of one value in a row: blobs, not noise
    for (int y = 0; y < nHeight; ++y) {
        DWORD dwValue = values[random.Below(3)];
        for (int x = 0; x < nWidth; ++x) {
            if (random.Below(nRun) == 0)
                dwValue = values[random.Below(3)];
            pDib->SetPixelValue(x, y, dwValue);
        }
    }
    return pDib;
}

} // namespace

int main(int argc, char** argv)
{
    const long nFills = argc > 1 ? std::atol(argv[1]) : 100000;
    CRandom random(2026);
    CBrimlo engine; // one object for every fill: settings change, the engine stays
    const SIZE_T nBlocksBefore = GlobalBlockCount();
    const SIZE_T nObjectsBefore = GdiObjectCount();
    long nPeakAfterWarmUp = 0;
    long nAtWarmUp = 0;
    long nFilled = 0, nNothing = 0, nOther = 0;
    std::printf("| fills | resident KiB | movable blocks | GDI objects |\n|---|---|---|---|\n");
    for (long i = 1; i <= nFills; ++i) {
        std::unique_ptr<CDibData> pDib = RandomPicture(random);
        if (!pDib)
            return 1;
        // Settings change now and then: a mask, a pattern (with a clear colour), slow draw off.
        if (random.Below(8) == 0) {
            BYTE mask[8];
            for (BYTE& b : mask)
                b = static_cast<BYTE>(random.Next());
            engine.SetMask(random.Below(2) == 0 ? mask : nullptr);
        }
        if (random.Below(16) == 0) {
            std::unique_ptr<CDibData> pTile =
                CreateBlankDibData(BlankDibHeader(1 + random.Below(8), 1 + random.Below(8), 24));
            for (int y = 0; pTile && y < pTile->GetHeight(); ++y)
                for (int x = 0; x < pTile->GetWidth(); ++x)
                    pTile->SetPixel(x, y, static_cast<COLORREF>(random.Next()) & 0x00FFFFFF);
            CBitmap pattern;
            if (pTile && random.Below(2) == 0)
                pattern.Attach(pTile->CreateSectionBitmap());
            const COLORREF crClear =
                pTile && random.Below(2) == 0 ? pTile->GetPixel(0, 0) : 0xFFFFFFFF;
            engine.SetPattern(pattern.GetSafeHandle() != nullptr ? &pattern : nullptr, crClear);
        }
        engine.m_bShowRevisits = random.Below(4) == 0 ? TRUE : FALSE;
        const int nWidth = pDib->GetWidth(), nHeight = pDib->GetHeight();
        RECT limits = {random.Below(nWidth), random.Below(nHeight), 0, 0};
        limits.right = limits.left + random.Below(nWidth);
        limits.bottom = limits.top + random.Below(nHeight);
        const int x = random.Below(nWidth), y = random.Below(nHeight);
        const COLORREF crBorder = random.Below(3) == 0
                                      ? pDib->GetPixel(random.Below(nWidth), random.Below(nHeight))
                                      : 0xFFFFFFFF;
        const int nResult =
            engine.FillDib(*pDib, random.Below(3) == 0 ? &limits : nullptr, x, y,
                           static_cast<COLORREF>(random.Next()) & 0x00FFFFFF, crBorder);
        (nResult == CBrimlo::Filled          ? nFilled
         : nResult == CBrimlo::NothingToFill ? nNothing
                                             : nOther)++;
        if (i == 1000)
            nAtWarmUp = ResidentKiB();
        if (i > 1000)
            nPeakAfterWarmUp = std::max(nPeakAfterWarmUp, i % 100 == 0 ? ResidentKiB() : 0L);
        if (i % (nFills / 10 > 0 ? nFills / 10 : 1) == 0 || i == 1000)
            std::printf("| %ld | %ld | %zu | %zu |\n", i, ResidentKiB(), GlobalBlockCount(),
                        GdiObjectCount());
    }
    engine.SetPattern(nullptr, 0xFFFFFFFF);
    std::printf("\n%ld fills: %ld filled, %ld with nothing to fill, %ld other results\n", nFills,
                nFilled, nNothing, nOther);
    std::printf("resident memory after 1000 fills %ld KiB, highest after that %ld KiB\n", nAtWarmUp,
                nPeakAfterWarmUp);
    std::printf("movable blocks %zu before, %zu after; GDI objects %zu before, %zu after\n",
                nBlocksBefore, GlobalBlockCount(), nObjectsBefore, GdiObjectCount());
    return GlobalBlockCount() == nBlocksBefore && GdiObjectCount() == nObjectsBefore && nOther == 0
               ? 0
               : 1;
}
