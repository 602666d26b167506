// CDibQuantizer: the octree quantiser fed with the pixels of a CDibData.
#pragma once

#include "dib/OctreeQuantizer.h"

class CDibData;

class CDibQuantizer : public COctreeQuantizer {
public:
    using COctreeQuantizer::COctreeQuantizer;
    ~CDibQuantizer() override = default;

    // Adds every pixel of the picture, row by row from the top, keeping the leaf count within the
    // limit after each one. FALSE with ERROR_INVALID_PARAMETER for a null pointer, with
    // ERROR_INVALID_HANDLE for an empty object, with ERROR_OUTOFMEMORY when a node could not be
    // allocated (the tree is then freed).
    BOOL AddImage(const CDibData* pDib);
};

// The colour of the in-range pixel (x, y) as the quantiser and the depth conversion read it:
// GetPixel, except that a 32-bit pixel with every bit set, which GetPixel reports as no colour,
// gives the colour of its channels (opaque white under the usual masks).
COLORREF ReadPixelColor(const CDibData& dib, int x, int y);
