// danse_formes with the pictures a user might leave as "image.bmp": every
// malformed one ends the start quickly with the report and status 1; every
// layout the reader takes is shown, stretched over the window, on the first key.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "program_fixture.h"
#include "xharness.h"

void PrintTo(const Layout &l, std::ostream *os)
{
    *os << l.name;
}

namespace
{

constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;
constexpr int START_MS = 10000;
// An upper bound on waits for what should show at once; a loaded machine can be slow.
constexpr int SETTLE_MS = 10000;
constexpr int EXIT_MS = 10000;
// What the fix promises: a refused picture ends the program this soon.
constexpr int REFUSAL_MS = 2000;
// Palette colours lose bits on their way to a 16-bit window.
constexpr int TOLERANCE = 12;

using Program = ProgramTest;

// ---- refused pictures ----

struct Malformed {
    const char *name;
    std::function<void(const std::string &path)> put;
};

void put_bytes(const std::string &path, const Bytes &b)
{
    write_bytes(path, b);
}

Bytes rows_24(int w, int h)
{
    return make_bmp(layout("win_24"), w, h, busy(24));
}

// As the fuzzer found it: an OS/2 header of 9 columns and no rows.
Bytes os2_without_rows()
{
    Bytes b = make_bmp(layout("os2_8"), 9, 2, busy(8));
    set_le(b, 20, 0, 2);
    return b;
}

const Malformed MALFORMED[] = {
    {"empty", [](const std::string &f) { put_bytes(f, {}); }},
    {"directory", [](const std::string &f) { mkdir(f.c_str(), 0700); }},
    {"truncated",
     [](const std::string &f) {
         Bytes b = rows_24(64, 48);
         b.resize(b.size() / 2);
         put_bytes(f, b);
     }},
    {"billions_of_columns",
     [](const std::string &f) {
         Bytes b = rows_24(64, 48);
         set_le(b, AT_WIDTH, 3000000000u, 4);
         put_bytes(f, b);
     }},
    {"millions_of_rows",
     [](const std::string &f) {
         Bytes b = rows_24(64, 48);
         set_le(b, AT_HEIGHT, 5000000, 4);
         put_bytes(f, b);
     }},
    {"negative_height_of_billions",
     [](const std::string &f) {
         Bytes b = rows_24(64, 48);
         set_le(b, AT_HEIGHT, static_cast<uint32_t>(-2000000000), 4);
         put_bytes(f, b);
     }},
    {"no_rows", [](const std::string &f) { put_bytes(f, os2_without_rows()); }},
    {"rle_run_past_the_row",
     [](const std::string &f) {
         put_bytes(f, win_with_data(8, 3, 8, 1, {255, 1, 255, 1, 0, 1}));
     }},
    // The library's reader writes through a row pointer far before its bitmap.
    {"rle_move_above_the_top",
     [](const std::string &f) {
         put_bytes(f, win_with_data(8, 3, 8, 1, {0, 2, 0, 255, 5, 1, 0, 1}));
     }},
    {"rle_without_end",
     [](const std::string &f) {
         put_bytes(f, win_with_data(64, 48, 8, 1, {64, 1, 0, 0, 64, 2}));
     }},
    {"rle_over_plain_rows",
     [](const std::string &f) {
         Bytes b = make_bmp(layout("win_8"), 64, 48, busy(8));
         set_le(b, AT_COMPRESSION, 1, 4);
         put_bytes(f, b);
     }},
};

void PrintTo(const Malformed &m, std::ostream *os)
{
    *os << m.name;
}

class Refused : public Program, public ::testing::WithParamInterface<Malformed>
{
};

TEST_P(Refused, EndsTheStartWithTheReport)
{
    ASSERT_NO_THROW(GetParam().put(picture()));
    p = launch(DANSE_FORMES, dir, xs.display);
    const int status = wait_exit(p, REFUSAL_MS);
    if (status < 0)
        FAIL() << "still running after " << REFUSAL_MS << " ms";
    EXPECT_EQ(status, 1) << p.output;
    const std::regex report(
        "err create page, fond\nligne [0-9]+\nfile danse_formes/danse_formes\\.cpp\n");
    EXPECT_TRUE(std::regex_search(p.output, report)) << "the program said:\n" << p.output;
}

INSTANTIATE_TEST_SUITE_P(Fond, Refused, ::testing::ValuesIn(MALFORMED),
                         [](const ::testing::TestParamInfo<Malformed> &i) { return i.param.name; });

// ---- pictures shown ----

struct Shown {
    Layout layout;
    int w, h;
};

std::vector<Shown> shown_cases()
{
    std::vector<Shown> v;
    for (const Layout &l : LAYOUTS)
        v.push_back({l, 16, 8});
    // A picture far larger than the window still loads and is shrunk onto it.
    v.push_back({layout("win_24"), 4000, 3000});
    return v;
}

void PrintTo(const Shown &s, std::ostream *os)
{
    *os << s.layout.name << " " << s.w << "x" << s.h;
}

class ShownOnTheFirstKey : public Program, public ::testing::WithParamInterface<Shown>
{
  protected:
    Window win = 0;

