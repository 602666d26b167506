/*
 * Gives the tool tests scratch files, a way to run a program, and bitmaps reduced to plain values.
 * File headers are parsed from raw bytes, while pixels come from a loaded DIB section: both
 * loading paths end in ReadSection, which copies everything into a Picture, so the bitmap handle
 * can be deleted straight afterwards. Pictures are then compared by colour, which lets different
 * depths and masks match. Running a program uses a scratch folder for its output and reads it back
 * only after the child has ended.
 */
#include "tests/tools/ToolTestSupport.h"

#include "dib/BitmapFileWriter.h"
#include "dib/DibData.h"
#include "platform/win32/BitmapFileDecoder.h"
#include "platform/win32/Gdi.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tooltest {

namespace fs = std::filesystem;

CScratchFolder::CScratchFolder()
{
    // mkdtemp replaces the six X characters in place, so it needs this writable string and not a
    // constant.
    std::string pattern = (fs::temp_directory_path() / "brimlo-tools-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch folder");
    m_path = pattern;
}

CScratchFolder::~CScratchFolder()
{
    // The error_code overload reports failure without throwing, which matters in a destructor.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

std::vector<std::string> CScratchFolder::Entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_path))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

bool FileExists(const std::string& path)
{
    // With an error_code, a path that cannot be examined counts as absent instead of throwing.
    std::error_code ec;
    return fs::exists(path, ec);
}

// A file that cannot be opened gives an empty vector, the same as an empty file. The stream-buffer
// iterators copy bytes as they are, without skipping white space.
Bytes ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// Forks, redirects the three standard streams in the child, and waits for it. Exit code 127 means
// the child could not be set up or the program could not be started, unless the program itself
// returns 127.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const RunSettings& settings)
{
    // Output goes to files rather than pipes, so a chatty child can never block on a full pipe.
    CScratchFolder folder;
    const std::string outPath = folder.File("out"), errPath = folder.File("err");
    // Built before the fork, because allocating memory in the child is not safe there. The
    // pointers refer to the caller's strings, which outlive the call; execve does not modify them.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ProcessResult result;
    const pid_t pid = ::fork();
    // A failed fork leaves the exit code at -1 and both outputs empty.
    if (pid < 0)
        return result;
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        const int in = ::open(settings.stdinPath.c_str(), O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        // _exit skips the exit handlers and buffered streams copied from the parent, which must
        // not run or be flushed twice.
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0)
            ::_exit(127);
        // The group is changed first, since a process that has given up root may no longer change
        // it. The output files are already open by now: the scratch folder is private to its
        // creator, so the new user could not open them.
        if (settings.uid && (::setgid(*settings.uid) != 0 || ::setuid(*settings.uid) != 0))
            ::_exit(127);
        ::execve(program.c_str(), argv.data(), environ);
        ::_exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait; only EINTR is retried.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal does not pass this test and keeps -1.
    if (WIFEXITED(status))
        result.nExitCode = WEXITSTATUS(status);
    // Both files must be read before the function returns, as the scratch folder is deleted with
    // its contents then.
    const Bytes out = ReadBytes(outPath), err = ReadBytes(errPath);
    result.out.assign(out.begin(), out.end());
    result.err.assign(err.begin(), err.end());
    return result;
}

namespace {

// Channel value of a pixel through one mask, widened to 8 bits with zero low bits (the
// platform's rule).
BYTE Channel(DWORD dwValue, DWORD dwMask)
{
    // A zero mask has no lowest set bit, so the search below would never find its end.
    if (dwMask == 0)
        return 0;
    int nShift = 0;
    while (((dwMask >> nShift) & 1) == 0)
        ++nShift;
    int nBits = 0;
    // Counts the unbroken run of set bits. The limit of 32 keeps a mask that reaches the top bit
    // from shifting by the full width.
    while (nShift + nBits < 32 && ((dwMask >> (nShift + nBits)) & 1) != 0)
        ++nBits;
    const DWORD c = (dwValue & dwMask) >> nShift;
    // For mask 0x7C00 a full channel is 31 in 5 bits and becomes 31 << 3 = 248, not 255. A 10-bit
    // channel loses its two low bits: 1023 >> 2 = 255.
    return static_cast<BYTE>(nBits >= 8 ? c >> (nBits - 8) : c << (8 - nBits));
}

} // namespace

