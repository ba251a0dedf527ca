// The picture check against the library's real BMP reader: every layout the
// reader takes passes and loads right, every file it cannot be trusted with is
// refused, and the file form always agrees with the memory form. The library
// runs with no system driver, so no display is needed.
#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "fond.h"
#include "required_environment.h"

// Failures name the layout rather than dump its bytes.
void PrintTo(const Layout &l, std::ostream *os)
{
    *os << l.name;
}

namespace
{

constexpr int DEPTH = 16;
// Palette entries lose their two low bits in the reader, 16-bit pixels three.
constexpr int TOLERANCE = 8;

class ReaderWithoutDisplay : public RequiredEnvironment
{
  protected:
    void start() override
    {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0) << allegro_error;
        set_color_depth(DEPTH);
        set_color_conversion(COLORCONV_TOTAL);
    }
};

class Check : public ::testing::Test
{
  protected:
    std::string dir;

    void SetUp() override
    {
        char tmpl[] = "/tmp/fond_check_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir);
    }

    std::string path() const
    {
        return dir + "/image.bmp";
    }

    // The verdict of the memory form; the file form must give the same.
    bool lisible(const Bytes &b)
    {
        bool memory = fond_lisible_memoire(b.data(), b.size());
        write_bytes(path(), b);
        EXPECT_EQ(fond_lisible(path().c_str()), memory) << "the file form disagrees";
        return memory;
    }

    // The picture as the program loads it.
    BITMAP *load(const Bytes &b)
    {
        write_bytes(path(), b);
        return load_bitmap(path().c_str(), nullptr);
    }

    // The check lets the file pass and the reader shows `p` from it, pixel for pixel.
    void expect_read_well(const Bytes &b, int w, int h, const Pattern &p, const std::string &what)
    {
        EXPECT_TRUE(lisible(b)) << what << ": refused";
        BITMAP *bmp = load(b);
        ASSERT_NE(bmp, nullptr) << what << ": the reader did not read it";
        EXPECT_EQ(bmp->w, w) << what;
        EXPECT_EQ(bmp->h, h) << what;
        int wrong = 0;
        for (int y = 0; y < h && y < bmp->h; y++)
            for (int x = 0; x < w && x < bmp->w; x++) {
                int c = getpixel(bmp, x, y);
                Colour want = test_colour(p(x, y));
                if (std::abs(getr_depth(DEPTH, c) - want.r) > TOLERANCE ||
                    std::abs(getg_depth(DEPTH, c) - want.g) > TOLERANCE ||
                    std::abs(getb_depth(DEPTH, c) - want.b) > TOLERANCE)
                    wrong++;
            }
        EXPECT_EQ(wrong, 0) << what << ": pixels that differ from the pattern";
        destroy_bitmap(bmp);
    }
};

// ---- every layout the reader takes ----

class EveryLayout : public Check, public ::testing::WithParamInterface<Layout>
{
};

TEST_P(EveryLayout, PassesAndLoadsPixelForPixel)
{
    const Layout &l = GetParam();
    // Widths that need no padding, some, and the most.
    for (int w : {1, 8, 9, 10, 13}) {
        const int h = 6;
        const std::string what = std::string(l.name) + " " + std::to_string(w) + "x6";
        expect_read_well(make_bmp(l, w, h, busy(l.bits)), w, h, busy(l.bits), what);
    }
    // Pixels further on than the palette's end, as some writers leave them;
    // more than a buffer's worth, so the file form has to seek.
    if (l.compression != 3)
        expect_read_well(make_bmp(l, 10, 6, busy(l.bits), 5000), 10, 6, busy(l.bits),
                         std::string(l.name) + " after a gap");
}

INSTANTIATE_TEST_SUITE_P(Fond, EveryLayout, ::testing::ValuesIn(LAYOUTS),
                         [](const ::testing::TestParamInfo<Layout> &i) { return i.param.name; });

// ---- files the reader reads well although they are odd ----

Bytes rle8(int w, int h, const Bytes &codes)
{
    return win_with_data(w, h, 8, 1, codes);
}

