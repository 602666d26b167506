// The bitmap-file decoder over the real corpus in tests/data/bmp-corpus: every file loads or is
// refused, loaded pictures are well formed, one picture stored in many formats decodes to the
// same colours, run-length files match their uncompressed twins, and a few pixels are checked
// against values read from the files by hand.
#include "BitmapFileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

namespace {

// The build passes the directory in as BRIMLO_CORPUS_DIR. The file names in the tables below are
// relative to it and use forward slashes.
const std::string kCorpus = BRIMLO_CORPUS_DIR;

// Returns paths relative to the corpus root in generic form, with forward slashes on every
// platform, because the tests match them against prefixes such as "pillow/hopper". The extension
// test is case-sensitive, so a file named "X.BMP" would be left out without notice.
std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kCorpus)) {
        if (entry.is_regular_file() && entry.path().extension() == ".bmp")
            files.push_back(std::filesystem::relative(entry.path(), kCorpus).generic_string());
    }
    // The directory iterator gives no fixed order. Sorting makes the files run in the same order
    // on each machine, so two logs can be compared.
    std::sort(files.begin(), files.end());
    return files;
}

// Decodes a heap copy of exactly the file's bytes, so that the sanitizer sees a read past them.
bool DecodeCorpusFile(const std::string& relative, CDecodedBitmap& pic)
{
    const Bytes file = ReadFileBytes(kCorpus + "/" + relative);
    const std::unique_ptr<BYTE[]> copy(new BYTE[file.size() + 1]);
    // An empty file still goes to the decoder, with size 0. The copy is skipped for it because
    // data() of an empty vector may be null, and memcpy must not get a null pointer even for zero
    // bytes.
    if (!file.empty())
        std::memcpy(copy.get(), file.data(), file.size());
    return DecodeBitmapFile(copy.get(), file.size(), pic);
}

// Uses EXPECT and not ASSERT because ASSERT needs a function that returns void. After a refusal
// the caller therefore goes on with whatever the decoder left in the picture, and its own checks
// are likely to fail as well.
CDecodedBitmap MustDecode(const std::string& relative)
{
    CDecodedBitmap pic;
    EXPECT_TRUE(DecodeCorpusFile(relative, pic)) << relative;
    return pic;
}