    // Pixels of colour `c` in one quadrant of the window.
    int in_quadrant(const Shot &s, int q, Rgb c) const
    {
        const int x0 = q % 2 * WIDTH / 2, y0 = q / 2 * HEIGHT / 2;
        int n = 0;
        for (int y = y0; y < y0 + HEIGHT / 2; y++)
            for (int x = x0; x < x0 + WIDTH / 2; x++)
                n += near(s.at(x, y), c, TOLERANCE);
        return n;
    }
    // Each quadrant of the window shows the picture's quadrant of the same
    // place over a fair part of it (the shapes cover the rest), and nothing of
    // the other quadrants' colours.
    bool quadrants_shown(int bits) const
    {
        const int fair = WIDTH * HEIGHT / 4 / 5;
        Shot s = grab(xs.dpy, win);
        for (int q = 0; q < 4; q++)
            for (int other = 0; other < 4; other++) {
                const int expected = bits == 1 ? q % 2 : q;
                Colour c = test_colour(other);
                const int n = in_quadrant(s, q, {c.r, c.g, c.b});
                if (other == expected ? n < fair : n > 0)
                    return false;
            }
        return true;
    }
};

TEST_P(ShownOnTheFirstKey, StretchedOverTheWindow)
{
    const Shown &c = GetParam();
    write_bytes(picture(), make_bmp(c.layout, c.w, c.h, quadrants(c.w, c.h, c.layout.bits)));
    p = launch(DANSE_FORMES, dir, xs.display);
    win = find_window(xs.dpy, WIDTH, HEIGHT, START_MS);
    if (!win) {
        wait_exit(p, 100);
        FAIL() << "no window; the program said:\n" << p.output;
    }
    const Colour green = test_colour(0);
    const Rgb picture_green = {green.r, green.g, green.b};
    ASSERT_TRUE(wait_until(
        [&] {
            // The fresh window is black all over; a frame has shapes on black.
            const int black = grab(xs.dpy, win).count({0, 0, 0});
            return black > 0 && black < WIDTH * HEIGHT;
        },
        SETTLE_MS))
        << "no frame drawn";
    EXPECT_EQ(grab(xs.dpy, win).count(picture_green, TOLERANCE), 0) << "shown before any key";

    tap_key(xs.dpy, win, "space");
    EXPECT_TRUE(wait_until([&] { return quadrants_shown(c.layout.bits); }, SETTLE_MS))
        << "the picture's quadrants are not where they belong";

    key_down(xs.dpy, win, "Escape");
    EXPECT_EQ(wait_exit(p, EXIT_MS), 0) << p.output;
    key_up(xs.dpy, "Escape");
}

INSTANTIATE_TEST_SUITE_P(Fond, ShownOnTheFirstKey, ::testing::ValuesIn(shown_cases()),
                         [](const ::testing::TestParamInfo<Shown> &i) {
                             return std::string(i.param.layout.name) + "_" +
                                    std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

} // namespace