TEST_F(Check, OddButReadableFilesPass)
{
    const Pattern black = [](int, int) { return 0; };
    // An offset short of the headers: the reader starts on the pixels after them.
    Bytes low = make_bmp(layout("win_24"), 10, 6, busy(24));
    set_le(low, AT_OFFSET, 0, 4);
    expect_read_well(low, 10, 6, busy(24), "an offset of 0");
    // With masks the reader ignores the offset and takes pixels after the masks.
    Bytes masks = make_bmp(layout("win_16_565"), 10, 6, busy(16));
    set_le(masks, AT_OFFSET, 54, 4);
    expect_read_well(masks, 10, 6, busy(16), "an offset that skips no masks");

    // Run-length pictures that end otherwise than with one code per row. What
    // no code reaches keeps colour 0.
    const Pattern first_row = [](int, int y) { return y == 2 ? 1 : 0; };
    expect_read_well(rle8(4, 3, {4, 1, 0, 1}), 4, 3, first_row, "end mark after the first row");
    expect_read_well(rle8(4, 3, {4, 1, 0, 0, 0, 0, 0, 0}), 4, 3, first_row,
                     "an end of line after the top row and no end mark");
    expect_read_well(rle8(4, 3, {0, 1}), 4, 3, black, "nothing but the end mark");
    // A move of 2 right and 1 up, then a run to the row's very end.
    const Pattern moved = [](int x, int y) { return y == 1 && x >= 2 ? 2 : 0; };
    expect_read_well(rle8(4, 3, {0, 2, 2, 1, 2, 2, 0, 1}), 4, 3, moved, "a move then a run");
    // A move up to the top row's start, the last place a move may reach.
    expect_read_well(rle8(4, 3, {0, 2, 0, 2, 0, 1}), 4, 3, black, "a move to the top row");
}

TEST_F(Check, TheLargestPicturesPass)
{
    const Pattern black = [](int, int) { return 0; };
    // The most pixels, stated by a run-length file of one code.
    const int side = 8192;
    static_assert(8192LL * 8192 == FOND_PIXELS_MAX);
    EXPECT_TRUE(lisible(rle8(side, side, {0, 1})));
    BITMAP *bmp = load(rle8(side, side, {0, 1}));
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp->w, side);
    destroy_bitmap(bmp);
    // The widest and the tallest.
    expect_read_well(rle8(FOND_COTE_MAX, 1, {0, 1}), FOND_COTE_MAX, 1, black, "widest");
    expect_read_well(rle8(1, FOND_COTE_MAX, {0, 1}), 1, FOND_COTE_MAX, black, "tallest");
    const Pattern p = busy(24);
    expect_read_well(make_bmp(layout("win_24"), 4000, 3000, p), 4000, 3000, p, "4000x3000");
}

// ---- what the check refuses ----

struct Refused {
    const char *why;
    std::function<Bytes()> make;
};

Bytes base(const char *name)
{
    const Layout &l = layout(name);
    return make_bmp(l, 10, 6, busy(l.bits));
}

Bytes with(const char *name, size_t at, uint32_t v, int bytes = 4)
{
    Bytes b = base(name);
    set_le(b, at, v, bytes);
    return b;
}

Bytes cut(const char *name, size_t keep)
{
    Bytes b = base(name);
    b.resize(keep);
    return b;
}

Bytes cut_by(const char *name, size_t drop)
{
    Bytes b = base(name);
    b.resize(b.size() - drop);
    return b;
}

Bytes rle4(int w, int h, const Bytes &codes)
{
    return win_with_data(w, h, 4, 2, codes);
}

// OS/2 fields lie elsewhere: width at 18 and height at 20, two bytes each,
// bits at 24.
constexpr size_t OS2_AT_WIDTH = 18;
constexpr size_t OS2_AT_BITS = 24;

