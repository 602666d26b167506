// The input file's own format, as brimlo-fill writes it back: read from the file's headers with
// the loader's header reader, and put back into a filled picture before it is written.
#pragma once

#include "dib/BitmapFileWriter.h"
#include "platform/win32/BitmapFileDecoder.h"

#include <cstdint>
#include <string>
#include <vector>

struct FileFormat {
    bool bHeaders = false;        // the headers could be read (else nothing below is set)
    CBitmapFileHeaders headers;   // as the file gives them
    std::vector<RGBQUAD> colors;  // the colour table at 8 bits or less, as the loader counts it
    std::vector<BYTE> headerTail; // the info header's bytes after its masks (see DibPicture)
    std::uint64_t nFileSize = 0;

    WORD BitCount() const { return headers.info.biBitCount; }
};

// Reads the headers at the start of the file. False, with one line in error, only when the file
// cannot be read at all (a directory, a missing or unreadable file); a file whose headers make no
// sense is left for the loader to refuse, with bHeaders false.
bool ReadFileFormat(const std::string& path, FileFormat& format, std::string& error);

// Why the loader refused the file, in words, with the figures of its headers.
std::string RefusalReason(BitmapFileFault fault, const FileFormat& format);

// Puts a filled picture back into the file's format: a palette picture at the file's depth with
// its colour table (pixels keep their index where the loaded table agrees with the file's, else
// take the nearest file entry; storage holds the new rows), the header version, the masks where
// that version holds them, the alpha mask and the header's later fields. What cannot be kept
// (a colour profile) is added to notKept.
void RestoreFileFormat(DibPicture& picture, const FileFormat& format, std::vector<BYTE>& storage,
                       std::vector<std::string>& notKept);
