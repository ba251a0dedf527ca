/*
 * Builds BMP files byte by byte for the tests and the seed corpus, in the OS/2 and Windows layouts
 * the reader takes. A `Pattern` gives a colour index per pixel; `make_bmp` turns it into plain
 * rows or run-length codes, adds the palette or masks from `colour_table`, and `assemble` puts the
 * 14-byte file header and info header in front. `win_with_data` skips the encoding and wraps
 * hand-written codes, which is how malformed run-length files are made. `set_le` then patches
 * single fields of a finished file, and `write_bytes`/`read_bytes` move files to and from disk.
 */
#include "bmp_writer.h"

#include <cstdio>
#include <stdexcept>

// Each entry gives the info header size (12 for OS/2, 40 for Windows), bits per pixel, compression
// (0 plain, 1 RLE8, 2 RLE4, 3 masks) and the three masks, which are used only with compression 3.
const std::vector<Layout> LAYOUTS = {
    {"os2_1", 12, 1, 0, {}},
    {"os2_4", 12, 4, 0, {}},
    {"os2_8", 12, 8, 0, {}},
    {"os2_24", 12, 24, 0, {}},
    {"win_1", 40, 1, 0, {}},
    {"win_4", 40, 4, 0, {}},
    {"win_8", 40, 8, 0, {}},
    {"win_16", 40, 16, 0, {}},
    {"win_24", 40, 24, 0, {}},
    {"win_32", 40, 32, 0, {}},
    {"win_rle4", 40, 4, 2, {}},
    {"win_rle8", 40, 8, 1, {}},
    {"win_16_555", 40, 16, 3, {0x7C00, 0x03E0, 0x001F}},
    {"win_16_565", 40, 16, 3, {0xF800, 0x07E0, 0x001F}},
    {"win_32_888", 40, 32, 3, {0xFF0000, 0x00FF00, 0x0000FF}},
};

const Layout &layout(const std::string &name)
{
    for (const Layout &l : LAYOUTS)
        if (name == l.name)
            return l;
    // An unknown name is an error in the test itself, so it throws rather than returning some
    // other layout.
    throw std::invalid_argument("no layout " + name);
}

Colour test_colour(int index)
{
    static const Colour first[] = {{0, 255, 0}, {255, 255, 255}, {0, 255, 255}, {255, 255, 0}};
    if (index < 4)
        return first[index];
    // Past the first four, colours come from a formula: index 4 gives (212, 132, 180).
    return {(index * 53) % 256, (index * 97) % 256, (index * 29 + 64) % 256};
}

Pattern quadrants(int w, int h, int bits)
{
    return [=](int x, int y) {
        // Index 0 is top left in picture coordinates and 3 bottom right: at 16x8, pixel (10,5) is
        // 1 + 2 = 3, which 1-bit pictures reduce to 1.
        int q = (x >= w / 2 ? 1 : 0) + (y >= h / 2 ? 2 : 0);
        return bits == 1 ? q % 2 : q;
    };
}

Pattern busy(int bits)
{
    const int colours = bits == 1 ? 2 : TEST_COLOURS;
    // At 1 bit only indices 0 and 1 exist; pixel (1,0) gives 7 % 2 = 1.
    return [=](int x, int y) { return (x * 7 + y * 3 + (x / 3) * (y / 2)) % colours; };
}