const Refused REFUSED[] = {
    // Not a header the reader takes.
    {"an empty file", [] { return Bytes{}; }},
    {"the signature alone",
     [] {
         return Bytes{'B', 'M'};
     }},
    {"the file header alone", [] { return cut("win_24", 14); }},
    {"a Windows header cut short", [] { return cut("win_24", 40); }},
    {"an OS/2 header cut short", [] { return cut("os2_8", 20); }},
    {"another signature", [] { return with("win_24", 0, 'B' | 'A' << 8, 2); }},
    {"a 64-byte header", [] { return with("win_24", AT_HEADER_SIZE, 64); }},
    {"a 108-byte header", [] { return with("win_24", AT_HEADER_SIZE, 108); }},
    {"a 124-byte header", [] { return with("win_24", AT_HEADER_SIZE, 124); }},
    {"a header size of 0", [] { return with("win_24", AT_HEADER_SIZE, 0); }},
    {"0 bits per pixel", [] { return with("win_8", AT_BITS, 0, 2); }},
    {"2 bits per pixel", [] { return with("win_8", AT_BITS, 2, 2); }},
    {"7 bits per pixel", [] { return with("win_8", AT_BITS, 7, 2); }},
    {"48 bits per pixel", [] { return with("win_24", AT_BITS, 48, 2); }},
    {"an OS/2 picture at 16 bits", [] { return with("os2_24", OS2_AT_BITS, 16, 2); }},
    {"an OS/2 picture at 32 bits", [] { return with("os2_24", OS2_AT_BITS, 32, 2); }},
    {"JPEG compression", [] { return with("win_24", AT_COMPRESSION, 4); }},
    {"PNG compression", [] { return with("win_24", AT_COMPRESSION, 5); }},
    {"a compression past all known", [] { return with("win_24", AT_COMPRESSION, 0x80000001); }},
    {"RLE8 at 4 bits", [] { return with("win_rle8", AT_BITS, 4, 2); }},
    {"RLE4 at 8 bits", [] { return with("win_rle4", AT_BITS, 8, 2); }},
    {"RLE8 at 24 bits", [] { return with("win_rle8", AT_BITS, 24, 2); }},
    {"masks at 24 bits", [] { return with("win_32_888", AT_BITS, 24, 2); }},
    {"32-bit masks at 16 bits", [] { return with("win_32_888", AT_BITS, 16, 2); }},
    {"a 5-6-5 red with a 5-5-5 green", [] { return with("win_16_565", AT_MASKS + 4, 0x03E0); }},
    {"masks of zero", [] { return with("win_16_565", AT_MASKS, 0); }},
    {"masks cut short", [] { return cut("win_16_565", 60); }},
    // Impossible or absurd sizes.
    {"a width of 0", [] { return with("win_24", AT_WIDTH, 0); }},
    {"a height of 0", [] { return with("win_24", AT_HEIGHT, 0); }},
    {"a negative width", [] { return with("win_24", AT_WIDTH, static_cast<uint32_t>(-10)); }},
    {"rows top first (negative height)",
     [] { return with("win_24", AT_HEIGHT, static_cast<uint32_t>(-6)); }},
    {"the most negative height", [] { return with("win_24", AT_HEIGHT, 0x80000000); }},
    {"a width of 2^31", [] { return with("win_8", AT_WIDTH, 0x80000000); }},
    {"a width of 4 billion", [] { return with("win_8", AT_WIDTH, 4000000000u); }},
    {"an OS/2 width of 0", [] { return with("os2_8", OS2_AT_WIDTH, 0, 2); }},
    {"one column too wide",
     [] {
         return rle8(FOND_COTE_MAX + 1, 1, {0, 1});
     }},
    {"one row too tall",
     [] {
         return rle8(1, FOND_COTE_MAX + 1, {0, 1});
     }},
    {"one row more than the most pixels",
     [] {
         return rle8(8192, 8193, {0, 1});
     }},
    {"millions of rows in a few bytes",
     [] {
         return rle8(64, 3000000, {0, 1});
     }},
    // Pixels that do not fit in the file.
    {"an offset past the end", [] { return with("win_24", AT_OFFSET, 100000); }},
    {"an offset past the end, at 4 billion", [] { return with("win_8", AT_OFFSET, 0xFFFFFFF0); }},
    {"the last byte missing", [] { return cut_by("win_24", 1); }},
    {"the last byte missing at 1 bit", [] { return cut_by("win_1", 1); }},
    {"the last byte missing at OS/2 8 bits", [] { return cut_by("os2_8", 1); }},
    {"the last byte missing with masks", [] { return cut_by("win_32_888", 1); }},
    {"one row more than stored", [] { return with("win_8", AT_HEIGHT, 7); }},
    {"one column more than stored", [] { return with("win_24", AT_WIDTH, 11); }},
    {"millions of rows over a few stored", [] { return with("win_24", AT_HEIGHT, 3000000); }},
    {"the pixels left out", [] { return cut("win_24", 54); }},
    // Run-length codes that leave the picture or the file, or never end.
    {"a run past the row's end",
     [] {
         return rle8(8, 3, {9, 1, 0, 1});
     }},
    {"runs that add up past the row's end",
     [] {
         return rle8(8, 3, {5, 1, 4, 1, 0, 1});
     }},
    {"a literal past the row's end",
     [] {
         return rle8(4, 3, {0, 5, 1, 2, 3, 4, 5, 0, 0, 1});
     }},
    {"a move past the right edge",
     [] {
         return rle8(8, 3, {0, 2, 9, 0, 0, 1});
     }},
    {"a move above the top row",
     [] {
         return rle8(8, 3, {0, 2, 0, 3, 0, 1});
     }},
    {"a move to the right edge, then a run",
     [] {
         return rle8(8, 3, {0, 2, 8, 0, 1, 5, 0, 1});
     }},
    {"a second run with no end of line between",
     [] {
         return rle8(2, 2, {2, 1, 2, 1, 0, 1});
     }},
    {"no end: the file ends after a row",
     [] {
         return rle8(4, 3, {4, 1, 0, 0});
     }},
    {"no end: one end of line too few",
     [] {
         return rle8(4, 3, {0, 0, 0, 0});
     }},
    {"no codes at all", [] { return rle8(4, 3, {}); }},
    {"a lone count", [] { return rle8(4, 3, {4}); }},
    {"cut inside a move",
     [] {
         return rle8(4, 3, {0, 2, 1});
     }},
    {"cut inside a literal",
     [] {
         return rle8(8, 3, {0, 5, 1, 2});
     }},
    {"a literal without its padding",
     [] {
         return rle8(8, 1, {0, 3, 1, 2, 3});
     }},
    {"RLE codes past the end", [] { return with("win_rle8", AT_OFFSET, 100000); }},
    // Three bytes: the end mark and half of the top row's end of line, which ends it too.
    {"a run-length picture cut short", [] { return cut_by("win_rle8", 3); }},
    {"an RLE4 run past the row's end",
     [] {
         return rle4(8, 3, {9, 0x12, 0, 1});
     }},
    {"an RLE4 literal past the row's end",
     [] {
         return rle4(4, 3, {0, 5, 0x12, 0x34, 0x50, 0, 0, 1});
     }},
    {"an RLE4 literal cut short",
     [] {
         return rle4(8, 3, {0, 5, 0x12, 0x34});
     }},
    {"an RLE4 picture cut short", [] { return cut_by("win_rle4", 3); }},
};

