// BMP files written byte by byte, in every layout that the library's reader
// takes, so the tests and the fuzzer's seeds need no picture from elsewhere.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

struct Colour {
    int r, g, b;
};

// One way of storing a picture. Pixels go bottom row first, as the format
// wants; `header` is 12 (OS/2) or 40 (Windows).
struct Layout {
    const char *name;
    int header;
    int bits;
    int compression; // 0 none, 1 RLE8, 2 RLE4, 3 colour masks
    uint32_t masks[3];
};
extern const std::vector<Layout> LAYOUTS;
const Layout &layout(const std::string &name);

// The colours of the pictures' palettes. The first four all have full green,
// which no shape of danse_formes can have.
Colour test_colour(int index);
constexpr int TEST_COLOURS = 16;

// Palette index of the pixel at (x, y), y = 0 being the top row.
using Pattern = std::function<int(int x, int y)>;
// Four quadrants of colours 0 to 3 (only 0 and 1 at one bit per pixel).
Pattern quadrants(int w, int h, int bits);
// A busy pattern over all the colours the depth can index.
Pattern busy(int bits);

// A 24-bit Windows picture of any colours.
using Painter = std::function<Colour(int x, int y)>;
Bytes make_bmp24(int w, int h, const Painter &colour);

// A whole file: headers, palette (or masks), then the pixels encoded as the
// layout says. `gap` bytes of junk lie between the palette and the pixels,
// and the file header's offset skips them.
Bytes make_bmp(const Layout &l, int w, int h, const Pattern &p, int gap = 0);

// Pieces, for files that a test wants wrong in one place.
void put_le(Bytes &b, uint32_t v, int bytes);
void set_le(Bytes &b, size_t at, uint32_t v, int bytes);
uint32_t get_le(const Bytes &b, size_t at, int bytes);
// A 40-byte Windows picture whose pixel data are `codes` as given.
Bytes win_with_data(int w, int h, int bits, int compression, const Bytes &codes);

// Offsets of the fields in a file with a Windows header.
constexpr size_t AT_OFFSET = 10;
constexpr size_t AT_HEADER_SIZE = 14;
constexpr size_t AT_WIDTH = 18;
constexpr size_t AT_HEIGHT = 22;
constexpr size_t AT_BITS = 28;
constexpr size_t AT_COMPRESSION = 30;
constexpr size_t AT_MASKS = 54;

void write_bytes(const std::string &path, const Bytes &b);
Bytes read_bytes(const std::string &path);