void put_le(Bytes &b, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void set_le(Bytes &b, size_t at, uint32_t v, int bytes)
{
    // `at` throws when a patch would run past the end, so a field offset beyond a cut file fails
    // loudly.
    for (int i = 0; i < bytes; i++)
        b.at(at + i) = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t get_le(const Bytes &b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++)
        v |= static_cast<uint32_t>(b.at(at + i)) << (8 * i);
    return v;
}

static int row_bytes(int w, int bits)
{
    // Rows round up to whole 32-bit words: 9 pixels at 24 bits take 27 bytes, stored in 28.
    return (w * bits + 31) / 32 * 4;
}

static void put_colour(Bytes &b, const Layout &l, Colour c)
{
    // Stored blue, green, red, with a zero fourth byte at 32 bits.
    if (l.bits == 24 || l.bits == 32) {
        b.push_back(static_cast<unsigned char>(c.b));
        b.push_back(static_cast<unsigned char>(c.g));
        b.push_back(static_cast<unsigned char>(c.r));
        if (l.bits == 32)
            b.push_back(0);
        return;
    }
    uint32_t v;
    // Only a first mask of 0xF800 selects 5-6-5; everything else, plain 16-bit layouts with no
    // masks included, gets 5-5-5. White in 5-6-5 is 31<<11 | 63<<5 | 31 = 0xFFFF.
    if (l.masks[0] == 0xF800)
        v = (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3;
    else
        v = (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3;
    put_le(b, v, 2);
}

// Rows bottom first, each padded to four bytes.
static Bytes plain_rows(const Layout &l, int w, int h, const Pattern &p)
{
    Bytes out;
    for (int y = h - 1; y >= 0; y--) {
        const size_t start = out.size();
        if (l.bits <= 8) {
            int acc = 0, used = 0;
            for (int x = 0; x < w; x++) {
                // Packing starts at the high bits, so the leftmost pixel is the top nibble or top
                // bit of its byte.
                acc = acc << l.bits | p(x, y);
                used += l.bits;
                if (used == 8) {
                    out.push_back(static_cast<unsigned char>(acc));
                    acc = used = 0;
                }
            }
            if (used > 0)
                out.push_back(static_cast<unsigned char>(acc << (8 - used)));
        } else {
            for (int x = 0; x < w; x++)
                put_colour(out, l, test_colour(p(x, y)));
        }
        out.resize(start + static_cast<size_t>(row_bytes(w, l.bits)), 0);
    }
    return out;
}

constexpr int MAX_RUN = 255;
// Fewer literal pixels than this are escapes, not a literal run.
constexpr int MIN_LITERAL = 3;

static int same_run(const std::vector<int> &v, size_t i)
{
    size_t j = i;
    while (j < v.size() && v[j] == v[i] && j - i < MAX_RUN)
        j++;
    return static_cast<int>(j - i);
}

static int literal_run(const std::vector<int> &v, size_t i)
{
    size_t j = i;
    // Stops before the first pair of equal neighbours, leaving it for a run; for {1,2,3,3} from 0
    // it gives 2. The last value is always taken, since it has no neighbour.
    while (j < v.size() && j - i < MAX_RUN && !(j + 1 < v.size() && v[j] == v[j + 1]))
        j++;
    return static_cast<int>(j - i);
}

static void put_literal(Bytes &out, const std::vector<int> &v, size_t i, int n, int bits)
{
    out.push_back(0);
    out.push_back(static_cast<unsigned char>(n));
    const size_t start = out.size();
    if (bits == 8) {
        for (int k = 0; k < n; k++)
            out.push_back(static_cast<unsigned char>(v[i + k]));
    } else {
        for (int k = 0; k < n; k += 2) {
            // An odd count leaves the last byte's low nibble at 0.
            int lo = k + 1 < n ? v[i + k + 1] : 0;
            out.push_back(static_cast<unsigned char>(v[i + k] << 4 | lo));
        }
    }
    // Literal data is padded to an even byte count: 3 pixels at 8 bits get one zero byte, 3 at 4
    // bits fill 2 bytes and need none.
    if ((out.size() - start) % 2)
        out.push_back(0);
}

// Runs of one colour, literal runs where colours change, one pixel runs
// where a literal would be too short; every row ends with an end of line,
// the picture with the end mark.
static Bytes rle_codes(const Layout &l, int w, int h, const Pattern &p)
{
    Bytes out;
    for (int y = h - 1; y >= 0; y--) {
        std::vector<int> v;
        for (int x = 0; x < w; x++)
            v.push_back(p(x, y));
        size_t i = 0;
        while (i < v.size()) {
            int same = same_run(v, i);
            int literal = literal_run(v, i);
            // At 4 bits a run alternates the byte's two nibbles, so both hold the same index to
            // give one colour.
            int value = l.bits == 8 ? v[i] : v[i] << 4 | v[i];
            // A literal of 1 or 2 would be written 0,1 or 0,2, which are the end mark and a move,
            // so short literals are sent as runs of one pixel.
            if (same >= 2 || literal < MIN_LITERAL) {
                int n = same >= 2 ? same : 1;
                out.push_back(static_cast<unsigned char>(n));
                out.push_back(static_cast<unsigned char>(value));
                i += static_cast<size_t>(n);
            } else {
                put_literal(out, v, i, literal, l.bits);
                i += static_cast<size_t>(literal);
            }
        }
        out.push_back(0);
        out.push_back(0);
    }
    // The end mark follows the last row's end of line.
    out.push_back(0);
    out.push_back(1);
    return out;
}

static Bytes colour_table(const Layout &l)
{
    Bytes out;
    // With masks there is no palette: the three masks, 12 bytes, stand where it would be.
    if (l.compression == 3) {
        for (uint32_t m : l.masks)
            put_le(out, m, 4);
        return out;
    }
    if (l.bits > 8)
        return out;
    for (int i = 0; i < (1 << l.bits); i++) {
        Colour c = test_colour(i);
        out.push_back(static_cast<unsigned char>(c.b));
        out.push_back(static_cast<unsigned char>(c.g));
        out.push_back(static_cast<unsigned char>(c.r));
        // Windows entries take four bytes, OS/2 entries three.
        if (l.header == 40)
            out.push_back(0);
    }
    return out;
}

static Bytes info_header(const Layout &l, int w, int h, size_t data_size)
{
    Bytes out;
    put_le(out, static_cast<uint32_t>(l.header), 4);
    if (l.header == 12) {
        // OS/2 sizes are two bytes, so only the low 16 bits of `w` and `h` are kept.
        put_le(out, static_cast<uint32_t>(w), 2);
        put_le(out, static_cast<uint32_t>(h), 2);
        put_le(out, 1, 2);
        put_le(out, static_cast<uint32_t>(l.bits), 2);
        return out;
    }
    put_le(out, static_cast<uint32_t>(w), 4);
    put_le(out, static_cast<uint32_t>(h), 4);
    put_le(out, 1, 2);
    put_le(out, static_cast<uint32_t>(l.bits), 2);
    put_le(out, static_cast<uint32_t>(l.compression), 4);
    put_le(out, static_cast<uint32_t>(data_size), 4);
    put_le(out, 2835, 4); // 72 dots per inch
    put_le(out, 2835, 4);
    put_le(out, 0, 4);
    put_le(out, 0, 4);
    return out;
}

static Bytes assemble(const Layout &l, int w, int h, const Bytes &table, int gap, const Bytes &data)
{
    Bytes info = info_header(l, w, h, data.size());
    // For win_24 at 10x6: 14 + 40 + 0 + 0 gives an offset of 54, 6 rows of 32 bytes make 192 of
    // pixels, and the file is 246 bytes.
    const size_t offset = 14 + info.size() + table.size() + static_cast<size_t>(gap);
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    put_le(out, static_cast<uint32_t>(offset + data.size()), 4);
    put_le(out, 0, 4);
    put_le(out, static_cast<uint32_t>(offset), 4);
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), table.begin(), table.end());
    // The gap is filled with 0xA5, not zeros, so pixels read from it would show.
    out.resize(out.size() + static_cast<size_t>(gap), 0xA5);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes make_bmp(const Layout &l, int w, int h, const Pattern &p, int gap)
{
    if (gap > 0 && l.compression == 3)
        throw std::invalid_argument("the reader takes pixels right after the masks");
    Bytes data =
        l.compression == 1 || l.compression == 2 ? rle_codes(l, w, h, p) : plain_rows(l, w, h, p);
    return assemble(l, w, h, colour_table(l), gap, data);
}

// Takes colours directly instead of indices, so any colour can be drawn; the layout is always
// win_24, with no palette.
Bytes make_bmp24(int w, int h, const Painter &colour)
{
    const Layout &l = layout("win_24");
    Bytes data;
    for (int y = h - 1; y >= 0; y--) {
        const size_t start = data.size();
        for (int x = 0; x < w; x++)
            put_colour(data, l, colour(x, y));
        data.resize(start + static_cast<size_t>(row_bytes(w, l.bits)), 0);
    }
    return assemble(l, w, h, {}, 0, data);
}

Bytes win_with_data(int w, int h, int bits, int compression, const Bytes &codes)
{
    // The declared data size is the length of the codes as given, whatever they hold.
    Layout l{"custom", 40, bits, compression, {}};
    return assemble(l, w, h, colour_table(l), 0, codes);
}

void write_bytes(const std::string &path, const Bytes &b)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + path);
    // An empty file is written without calling fwrite, and 0 written bytes then match its size.
    size_t n = b.empty() ? 0 : fwrite(b.data(), 1, b.size(), f);
    fclose(f);
    if (n != b.size())
        throw std::runtime_error("short write to " + path);
}

Bytes read_bytes(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        throw std::runtime_error("cannot read " + path);
    Bytes b;
    unsigned char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        b.insert(b.end(), buf, buf + n);
    fclose(f);
    return b;
}
