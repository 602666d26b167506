// The input file's own format, as brimlo-fill writes it back: read from the file's headers with
// the loader's header reader, and put back into a filled picture before it is written.
#pragma once

#include "dib/BitmapFileWriter.h"
#include "platform/win32/BitmapFileDecoder.h"

#include <cstdint>
#include <string>
#include <vector>

class CDibData;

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

// Puts a filled picture back into the file's format. picture describes the rows of pixels
// (DibPicture::FromDibData). A palette picture is rewritten in place at the file's depth with its
// colour table (pixels keep their index where the loaded table agrees with the file's, else take
// the nearest file entry); the loaders give a palette picture the file's depth or more (2-bit
// files are read at 4 bits), and a file's depth above the picture's keeps the picture's depth and
// table. Then the header version, the masks where that version holds them, the alpha mask and the
// header's later fields. What cannot be kept (a colour profile) is added to notKept.
void RestoreFileFormat(DibPicture& picture, CDibData& pixels, const FileFormat& format,
                       std::vector<std::string>& notKept);
