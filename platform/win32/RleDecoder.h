// Decoding of the run-length pixel formats BI_RLE8 and BI_RLE4 of bitmap files.
#pragma once

#include "platform/win32/Types.h"

#include <cstddef>

// Decodes the run-length stream pData[0, cbData) into bottom-up rows: row 0 of pBits is the
// bottom row of the picture, each row cbStride bytes, nWidth pixels of 8 bits (bRle4 false) or
// 4 bits (bRle4 true, the left pixel in the high nibble), nHeight rows.
// Pixels the stream never sets keep the value they had. Runs, absolute runs and deltas that
// reach beyond the right edge are clipped there; the stream ends at the end-of-bitmap escape,
// at the end of the data (also in the middle of a code) or when it moves above the top row.
// Never reads outside the data nor writes outside nHeight rows of cbStride bytes.
void DecodeRle(const BYTE* pData, std::size_t cbData, bool bRle4, LONG nWidth, LONG nHeight,
               BYTE* pBits, std::size_t cbStride);
