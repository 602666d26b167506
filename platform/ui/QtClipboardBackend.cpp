#include "platform/ui/QtClipboardBackend.h"

#include "platform/win32/DibFormat.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <cstring>

BOOL CQtClipboardBackend::Publish(const BYTE* pPackedDib, SIZE_T nBytes)
{
    QClipboard* const pClipboard = QGuiApplication::clipboard();
    if (pClipboard == nullptr)
        return FALSE;
    if (pPackedDib == nullptr) {
        pClipboard->clear();
        return TRUE;
    }
    // Qt reads a picture as a bitmap file: the packed DIB behind a file header whose offset
    // points past the header, masks and colour table.
    const auto& bmih = *reinterpret_cast<const BITMAPINFOHEADER*>(pPackedDib);
    const SIZE_T nPixelsAt =
        DibColorTableOffset(bmih) + SIZE_T{DibColorCount(bmih)} * sizeof(RGBQUAD);
    BITMAPFILEHEADER bmfh{};
    bmfh.bfType = BITMAP_FILE_TYPE;
    bmfh.bfSize = static_cast<DWORD>(sizeof bmfh + nBytes);
    bmfh.bfOffBits = static_cast<DWORD>(sizeof bmfh + nPixelsAt);
    QByteArray file(reinterpret_cast<const char*>(&bmfh), sizeof bmfh);
    file.append(reinterpret_cast<const char*>(pPackedDib), static_cast<qsizetype>(nBytes));
    QImage image;
    if (!image.loadFromData(file, "BMP"))
        return FALSE;
    pClipboard->setImage(image);
    return TRUE;
}
