/*
 * Decodes an icon resource with Qt's ICO reader and gathers its readable images in one QIcon, from
 * which LoadIconPixmap takes a single size.
 */
#include "platform/ui/IconResource.h"

#include "platform/win32/Resources.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

QIcon LoadIconResource(UINT nID)
{
    IconResource icon{};
    if (!FindIconResource(nID, &icon))
        return QIcon();
    QByteArray bytes(reinterpret_cast<const char*>(icon.pData), static_cast<int>(icon.nBytes));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ICO");
    QIcon result;
    // Runs at least once, so one read is tried even when the reader reports a count of 0.
    for (int i = 0; i < std::max(reader.imageCount(), 1); ++i) {
        if (i > 0 && !reader.jumpToNextImage())
            break;
        const QImage image = reader.read();
        if (!image.isNull())
            result.addPixmap(QPixmap::fromImage(image));
    }
    return result;
}

QPixmap LoadIconPixmap(UINT nID, int nSize) { return LoadIconResource(nID).pixmap(nSize, nSize); }
