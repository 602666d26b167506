// The picture files of res/ compiled into the program (written by cmake/EmbedFiles.cmake).
#pragma once

#include <cstddef>

struct CEmbeddedFile {
    const char* pszName; // relative to res/, as "masks/mask133.bmp"
    const unsigned char* pData;
    std::size_t nBytes;
};

// The file of that name, or null.
const CEmbeddedFile* FindEmbeddedFile(const char* pszName);
