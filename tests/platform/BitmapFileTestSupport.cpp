/*
 * Turns a field-by-field description into the bytes of a bitmap file, and reads decoded pictures
 * back pixel by pixel for comparison. Building fills one buffer with everything behind the file
 * header, then writes the file header, whose size and offset fields depend on that buffer's
 * length. Reading rests on PixelValue, which maps a picture coordinate to raw bits; IndexRows
 * prints those as digits, PixelChannels splits them by colour table or masks, and PixelColor
 * scales the channels to 8 bits. Coordinates are not checked, so callers must stay inside the
 * picture.
 */
#include "BitmapFileTestSupport.h"

#include <fstream>
#include <iterator>

namespace {

// Writes the low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void PutWord(Bytes& b, WORD v)
{
    b.push_back(static_cast<BYTE>(v));
    b.push_back(static_cast<BYTE>(v >> 8));
}

void PutDword(Bytes& b, DWORD v)
{
    PutWord(b, static_cast<WORD>(v));
    PutWord(b, static_cast<WORD>(v >> 16));
}

// Expects 0-9 or lower-case a-f; other characters are not detected and give a meaningless number.
int HexValue(char c) { return (c >= '0' && c <= '9') ? c - '0' : c - 'a' + 10; }

// Counts the zero bits below the mask, so 0x03E0 gives 5. The test for zero keeps an empty mask
// from looping for ever.
int ChannelShift(DWORD mask)
{
    int n = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++n;
    }
    return n;
}

// Counts set bits, which equals the channel's width only when the mask has no holes: 0x7C00 gives
// 5.
int ChannelBits(DWORD mask)
{
    int n = 0;
    for (; mask != 0; mask >>= 1)
        n += static_cast<int>(mask & 1);
    return n;
}

} // namespace

