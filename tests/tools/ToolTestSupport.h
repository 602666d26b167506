// Support for the tests of the bitmap writer, the samples and brimlo-fill: scratch folders,
// files, a child process with its output, and pictures read back through the platform's loader
// into plain pixel values.
#pragma once

#include "platform/win32/win32.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tooltest {

using Bytes = std::vector<BYTE>;

// A fresh folder under the system's temporary folder, removed with everything in it.
class CScratchFolder {
public:
    CScratchFolder();
    ~CScratchFolder();
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    // The names of the entries in the folder, sorted.
    std::vector<std::string> Entries() const;

private:
    std::string m_path;
};

bool FileExists(const std::string& path);
Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);
void WriteText(const std::string& path, const std::string& text);

struct ProcessResult {
    int nExitCode = -1; // -1 when the child did not exit normally
    std::string out;
    std::string err;
};
struct RunSettings {
    std::string stdinPath = "/dev/null"; // the file the child reads as standard input
    std::optional<uid_t> uid;            // run as this user (and its own group); root only
};
// Runs the program with the arguments and collects its output; standard output and error go to
// files, so the output can be a picture.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const RunSettings& settings = {});

// The header fields of a bitmap file, read from its bytes with the loader's header reader.
struct FileHeader {
    DWORD bfSize = 0;
    DWORD bfOffBits = 0;
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    DWORD biClrUsed = 0;
    DWORD masks[3] = {0, 0, 0}; // inside the header, or after a 40-byte one with BI_BITFIELDS
    DWORD alphaMask = 0;        // inside a header of 56 bytes or more, or BI_ALPHABITFIELDS
    Bytes headerTail;           // the header's bytes after its masks (DibPicture::headerTail)
    std::vector<RGBQUAD>
        colors; // the table's entries at 8 bits or less (as the loader counts them)
};
std::optional<FileHeader> ReadFileHeader(const Bytes& file);

// A picture as plain pixel values, row 0 at the top, with the table and masks that give them
// their meaning.
struct Picture {
    LONG nWidth = 0;
    LONG nHeight = 0;
    WORD wBitCount = 0;
    DWORD masks[3] = {0, 0, 0}; // for BI_BITFIELDS sections, else 0
    std::vector<RGBQUAD> colors;
    std::vector<std::vector<DWORD>> values; // values[y][x]

    // The colour of pixel (x, y) as 0x00BBGGRR, through the table or the masks (default 5-5-5
    // and 8-8-8 masks when there are none); narrow channels are shifted up with zero low bits.
    COLORREF ColorAt(LONG x, LONG y) const;
};

// Reads the pixels of a DIB section (its own bits, through GetObject) into a Picture.
std::optional<Picture> ReadSection(HBITMAP hSection);

// Loads the file with LoadImage as the program does and reads it; nothing when it is refused.
std::optional<Picture> LoadWithPlatform(const std::string& path);

// Loads a file of wFileBits bits as brimlo-fill does: with LoadImage, or, for a 2-bit file
// (which LoadImage refuses), with the bitmap class's loader, which widens it to 4 bits.
std::optional<Picture> LoadAsTheFillerDoes(const std::string& path, WORD wFileBits);

// "" when the two have the same size and every pixel the same colour; otherwise a message
// that names the first differing pixel with both colours.
std::string CompareColors(const Picture& expected, const Picture& actual);

// The seed of each sample in samples/seeds.txt, by file name ("name X,Y" lines; blank lines and
// lines starting with '#' are skipped). A malformed line is a test failure and is left out.
struct SampleSeed {
    LONG x, y;
};
std::map<std::string, SampleSeed> ReadSampleSeeds();

} // namespace tooltest