// With a start position of 0, rfind can match at the beginning of the string and nowhere else, so
// this is a prefix test that does not search the rest of the path.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The checks that every picture the decoder gives must pass, whatever the file was.
void ExpectWellFormed(const CDecodedBitmap& pic)
{
    const CBitmapFileLayout& l = pic.layout;
    // The checks below use EXPECT throughout, so one run shows every rule that a picture breaks.
    // The caller sets the trace that names the file.
    const BITMAPINFOHEADER& bmih = l.info.bmiHeader;
    EXPECT_EQ(bmih.biSize, 40u);
    EXPECT_EQ(bmih.biPlanes, 1);
    const WORD bits = bmih.biBitCount;
    EXPECT_TRUE(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
    EXPECT_GT(bmih.biWidth, 0);
    // A negative height is legal and marks a top-down picture, so zero is the one value ruled out
    // here. The width has no such second meaning and must be positive.
    EXPECT_NE(bmih.biHeight, 0);
    // Rows are rounded up to whole 32-bit words. For 127 pixels at 24 bits that is (3048 + 31) /
    // 32 * 4 = 96 * 4 = 384 bytes, of which the last 3 are padding. The cast comes before the
    // multiplication so that a large width is not multiplied as a 32-bit number.
    EXPECT_EQ(l.cbStride, (static_cast<std::size_t>(bmih.biWidth) * bits + 31) / 32 * 4);
    // The row count comes from PictureHeight because biHeight is negative for a top-down picture
    // and would turn into a huge size in the cast.
    EXPECT_EQ(l.cbImage, l.cbStride * static_cast<std::size_t>(PictureHeight(pic)));
    EXPECT_EQ(bmih.biSizeImage, l.cbImage);
    EXPECT_EQ(pic.bits.size(), l.cbImage);
    if (bits <= 8) {
        // Run-length input must have been unpacked by now: whatever compression the file had, a
        // picture with a colour table comes out as plain rows.
        EXPECT_EQ(bmih.biCompression, BI_RGB);
        EXPECT_GE(l.nColors, 1u);
        EXPECT_LE(l.nColors, 1u << bits);
        // A biClrUsed of 0 stands for a full table. At 4 bits a table of 5 colours is recorded as
        // 5, but one of 16 colours is recorded as 0.
        EXPECT_EQ(bmih.biClrUsed, l.nColors < (1u << bits) ? l.nColors : 0u);
    } else {
        EXPECT_EQ(l.nColors, 0u);
        EXPECT_EQ(bmih.biClrUsed, 0u);
        EXPECT_TRUE(bmih.biCompression == BI_RGB ||
                    (bmih.biCompression == BI_BITFIELDS && bits != 24));
        if (bmih.biCompression == BI_BITFIELDS) {
            const DWORD all = l.dwMasks[0] | l.dwMasks[1] | l.dwMasks[2];
            EXPECT_NE(l.dwMasks[0], 0u);
            EXPECT_NE(l.dwMasks[1], 0u);
            EXPECT_NE(l.dwMasks[2], 0u);
            // Masks with no bit in common add up to exactly their OR, while a shared bit is
            // counted twice in the sum. For FC00, 07E0 and 001F the sum is 103FF but the OR is
            // FFFF, because red and green share bit 10.
            EXPECT_EQ(l.dwMasks[0] + l.dwMasks[1] + l.dwMasks[2], all) << "masks overlap";
            // A pixel has 16 bits here, so a mask bit above bit 15 would select something that no
            // pixel holds.
            if (bits == 16) {
                EXPECT_EQ(all & 0xFFFF0000u, 0u);
            }
        }
    }
}

// Gives a colour as red/green/blue in decimal. The casts to int matter: a BYTE is a character type
// and would be printed as a character.
std::string ColorText(COLORREF cr)
{
    return testing::PrintToString(static_cast<int>(GetRValue(cr))) + "/" +
           testing::PrintToString(static_cast<int>(GetGValue(cr))) + "/" +
           testing::PrintToString(static_cast<int>(GetBValue(cr)));
}

enum class Compare {
    Colors,    // the same colours, every channel widened to 8 bits
    Quantized, // every n-bit channel is the reference's 8-bit channel rounded to n bits
};

// Compares the picture with the reference pixel by pixel; reports the first difference.
void ExpectSamePicture(const CDecodedBitmap& ref, const CDecodedBitmap& pic, Compare how)
{
    ASSERT_EQ(PictureWidth(pic), PictureWidth(ref));
    ASSERT_EQ(PictureHeight(pic), PictureHeight(ref));
    for (int y = 0; y < PictureHeight(ref); ++y) {
        for (int x = 0; x < PictureWidth(ref); ++x) {
            const COLORREF crRef = PixelColor(ref, x, y);
            if (how == Compare::Colors) {
                const COLORREF cr = PixelColor(pic, x, y);
                if (cr != crRef) {
                    ADD_FAILURE() << "first difference at (" << x << ", " << y
                                  << "): " << ColorText(cr) << ", reference " << ColorText(crRef);
                    // One failure per picture is enough. Without the return, a wrong palette would
                    // report nearly every pixel.
                    return;
                }
                continue;
            }
            // The width is taken for each channel separately, since a 565 pixel has 31 steps of
            // red and blue but 63 of green.
            CChannel rgb[3];
            PixelChannels(pic, x, y, rgb);
            const BYTE ref8[3] = {GetRValue(crRef), GetGValue(crRef), GetBValue(crRef)};
            for (int c = 0; c < 3; ++c) {
                const DWORD nMax = (1u << rgb[c].nBits) - 1;
                // Scales 0..255 to 0..nMax and rounds to the nearest step; the 127 is half of 255.
                // For 189 at 5 bits, (189 * 31 + 127) / 255 = 5986 / 255 = 23, where plain
                // division would give 22. For 159 it is 5056 / 255 = 19. A decoder or converter
                // that truncates would fail on the first of these.
                const DWORD expected = (ref8[c] * nMax + 127) / 255;
                if (rgb[c].value != expected) {
                    ADD_FAILURE() << "first difference at (" << x << ", " << y << ") channel " << c
                                  << ": " << rgb[c].value << " of " << rgb[c].nBits
                                  << " bits, reference " << static_cast<int>(ref8[c]);
                    return;
                }
            }
        }
    }
}

} // namespace