TEST_F(Check, RefusesWhatTheReaderCannotBeTrustedWith)
{
    for (const Refused &r : REFUSED)
        EXPECT_FALSE(lisible(r.make())) << r.why;
}

TEST_F(Check, TheFileFormRefusesWhatIsNoRegularFile)
{
    EXPECT_FALSE(fond_lisible(path().c_str())) << "no file";
    ASSERT_EQ(mkdir(path().c_str(), 0700), 0);
    EXPECT_FALSE(fond_lisible(path().c_str())) << "a directory";
    ASSERT_EQ(rmdir(path().c_str()), 0);
    // Opening a pipe with no writer would wait for one.
    ASSERT_EQ(mkfifo(path().c_str(), 0600), 0);
    EXPECT_FALSE(fond_lisible(path().c_str())) << "a named pipe";
}

// Refusing these costs nothing: the reader turns them away itself.
TEST_F(Check, WhatTheReaderRefusesItselfIsRefused)
{
    const Bytes cases[] = {
        with("win_24", AT_HEADER_SIZE, 108),
        with("win_24", AT_HEADER_SIZE, 124),
        with("win_24", AT_HEIGHT, static_cast<uint32_t>(-6)),
        with("win_rle8", AT_HEIGHT, static_cast<uint32_t>(-6)),
        with("win_24", AT_COMPRESSION, 4),
        with("win_24", AT_COMPRESSION, 5),
        with("win_24", 0, 'B' | 'A' << 8, 2),
    };
    for (const Bytes &b : cases) {
        EXPECT_FALSE(lisible(b));
        BITMAP *bmp = load(b);
        EXPECT_EQ(bmp, nullptr) << "the reader now reads a file that the check refuses";
        if (bmp)
            destroy_bitmap(bmp);
    }
}

} // namespace

// On a picture stored top row first the reader asks malloc for a negative
// size. The C library's malloc answers NULL and the reader returns NULL; under
// AddressSanitizer it must answer the same rather than end the test.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1";
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ReaderWithoutDisplay);
    return RUN_ALL_TESTS();
}