std::optional<FileHeader> ReadFileHeader(const Bytes& file)
{
    CBitmapFileHeaders headers;
    if (!ReadBitmapFileHeaders(file.data(), file.size(), headers) || !headers.bMasksInData)
        return std::nullopt;
    FileHeader h;
    h.bfSize = headers.file.bfSize;
    h.bfOffBits = headers.file.bfOffBits;
    h.biSize = headers.info.biSize;
    h.biWidth = headers.info.biWidth;
    h.biHeight = headers.info.biHeight;
    h.biBitCount = headers.info.biBitCount;
    h.biCompression = headers.info.biCompression;
    h.biSizeImage = headers.info.biSizeImage;
    h.biClrUsed = headers.info.biClrUsed;
    std::copy(std::begin(headers.dwMasks), std::end(headers.dwMasks), h.masks);
    h.alphaMask = headers.dwAlphaMask;
    // Offsets count from the info header, so the 14 bytes of the file header are added. Offset 0
    // means there is no tail to copy.
    if (const std::size_t nTailAt = DibPicture::HeaderTailOffset(h.biSize); nTailAt != 0)
        h.headerTail.assign(file.begin() + static_cast<std::ptrdiff_t>(14 + nTailAt),
                            file.begin() + static_cast<std::ptrdiff_t>(14 + h.biSize));
    if (h.biBitCount <= 8) {
        // The whole table must lie inside the file before its entries are indexed below.
        if (headers.nTableEnd > file.size())
            return std::nullopt;
        for (std::uint64_t i = 0; i < headers.nColors; ++i) {
            // With the table at byte 54 and 4-byte entries, entry 2 starts at 54 + 2 * 4 = 62.
            // Bytes are stored blue, green, red; entries without a fourth byte get 0 there.
            const std::size_t at =
                static_cast<std::size_t>(headers.nHeaderEnd + i * headers.nEntrySize);
            h.colors.push_back(RGBQUAD{file[at], file[at + 1], file[at + 2],
                                       headers.nEntrySize == 4 ? file[at + 3] : BYTE{0}});
        }
    }
    return h;
}

