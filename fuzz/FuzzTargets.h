// The fuzz targets. Each runs one input through a part of the core and checks what must hold
// for every input: documented results, agreement with a plain model, nothing left allocated.
// Each returns an empty string when every check held, else what failed; the libFuzzer programs
// abort on a failure and the replay test reports it.
#pragma once

#include "platform/win32/Types.h"

#include <cstddef>
#include <string>

// DecodeBitmapFile (the loader behind LoadImage) on a file image; what it accepts CreateDIBSection
// takes.
std::string FuzzBitmapLoader(const BYTE* pData, std::size_t nSize);

// CDibData::LoadBitmapFile on the input written as a file, then a section of what it holds.
std::string FuzzLoadBitmapFile(const BYTE* pData, std::size_t nSize);

// Attach of the input as a packed DIB (a leading 14-byte file header is dropped), then pixel,
// colour-table and span operations compared with a bit-level model, conversion to every depth
// and an optimal palette of small pictures, and a section.
std::string FuzzAttach(const BYTE* pData, std::size_t nSize);

// A fill of a small picture described by the input (every depth and mask layout, same-value and
// boundary fills, masks, patterns, a transparent colour, limits) compared with a breadth-first
// model; it must end within a number of records proportional to the picture.
std::string FuzzFill(const BYTE* pData, std::size_t nSize);

struct FuzzTarget {
    const char* pszName; // also the folder of its corpus under tests/data/fuzz/
    std::string (*pfnRun)(const BYTE* pData, std::size_t nSize);
};

inline constexpr FuzzTarget kFuzzTargets[] = {
    {"loader", FuzzBitmapLoader},
    {"load-bitmap-file", FuzzLoadBitmapFile},
    {"attach", FuzzAttach},
    {"fill", FuzzFill},
};
