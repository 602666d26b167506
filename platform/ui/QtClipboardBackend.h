// The clipboard of the program on Qt's: a picture handed over by CloseClipboard (a packed DIB)
// becomes the image that Qt offers other programs (as PNG, BMP and the other image types).
#pragma once

#include "platform/win32/ClipboardBackend.h"

class CQtClipboardBackend : public IClipboardBackend {
public:
    BOOL Publish(const BYTE* pPackedDib, SIZE_T nBytes) override;
};