// The coordinates are not checked and must lie inside the picture.
COLORREF Picture::ColorAt(LONG x, LONG y) const
{
    const DWORD v = values[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    if (wBitCount <= 8) {
        // An index past the table yields CLR_INVALID, which no RGB value equals, so it cannot pass
        // for a real colour.
        if (v >= colors.size())
            return CLR_INVALID;
        const RGBQUAD& q = colors[v];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    DWORD m[3] = {masks[0], masks[1], masks[2]};
    if (m[0] == 0 && m[1] == 0 && m[2] == 0) {
        const bool b16 = wBitCount == 16;
        m[0] = b16 ? 0x7C00 : 0xFF0000;
        m[1] = b16 ? 0x03E0 : 0x00FF00;
        m[2] = b16 ? 0x001F : 0x0000FF;
    }
    return RGB(Channel(v, m[0]), Channel(v, m[1]), Channel(v, m[2]));
}

std::optional<Picture> ReadSection(HBITMAP hSection)
{
    DIBSECTION ds{};
    // Only a DIB section fills the whole structure; for other bitmaps GetObject returns a smaller
    // size.
    if (GetObject(hSection, sizeof(ds), &ds) != static_cast<int>(sizeof(ds)) ||
        ds.dsBm.bmBits == nullptr)
        return std::nullopt;
    Picture pic;
    pic.nWidth = ds.dsBmih.biWidth;
    pic.nHeight = ds.dsBmih.biHeight < 0 ? -ds.dsBmih.biHeight : ds.dsBmih.biHeight;
    pic.wBitCount = ds.dsBmih.biBitCount;
    if (ds.dsBmih.biCompression == BI_BITFIELDS)
        std::memcpy(pic.masks, ds.dsBitfields, sizeof(pic.masks));
    if (pic.wBitCount <= 8) {
        // The colour table can be read only through a context that has the section selected. The
        // old bitmap goes back before the context is deleted.
        const HDC hdc = CreateCompatibleDC(nullptr);
        const HGDIOBJ hOld = SelectObject(hdc, hSection);
        std::vector<RGBQUAD> table(std::size_t{1} << pic.wBitCount);
        const UINT n = GetDIBColorTable(hdc, 0, static_cast<UINT>(table.size()), table.data());
        SelectObject(hdc, hOld);
        DeleteDC(hdc);
        table.resize(n);
        pic.colors = table;
    }
    // Rows are padded to 4 bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 * 4 = 12 bytes.
    const std::size_t nRowBytes =
        (static_cast<std::size_t>(pic.nWidth) * pic.wBitCount + 31) / 32 * 4;
    const auto* pBits = static_cast<const BYTE*>(ds.dsBm.bmBits);
    for (LONG y = 0; y < pic.nHeight; ++y) {
        // Bottom-up sections store the last row first: with height 3, row 0 is stored row 2.
        const LONG nStored = ds.dsBmih.biHeight < 0 ? y : pic.nHeight - 1 - y;
        const BYTE* pRow = pBits + static_cast<std::size_t>(nStored) * nRowBytes;
        std::vector<DWORD> row;
        for (LONG x = 0; x < pic.nWidth; ++x) {
            if (pic.wBitCount < 8) {
                const std::size_t nBit = static_cast<std::size_t>(x) * pic.wBitCount;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 1 gives nBit 4 and
                // shift 8 - 4 - 4 = 0, the low half of byte 0.
                const int nShift = 8 - pic.wBitCount - static_cast<int>(nBit % 8);
                row.push_back((pRow[nBit / 8] >> nShift) & ((1u << pic.wBitCount) - 1));
            } else {
                const BYTE* p = pRow + static_cast<std::size_t>(x) * (pic.wBitCount / 8);
                DWORD v = 0;
                // Bytes are joined lowest first, so the 24-bit bytes 00 00 FF become 0xFF0000,
                // which is red under the default masks.
                for (int i = 0; i < pic.wBitCount / 8; ++i)
                    v |= static_cast<DWORD>(p[i]) << (8 * i);
                row.push_back(v);
            }
        }
        pic.values.push_back(std::move(row));
    }
    return pic;
}

std::optional<Picture> LoadWithPlatform(const std::string& path)
{
    // LR_CREATEDIBSECTION is required, as ReadSection accepts only DIB sections.
    const auto hBitmap = static_cast<HBITMAP>(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                                        LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (hBitmap == nullptr)
        return std::nullopt;
    auto pic = ReadSection(hBitmap);
    DeleteObject(hBitmap);
    return pic;
}

std::optional<Picture> LoadAsTheFillerDoes(const std::string& path, WORD wFileBits)
{
    if (wFileBits != 2)
        return LoadWithPlatform(path);
    CDibData dib;
    const HBITMAP hSection = dib.LoadBitmapFile(path.c_str());
    if (hSection == nullptr)
        return std::nullopt;
    auto pic = ReadSection(hSection);
    DeleteObject(hSection);
    return pic;
}

std::string CompareColors(const Picture& expected, const Picture& actual)
{
    // Equal sizes are a precondition of the loops below, which index both pictures with the same
    // coordinates.
    if (expected.nWidth != actual.nWidth || expected.nHeight != actual.nHeight) {
        std::ostringstream s;
        s << "size " << actual.nWidth << " x " << actual.nHeight << ", expected " << expected.nWidth
          << " x " << expected.nHeight;
        return s.str();
    }
    for (LONG y = 0; y < expected.nHeight; ++y)
        for (LONG x = 0; x < expected.nWidth; ++x) {
            const COLORREF a = expected.ColorAt(x, y), b = actual.ColorAt(x, y);
            if (a != b) {
                char text[160];
                // The colours print as 0x00BBGGRR, so pure red reads 0x0000FF. The actual colour
                // comes first, the expected one second.
                std::snprintf(text, sizeof(text),
                              "first difference at (%d, %d): 0x%06X, expected 0x%06X", x, y, b, a);
                return text;
            }
        }
    return "";
}

std::map<std::string, SampleSeed> ReadSampleSeeds()
{
    std::map<std::string, SampleSeed> seeds;
    std::ifstream file(std::string(BRIMLO_SAMPLES_DIR) + "/seeds.txt");
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        std::string name;
        char comma = 0;
        SampleSeed seed{};
        // "a.bmp 12,30" splits into the name, 12, the comma and 30. The name ends at white space,
        // so it cannot contain any. A repeated name keeps its last seed.
        s >> name >> seed.x >> comma >> seed.y;
        if (s && comma == ',')
            seeds[name] = seed;
        else
            ADD_FAILURE() << "malformed line in seeds.txt: " << line;
    }
    return seeds;
}

} // namespace tooltest