Bytes CTestBmp::Build() const
{
    Bytes h;
    const bool bOs2 = biSize == 16 || biSize == 64;
    PutDword(h, biSize);
    // This oldest header has 16-bit dimensions, so larger values are cut to their low word.
    if (biSize == 12) {
        PutWord(h, static_cast<WORD>(width));
        PutWord(h, static_cast<WORD>(height));
        PutWord(h, planes);
        PutWord(h, bits);
    } else {
        PutDword(h, static_cast<DWORD>(width));
        PutDword(h, static_cast<DWORD>(height));
        PutWord(h, planes);
        PutWord(h, bits);
        if (biSize >= 40) {
            PutDword(h, compression);
            PutDword(h, 0); // biSizeImage
            PutDword(h, 2835);
            PutDword(h, 2835);
            PutDword(h, clrUsed);
            PutDword(h, 0);
        }
        // The masks start at byte 40 and stop where the header ends: 52 bytes hold three, 56 hold
        // four. The 64-byte OS/2 header has other fields there.
        if (biSize >= 52 && !bOs2)
            for (std::size_t i = 0; i < masks.size() && h.size() + 4 <= biSize; ++i)
                PutDword(h, masks[i]);
        // Fills the fields not written above with zeros up to the declared size.
        h.resize(biSize, 0);
    }
    // Behind a 40-byte header the masks are separate data, placed before the colour table and not
    // counted in biSize.
    if (biSize == 40)
        for (DWORD m : masks)
            PutDword(h, m);
    for (const RGBQUAD& c : colors) {
        h.push_back(c.rgbBlue);
        h.push_back(c.rgbGreen);
        h.push_back(c.rgbRed);
        if (biSize != 12)
            h.push_back(c.rgbReserved);
    }
    h.insert(h.end(), gap, 0xEE);
    // For a 40-byte header with three colours and no gap this is 14 + 40 + 12 = 66.
    const DWORD pixelStart = static_cast<DWORD>(14 + h.size());
    Bytes file;
    PutWord(file, BITMAP_FILE_TYPE);
    PutDword(file, static_cast<DWORD>(14 + h.size() + pixels.size()));
    PutDword(file, 0);
    // An override changes only the stored offset; the pixels stay at pixelStart, which lets a test
    // write a wrong offset.
    PutDword(file, offBits.value_or(pixelStart));
    file.insert(file.end(), h.begin(), h.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

Bytes PackIndexRows(const std::vector<std::string>& rows, WORD bits, bool bTopDown)
{
    // The first row sets the width for all, so no later row may be longer.
    const std::size_t width = rows.empty() ? 0 : rows[0].size();
    // Rounds up to whole 32-bit units: five pixels of 4 bits are 20 bits, hence 4 bytes.
    const std::size_t stride = (width * bits + 31) / 32 * 4;
    Bytes out(stride * rows.size(), 0);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        BYTE* pRow = out.data() + (bTopDown ? r : rows.size() - 1 - r) * stride;
        for (std::size_t x = 0; x < rows[r].size(); ++x) {
            const std::size_t bit = x * bits;
            // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
            // 0. A digit too large for the depth would spill into its neighbour.
            const int shift = static_cast<int>(8 - bits - bit % 8);
            pRow[bit / 8] |= static_cast<BYTE>(HexValue(rows[r][x]) << shift);
        }
    }
    return out;
}

int PictureWidth(const CDecodedBitmap& pic) { return pic.layout.info.bmiHeader.biWidth; }

int PictureHeight(const CDecodedBitmap& pic)
{
    const LONG h = pic.layout.info.bmiHeader.biHeight;
    return h < 0 ? -h : h;
}

DWORD PixelValue(const CDecodedBitmap& pic, int x, int y)
{
    const BITMAPINFOHEADER& bmih = pic.layout.info.bmiHeader;
    const int bits = bmih.biBitCount;
    const std::size_t stride = (static_cast<std::size_t>(bmih.biWidth) * bits + 31) / 32 * 4;
    // In a bottom-up picture of height 2, y = 0 is memory row 1.
    const int memoryRow = bmih.biHeight < 0 ? y : PictureHeight(pic) - 1 - y;
    const BYTE* p = pic.bits.data() + static_cast<std::size_t>(memoryRow) * stride;
    if (bits < 8) {
        const std::size_t bit = static_cast<std::size_t>(x) * bits;
        return (p[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
    }
    DWORD v = 0;
    // Starts at the last byte, so the blue, green, red bytes of a 24-bit pixel become 0xRRGGBB,
    // matching the default masks below.
    for (int i = bits / 8 - 1; i >= 0; --i)
        v = (v << 8) | p[static_cast<std::size_t>(x) * (bits / 8) + i];
    return v;
}

void PixelChannels(const CDecodedBitmap& pic, int x, int y, CChannel (&rgb)[3])
{
    const BITMAPINFOHEADER& bmih = pic.layout.info.bmiHeader;
    const DWORD v = PixelValue(pic, x, y);
    if (bmih.biBitCount <= 8) {
        const RGBQUAD c =
            v < pic.layout.nColors ? pic.layout.info.bmiColors[v] : RGBQUAD{0, 0, 0, 0};
        rgb[0] = {c.rgbRed, 8};
        rgb[1] = {c.rgbGreen, 8};
        rgb[2] = {c.rgbBlue, 8};
        return;
    }
    DWORD masks[3] = {0xFF0000, 0xFF00, 0xFF};
    if (bmih.biCompression == BI_BITFIELDS) {
        for (int c = 0; c < 3; ++c)
            masks[c] = pic.layout.dwMasks[c];
    } else if (bmih.biBitCount == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }
    for (int c = 0; c < 3; ++c)
        rgb[c] = {(v & masks[c]) >> ChannelShift(masks[c]), ChannelBits(masks[c])};
}

COLORREF PixelColor(const CDecodedBitmap& pic, int x, int y)
{
    CChannel rgb[3];
    PixelChannels(pic, x, y, rgb);
    BYTE c8[3];
    for (int c = 0; c < 3; ++c) {
        const int n = rgb[c].nBits;
        const DWORD v = rgb[c].value;
        const DWORD nMax = (1u << n) - 1;
        // Adding half the divisor rounds to nearest: the 5-bit value 16 gives (4080 + 15) / 31 =
        // 132.
        c8[c] = static_cast<BYTE>(n >= 8 ? v >> (n - 8) : (v * 255 + nMax / 2) / nMax);
    }
    return RGB(c8[0], c8[1], c8[2]);
}

std::vector<std::string> IndexRows(const CDecodedBitmap& pic)
{
    std::vector<std::string> rows;
    for (int y = 0; y < PictureHeight(pic); ++y) {
        std::string row;
        for (int x = 0; x < PictureWidth(pic); ++x) {
            const DWORD v = PixelValue(pic, x, y);
            // One character per pixel even for large values, so columns stay aligned with x.
            row += v < 16 ? "0123456789abcdef"[v] : '*';
        }
        rows.push_back(row);
    }
    return rows;
}

Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // Stream buffer iterators copy raw bytes, without skipping whitespace values as formatted
    // reading would.
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}