TEST(BitmapFileCorpus, EveryFileLoadsOrIsRefusedAndLoadedPicturesAreWellFormed)
{
    const std::vector<std::string> files = CorpusFiles();
    // Without a lower bound an empty or half-copied corpus would pass, because the loop would have
    // little or nothing to check.
    ASSERT_GT(files.size(), 250u) << "the corpus is missing";
    int nLoaded = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        CDecodedBitmap pic;
        const bool bLoaded = DecodeCorpusFile(file, pic);
        nLoaded += bLoaded ? 1 : 0;
        // Files under these prefixes have to load. The others may load or be refused, and the test
        // then asks that decoding ends normally and that a loaded picture is well formed.
        // "pillow/hopper" is the start of a file name, not a directory, so it covers
        // hopper_rle8.bmp and its row-overflow variant.
        const bool bMustLoad =
            StartsWith(file, "bmpsuite-2.8/g/") || StartsWith(file, "bmptestsuite-0.9/valid/") ||
            StartsWith(file, "image-rs/images/") || StartsWith(file, "pillow/hopper") ||
            StartsWith(file, "pillow/rgb32bf");
        if (bMustLoad) {
            EXPECT_TRUE(bLoaded) << "a valid file is refused";
        }
        if (bLoaded)
            ExpectWellFormed(pic);
    }
    // The counts are printed but not asserted. A change in the decoder that moves optional files
    // between loading and refusal shows up in this line without failing the test.
    std::cout << "corpus: " << files.size() << " files, " << nLoaded << " load, "
              << files.size() - static_cast<std::size_t>(nLoaded) << " refused\n";
}

TEST(BitmapFileCorpus, FilesThatCannotBeReadAreRefused)
{
    struct Case {
        const char* file;
        // The reason appears in the trace alone. This test checks that the file is refused, not
        // which fault was found; the hand-made files of the decoder test check the faults.
        const char* why;
    };
    // The size cases aim at arithmetic as much as at limits. 65536 x 65536 is 2^32 pixels, which
    // wraps to 0 in 32 bits, so a size worked out that way would look harmless. At 128 bytes of
    // picture per stream byte, the 135 run-length bytes could account for 17280 bytes, far fewer
    // than 48 M pixels take at any depth.
    const Case cases[] = {
        {"bmpsuite-2.8/q/pal2.bmp", "2 bits per pixel"},
        {"bmpsuite-2.8/q/pal2color.bmp", "2 bits per pixel"},
        {"bmpsuite-2.8/b/badbitcount.bmp", "30000 bits per pixel"},
        {"bmpsuite-2.8/q/rgba64.bmp", "64 bits per pixel"},
        {"bmpsuite-2.8/b/badheadersize.bmp", "header size 66"},
        {"bmpsuite-2.8/x/ba-bm.bmp", "an OS/2 bitmap array, not \"BM\""},
        {"bmpsuite-2.8/b/badwidth.bmp", "negative width"},
        {"bmptestsuite-0.9/corrupt/width-zero.bmp", "width 0"},
        {"bmptestsuite-0.9/corrupt/height-zero.bmp", "height 0"},
        {"bmpsuite-2.8/b/rletopdown.bmp", "top-down run-length"},
        {"bmptestsuite-0.9/questionable/rle8-height-negative.bmp", "top-down run-length"},
        {"bmpsuite-2.8/b/rgb16-880.bmp", "an empty blue mask"},
        {"bmpsuite-2.8/q/pal1huffmsb.bmp", "OS/2 Huffman 1D"},
        {"bmpsuite-2.8/q/rgb24rle24.bmp", "OS/2 RLE24"},
        {"bmpsuite-2.8/q/rgb24jpeg.bmp", "BI_JPEG"},
        {"bmpsuite-2.8/q/rgb24png.bmp", "BI_PNG"},
        {"bmpsuite-2.8/b/shortfile.bmp", "rows cut off"},
        {"bmptestsuite-0.9/corrupt/24bpp-pixeldata-cropped.bmp", "rows cut off"},
        {"bmptestsuite-0.9/corrupt/8bpp-no-palette.bmp", "bfOffBits leaves no colour table"},
        {"pillow/mmap_error.bmp", "bfOffBits leaves no colour table"},
        {"bmpsuite-2.8/b/reallybig.bmp", "3000000 x 2000000 in 24 KB"},
        {"image-rs/bad/Bad_width.bmp", "width 2^31 - 1"},
        {"image-rs/bad/Bad_height.bmp", "height 2^31 - 1"},
        {"bmptestsuite-0.9/corrupt/width-times-height-overflow.bmp", "65536 x 65536"},
        {"image-rs/bad/Bad_unusual_extend_buffer_usage.bmp", "48 M pixels from 135 RLE bytes"},
        {"pillow/l2rgb_read.bmp", "width 3158064 in 57 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << ": " << c.why);
        // A missing or empty file would be refused too, and the case would pass without touching
        // the condition it is meant for.
        ASSERT_FALSE(ReadFileBytes(kCorpus + "/" + c.file).empty()) << "not in the corpus";
        CDecodedBitmap pic;
        EXPECT_FALSE(DecodeCorpusFile(c.file, pic));
    }
}

TEST(BitmapFileCorpus, OnePictureInManyFormatsDecodesToTheSameColours)
{
    struct Group {
        const char* reference;
        // Applies to the whole group, which is why rgb24.bmp is the reference of two groups: one
        // for files that keep 8 bits per channel, one for files with fewer bits.
        Compare how;
        std::vector<const char*> files;
    };
    // A 16-bit file can stand in a Colors group only if the reference's channel values survive
    // being narrowed and widened again, as 0 and 255 do. That is what is asked of the 555 and 565
    // files compared with 24bpp-320x240.bmp. The bmpsuite picture has values such as 159 and 189,
    // so its 16-bit versions go into the Quantized group.
    const Group groups[] = {
        {"bmpsuite-2.8/g/rgb24.bmp",
         Compare::Colors,
         {"bmpsuite-2.8/g/rgb24pal.bmp", "bmpsuite-2.8/g/rgb32.bmp", "bmpsuite-2.8/g/rgb32bf.bmp",
          "bmpsuite-2.8/g/rgb32bfdef.bmp", "bmpsuite-2.8/q/rgb24largepal.bmp",
          "bmpsuite-2.8/q/rgb24lprof.bmp", "bmpsuite-2.8/q/rgb32-xbgr.bmp",
          "bmpsuite-2.8/q/rgb32fakealpha.bmp", "bmpsuite-2.8/q/rgb32h52.bmp",
          "pillow/rgb32bf-abgr.bmp"}},
        {"bmpsuite-2.8/g/rgb24.bmp",
         Compare::Quantized,
         {"bmpsuite-2.8/g/rgb16.bmp", "bmpsuite-2.8/g/rgb16bfdef.bmp",
          "bmpsuite-2.8/g/rgb16-565.bmp", "bmpsuite-2.8/g/rgb16-565pal.bmp",
          "bmpsuite-2.8/q/rgb16faketrns.bmp", "bmpsuite-2.8/q/rgba16-5551.bmp"}},
        {"bmpsuite-2.8/g/pal8.bmp",
         Compare::Colors,
         {"bmpsuite-2.8/g/pal8-0.bmp", "bmpsuite-2.8/g/pal8os2.bmp", "bmpsuite-2.8/g/pal8rle.bmp",
          "bmpsuite-2.8/g/pal8topdown.bmp", "bmpsuite-2.8/g/pal8v4.bmp",
          "bmpsuite-2.8/g/pal8v5.bmp", "bmpsuite-2.8/q/pal8offs.bmp",
          "bmpsuite-2.8/q/pal8os2-hs.bmp", "bmpsuite-2.8/q/pal8os2-sz.bmp",
          "bmpsuite-2.8/q/pal8os2sp.bmp", "bmpsuite-2.8/q/pal8os2v2-16.bmp",
          "bmpsuite-2.8/q/pal8os2v2-40sz.bmp", "bmpsuite-2.8/q/pal8os2v2-sz.bmp",
          "bmpsuite-2.8/q/pal8os2v2.bmp", "bmpsuite-2.8/q/pal8oversizepal.bmp"}},
        {"bmpsuite-2.8/g/pal4.bmp", Compare::Colors, {"bmpsuite-2.8/g/pal4rle.bmp"}},
        {"bmpsuite-2.8/g/pal1.bmp", Compare::Colors, {"bmpsuite-2.8/g/pal1wb.bmp"}},
        {"bmptestsuite-0.9/valid/24bpp-320x240.bmp",
         Compare::Colors,
         {"bmptestsuite-0.9/valid/24bpp-topdown-320x240.bmp",
          "bmptestsuite-0.9/valid/24bpp-imagesize-zero.bmp",
          "bmptestsuite-0.9/valid/32bpp-320x240.bmp",
          "bmptestsuite-0.9/valid/32bpp-topdown-320x240.bmp",
          "bmptestsuite-0.9/valid/32bpp-101110-320x240.bmp",
          "bmptestsuite-0.9/valid/32bpp-888-optimalpalette-320x240.bmp",
          "bmptestsuite-0.9/valid/32bpp-optimalpalette-320x240.bmp",
          "bmptestsuite-0.9/valid/555-320x240.bmp", "bmptestsuite-0.9/valid/565-320x240.bmp",
          "bmptestsuite-0.9/valid/565-320x240-topdown.bmp",
          "bmptestsuite-0.9/valid/8bpp-320x240.bmp",
          "bmptestsuite-0.9/valid/8bpp-topdown-320x240.bmp",
          "bmptestsuite-0.9/valid/4bpp-320x240.bmp",
          "bmptestsuite-0.9/valid/4bpp-topdown-320x240.bmp",
          "bmptestsuite-0.9/valid/rle8-absolute-320x240.bmp",
          "bmptestsuite-0.9/valid/rle8-encoded-320x240.bmp",
          "bmptestsuite-0.9/valid/rle4-absolute-320x240.bmp",
          "bmptestsuite-0.9/valid/rle4-encoded-320x240.bmp",
          "bmptestsuite-0.9/valid/spaces in  filename.bmp"}},
        {"image-rs/images/Info_R8_G8_B8.bmp",
         Compare::Colors,
         {"image-rs/images/Info_R8_G8_B8_Top_Down.bmp", "image-rs/images/Info_4_Bit.bmp",
          "image-rs/images/Info_4_Bit_Top_Down.bmp", "image-rs/images/Info_8_Bit.bmp",
          "image-rs/images/Info_8_Bit_Top_Down.bmp", "image-rs/images/Info_A8_R8_G8_B8.bmp",
          "image-rs/images/Info_A8_R8_G8_B8_Top_Down.bmp", "image-rs/images/Info_X1_R5_G5_B5.bmp",
          "image-rs/images/Info_X1_R5_G5_B5_Top_Down.bmp", "image-rs/images/V3_A1_R5_G5_B5.bmp",
          "image-rs/images/V3_A1_R5_G5_B5_Top_Down.bmp", "image-rs/images/V3_A4_R4_G4_B4.bmp",
          "image-rs/images/V3_A4_R4_G4_B4_Top_Down.bmp", "image-rs/images/V3_R5_G6_B5.bmp",
          "image-rs/images/V3_R5_G6_B5_Top_Down.bmp", "image-rs/images/V3_X4_R4_G4_B4.bmp",
          "image-rs/images/V3_X4_R4_G4_B4_Top_Down.bmp", "image-rs/images/V3_X8_R8_G8_B8.bmp",
          "image-rs/images/V3_X8_R8_G8_B8_Top_Down.bmp"}},
        {"image-rs/images/V4_24_Bit.bmp", Compare::Colors, {"image-rs/images/V5_24_Bit.bmp"}},
        {"pillow/hopper_rle8.bmp", Compare::Colors, {"pillow/hopper_rle8_row_overflow.bmp"}},
    };
    for (const Group& g : groups) {
        // The reference is decoded once and kept for the group. Its own colours are not proved
        // here: if the reference and all its variants were wrong in the same way, this test would
        // pass, and the pixels read by hand are there to catch that.
        const CDecodedBitmap ref = MustDecode(g.reference);
        for (const char* file : g.files) {
            SCOPED_TRACE(testing::Message() << file << " against " << g.reference);
            ExpectSamePicture(ref, MustDecode(file), g.how);
        }
    }
}

TEST(BitmapFileCorpus, PixelsThatARunLengthStreamSkipsAreIndexZero)
{
    // The delta and early end-of-bitmap files paint the picture of their twin except where they
    // skip; a skipped pixel is index 0 whatever its twin holds there.
    struct Case {
        const char* file;
        const char* twin;
    };
    const Case cases[] = {
        {"bmpsuite-2.8/q/pal8rletrns.bmp", "bmpsuite-2.8/g/pal8.bmp"},
        {"bmpsuite-2.8/q/pal4rletrns.bmp", "bmpsuite-2.8/g/pal4.bmp"},
        {"bmpsuite-2.8/q/pal8rlecut.bmp", "bmpsuite-2.8/g/pal8.bmp"},
        {"bmpsuite-2.8/q/pal4rlecut.bmp", "bmpsuite-2.8/g/pal4.bmp"},
        {"bmptestsuite-0.9/valid/rle8-delta-320x240.bmp",
         "bmptestsuite-0.9/valid/8bpp-320x240.bmp"},
        {"bmptestsuite-0.9/valid/rle4-delta-320x240.bmp",
         "bmptestsuite-0.9/valid/4bpp-320x240.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const CDecodedBitmap pic = MustDecode(c.file);
        const CDecodedBitmap twin = MustDecode(c.twin);
        ASSERT_EQ(PictureWidth(pic), PictureWidth(twin));
        ASSERT_EQ(PictureHeight(pic), PictureHeight(twin));
        int nSkipped = 0;
        for (int y = 0; y < PictureHeight(pic); ++y) {
            for (int x = 0; x < PictureWidth(pic); ++x) {
                // A skip is recognised by its colour, since the decoded picture does not record
                // which pixels were painted. A skipped pixel whose twin has the colour of index 0
                // looks the same as a painted one and is not counted.
                if (PixelColor(pic, x, y) == PixelColor(twin, x, y))
                    continue;
                ++nSkipped;
                ASSERT_EQ(PixelValue(pic, x, y), 0u) << "at (" << x << ", " << y << ")";
            }
        }
        // If the decoder painted the skipped places like the twin, the loop above would find no
        // difference and check nothing. This line makes that a failure.
        EXPECT_GT(nSkipped, 0) << "the file skips some pixels";
    }
    // The two transparency files of the suite skip the same pixels at both depths.
    const CDecodedBitmap trns8 = MustDecode("bmpsuite-2.8/q/pal8rletrns.bmp");
    const CDecodedBitmap trns4 = MustDecode("bmpsuite-2.8/q/pal4rletrns.bmp");
    const CDecodedBitmap pal8 = MustDecode("bmpsuite-2.8/g/pal8.bmp");
    const CDecodedBitmap pal4 = MustDecode("bmpsuite-2.8/g/pal4.bmp");
    for (int y = 0; y < PictureHeight(pal8); ++y) {
        for (int x = 0; x < PictureWidth(pal8); ++x) {
            // Each file is compared with the twin of its own depth, because the 4-bit and 8-bit
            // pictures have different colour tables. What must agree between the depths is where
            // the differences lie, not the colours.
            const bool bSkipped8 = PixelColor(trns8, x, y) != PixelColor(pal8, x, y);
            const bool bSkipped4 = PixelColor(trns4, x, y) != PixelColor(pal4, x, y);
            ASSERT_EQ(bSkipped8, bSkipped4) << "at (" << x << ", " << y << ")";
        }
    }
}

TEST(BitmapFileCorpus, PixelsReadFromTheFilesByHand)
{
    struct Case {
        const char* file;
        int x, y;
        COLORREF color;
    };
    const COLORREF kBlue = RGB(0, 0, 255);
    // Worked example for (126, 0): the top line is stored last, as row 63, so the pixel is at 54 +
    // 63 * 384 + 3 * 126 = 24624. The bytes there are in blue, green, red order, BD 9F 9F, which
    // gives RGB(159, 159, 189). Corners are used because a flipped or shifted picture shows there
    // at once.
    const Case cases[] = {
        // rgb24.bmp: bytes at offset 54 + row * 384 + 3 * x, row 63 - y.
        {"bmpsuite-2.8/g/rgb24.bmp", 0, 0, RGB(255, 0, 0)},
        {"bmpsuite-2.8/g/rgb24.bmp", 126, 0, RGB(159, 159, 189)},
        {"bmpsuite-2.8/g/rgb24.bmp", 0, 63, RGB(0, 0, 0)},
        {"bmpsuite-2.8/g/rgb24.bmp", 64, 32, RGB(255, 255, 255)},
        // pal1bg.bmp: the indices of pal1.bmp with the colours 40 40 FF and 40 FF 40.
        {"bmpsuite-2.8/g/pal1bg.bmp", 0, 63, RGB(0x40, 0x40, 0xFF)},
        {"bmpsuite-2.8/g/pal1bg.bmp", 126, 0, RGB(0x40, 0xFF, 0x40)},
        // The suite's one-pixel files: a black pixel at 1 bit, a blue one at every other depth.
        {"bmptestsuite-0.9/valid/1bpp-1x1.bmp", 0, 0, RGB(0, 0, 0)},
        {"bmptestsuite-0.9/valid/4bpp-1x1.bmp", 0, 0, kBlue},
        {"bmptestsuite-0.9/valid/8bpp-1x1.bmp", 0, 0, kBlue},
        {"bmptestsuite-0.9/valid/555-1x1.bmp", 0, 0, kBlue},
        {"bmptestsuite-0.9/valid/565-1x1.bmp", 0, 0, kBlue},
        {"bmptestsuite-0.9/valid/24bpp-1x1.bmp", 0, 0, kBlue},
        {"bmptestsuite-0.9/valid/32bpp-1x1.bmp", 0, 0, kBlue},
        // A blue line 64000 pixels long; a red, green and blue line of 64000 run-length pixels.
        {"bmptestsuite-0.9/valid/8bpp-1x64000.bmp", 0, 0, kBlue},
        {"bmptestsuite-0.9/valid/8bpp-1x64000.bmp", 0, 63999, kBlue},
        {"bmptestsuite-0.9/valid/rle8-64000x1.bmp", 0, 0, RGB(255, 0, 0)},
        {"bmptestsuite-0.9/valid/rle8-64000x1.bmp", 32000, 0, RGB(0, 255, 0)},
        {"bmptestsuite-0.9/valid/rle8-64000x1.bmp", 63999, 0, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " (" << c.x << ", " << c.y << ")");
        // Comparing the text and not the COLORREF makes a failure read as "0/0/255" instead of one
        // packed number with blue in the high byte.
        EXPECT_EQ(ColorText(PixelColor(MustDecode(c.file), c.x, c.y)), ColorText(c.color));
    }

    // pal4rle.bmp's stream starts 0B 00, 03 20, 07 22, 00 06 82 A2 A8 00: eleven 0s, then 2 0 2,
    // seven 2s, and the absolute run 8 2 A 2 A 8, on the bottom row.
    const CDecodedBitmap rle4 = MustDecode("bmpsuite-2.8/g/pal4rle.bmp");
    // IndexRows lists the top row first, so back() is the bottom row, where the stream begins. The
    // pieces make 11 + 3 + 7 + 6 = 27 pixels. The six absolute pixels take three bytes, and the 00
    // after A8 pads them to an even count, so it is not a pixel.
    EXPECT_EQ(IndexRows(rle4).back().substr(0, 27), "00000000000"
                                                    "202"
                                                    "2222222"
                                                    "82a2a8");
    // pal1wb.bmp is pal1.bmp with the table swapped, so its indices are the opposite.
    const CDecodedBitmap pal1 = MustDecode("bmpsuite-2.8/g/pal1.bmp");
    const CDecodedBitmap pal1wb = MustDecode("bmpsuite-2.8/g/pal1wb.bmp");
    // At 1 bit the sum is 1 exactly when one index is 0 and the other is 1. Together with the
    // colour comparison of the two files above, this shows that the table was really read and not
    // assumed to be black and white.
    EXPECT_EQ(PixelValue(pal1, 0, 63) + PixelValue(pal1wb, 0, 63), 1u);
    EXPECT_EQ(PixelValue(pal1, 126, 0) + PixelValue(pal1wb, 126, 0), 1u);
    // A stream that is only an end-of-bitmap leaves every pixel 0.
    const CDecodedBitmap blank = MustDecode("bmptestsuite-0.9/valid/rle8-blank-160x120.bmp");
    // The count covers whole rows with their padding, so the padding bytes have to be 0 as well.
    EXPECT_EQ(std::count(blank.bits.begin(), blank.bits.end(), 0),
              static_cast<std::ptrdiff_t>(blank.bits.size()));
}
