// danse_formes driven as a person would: started in a directory of its own on a
// private X server, its window found, keys pressed through the server and the
// window's pixels read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bmp_writer.h"
#include "program_fixture.h"
#include "xharness.h"

namespace
{

constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;
constexpr int PIXELS = WIDTH * HEIGHT;
constexpr int START_MS = 10000;
// An upper bound on waits for what should show at once; a loaded machine can be slow.
constexpr int SETTLE_MS = 10000;
constexpr int EXIT_MS = 10000;
// How often a held key's picture is looked at.
constexpr int SAMPLE_MS = 100;

// No shape can have these colours: shapes keep green at 31 and blue at 127.
constexpr Rgb GREEN = {0, 255, 0};
constexpr Rgb WHITE = {255, 255, 255};
constexpr Rgb BLACK = {0, 0, 0};

// A background is shown when a fair part of the window has its colour;
// the shapes cover some of it.
constexpr int SHOWN = PIXELS / 10;

void sleep_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The test's own 24-bit picture, from colours of the window's kind.
void write_bmp(const std::string &path, int w, int h, const std::function<Rgb(int, int)> &colour)
{
    write_bytes(path, make_bmp24(w, h, [&](int x, int y) {
                    Rgb c = colour(x, y);
                    return Colour{c.r, c.g, c.b};
                }));
}

void write_file(const std::string &path, const std::string &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

class DanseFormes : public ProgramTest
{
  protected:
    Window win = 0;

    void plain_picture(Rgb c)
    {
        write_bmp(picture(), WIDTH, HEIGHT, [c](int, int) { return c; });
    }

    void start(const std::vector<std::string> &env = {})
    {
        p = launch(DANSE_FORMES, dir, xs.display, env);
        win = find_window(xs.dpy, WIDTH, HEIGHT, START_MS);
        if (!win) {
            wait_exit(p, 100);
            FAIL() << "no 800x600 window; the program said:\n" << p.output;
        }
    }
    Shot shot()
    {
        return grab(xs.dpy, win);
    }

    // Waits for a frame that shows `c` on at least `at_least` pixels, or
    // that shows none of it when at_least is 0.
    bool wait_for(Rgb c, int at_least)
    {
        return wait_until(
            [&] {
                int n = shot().count(c);
                return at_least == 0 ? n == 0 : n >= at_least;
            },
            SETTLE_MS);
    }

    // Waits for the first frame drawn: shapes on a black page. The fresh
    // window is black all over before it.
    bool wait_for_shapes()
    {
        return wait_until(
            [&] {
                int n = shot().count(BLACK);
                return n >= SHOWN && n < PIXELS;
            },
            SETTLE_MS);
    }

    // Holds a key for held_ms, well past the server's repeat delay (660 ms,
    // then 25 repeats a second): a repeat counted as a key would hide the
    // picture. A failure still releases the key and ends the program.
    void hold_key_past_its_repeats(int held_ms)
    {
        plain_picture(WHITE);
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_TRUE(wait_for_shapes());

        key_down(xs.dpy, win, "b");
        bool shown = wait_for(WHITE, SHOWN);
        EXPECT_TRUE(shown) << "the key did not show the picture";
        for (int t = SAMPLE_MS; shown && t <= held_ms; t += SAMPLE_MS) {
            sleep_ms(SAMPLE_MS);
            shown = shot().count(WHITE) >= SHOWN;
            EXPECT_TRUE(shown) << "after " << t << " ms held";
        }
        key_up(xs.dpy, "b");
        if (shown) {
            sleep_ms(300);
            EXPECT_GE(shot().count(WHITE), SHOWN) << "the release counted as a key";
        }
        EXPECT_EQ(quit(), 0);
    }

    int quit()
    {
        key_down(xs.dpy, win, "Escape");
        int status = wait_exit(p, EXIT_MS);
        key_up(xs.dpy, "Escape");
        return status;
    }
};

TEST_F(DanseFormes, ShapesMoveOnBlackUntilAKey)
{
    plain_picture(GREEN);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(wait_for_shapes()) << "no shapes on a black page";
    Shot a = shot();
    EXPECT_EQ(a.count(GREEN), 0);
    EXPECT_TRUE(wait_until([&] { return shot().px != a.px; }, SETTLE_MS))
        << "the shapes stand still";
    EXPECT_EQ(shot().count(GREEN), 0) << "the background showed with no key";
    EXPECT_EQ(quit(), 0);
}

TEST_F(DanseFormes, EachKeyTogglesTheBackground)
{
    plain_picture(GREEN);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(wait_for_shapes());

    tap_key(xs.dpy, win, "a");
    ASSERT_TRUE(wait_for(GREEN, SHOWN)) << "the first key did not show the picture";
    sleep_ms(300);
    Shot shown = shot();
    EXPECT_GE(shown.count(GREEN), SHOWN) << "the picture went away by itself";
    EXPECT_LT(shown.count(GREEN), PIXELS) << "the shapes must lie above the picture";

    tap_key(xs.dpy, win, "space");
    ASSERT_TRUE(wait_for(GREEN, 0)) << "the second key did not hide the picture";
    sleep_ms(300);
    EXPECT_EQ(shot().count(GREEN), 0);

    tap_key(xs.dpy, win, "F1");
    EXPECT_TRUE(wait_for(GREEN, SHOWN)) << "the third key did not show it again";
    EXPECT_EQ(quit(), 0);
}

TEST_F(DanseFormes, AHeldKeyCountsOnce)
{
    hold_key_past_its_repeats(1500);
}

// The server writes a repeat's release and its press apart. Here it pauses
// after every release it writes, so a program that reads its events just then
// gets the release without its press, as on a busy machine. Even so, only about
// one repeat in twenty reaches the program in two reads, so the key is held
// for over a hundred repeats.
class SplitRepeats : public DanseFormes
{
  protected:
    SplitRepeats()
    {
        xserver_preload = RELEASE_PAUSE;
    }
};

TEST_F(SplitRepeats, AHeldKeyCountsOnceWhenItsRepeatsAreReadInTwo)
{
    hold_key_past_its_repeats(5000);
}

// Quadrants: green top-left and bottom-right, white in the other two.
struct Stretch {
    int w, h;
};

class PictureSizes : public DanseFormes, public ::testing::WithParamInterface<Stretch>
{
};

TEST_P(PictureSizes, ThePictureCoversTheWholeWindow)
{
    const Stretch s = GetParam();
    write_bmp(picture(), s.w, s.h,
              [&](int x, int y) { return (x < s.w / 2) == (y < s.h / 2) ? GREEN : WHITE; });
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(wait_for_shapes());
    tap_key(xs.dpy, win, "Return");
    ASSERT_TRUE(wait_for(GREEN, SHOWN));

    Shot sh = shot();
    int green = 0, white = 0, misplaced = 0;
    for (int y = 0; y < HEIGHT; y++)
        for (int x = 0; x < WIDTH; x++) {
            const bool green_quadrant = (x < WIDTH / 2) == (y < HEIGHT / 2);
            if (near(sh.at(x, y), GREEN)) {
                green++;
                misplaced += !green_quadrant;
            } else if (near(sh.at(x, y), WHITE)) {
                white++;
                misplaced += green_quadrant;
            }
        }
    EXPECT_EQ(misplaced, 0);
    EXPECT_GE(green, SHOWN / 2);
    EXPECT_GE(white, SHOWN / 2);
    EXPECT_EQ(quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Scaled, PictureSizes,
                         ::testing::Values(Stretch{400, 300}, Stretch{800, 600},
                                           Stretch{1600, 600}),
                         [](const auto &info) {
                             return std::to_string(info.param.w) + "x" +
                                    std::to_string(info.param.h);
                         });

TEST_F(DanseFormes, ACloseRequestIsIgnoredAndEscapeEnds)
{
    plain_picture(GREEN);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(wait_for_shapes());
    request_close(xs.dpy, win);
    EXPECT_EQ(wait_exit(p, 1500), -1) << "the program ended on a close request";
    Shot a = shot();
    EXPECT_TRUE(wait_until([&] { return shot().px != a.px; }, SETTLE_MS))
        << "the animation stopped after a close request";
    EXPECT_EQ(quit(), 0);
}

TEST_F(DanseFormes, EscapeWhileThePictureShowsEndsWithStatus0)
{
    plain_picture(GREEN);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(wait_for_shapes());
    tap_key(xs.dpy, win, "a");
    ASSERT_TRUE(wait_for(GREEN, SHOWN));
    EXPECT_EQ(quit(), 0);
    EXPECT_EQ(p.output, "") << "nothing is reported after a good run";
}

// Failed starts: the report comes on standard output, since the harness's PATH
// holds no xmessage.
class FailedStart : public DanseFormes
{
  protected:
    // Runs the program to its end and returns its report; the status must be 1.
    std::string report(const std::vector<std::string> &env = {}, bool with_display = true)
    {
        p = launch(DANSE_FORMES, dir, with_display ? xs.display : "", env);
        int status = wait_exit(p, EXIT_MS);
        EXPECT_EQ(status, 1) << p.output;
        return p.output;
    }
    std::string preload() const
    {
        return std::string("LD_PRELOAD=") + BOUNDARY;
    }
};

// The line number of a report "err CAUSE\nligne N\nfile F\n", or -1 when the
// output holds no such report.
int report_line(const std::string &out, const std::string &cause)
{
    std::smatch m;
    const std::regex re("err " + cause + "\nligne ([0-9]+)\nfile [^\n]*danse_formes\\.cpp\n");
    if (!std::regex_search(out, m, re))
        return -1;
    return std::stoi(m[1]);
}

TEST_F(FailedStart, WithoutAReadablePictureOneReportForAll)
{
    struct Case {
        const char *what;
        const char *bytes; // nullptr: no file at all
        bool refuse_page;
    } cases[] = {
        {"no image.bmp", nullptr, false},
        {"an empty image.bmp", "", false},
        {"a text file named image.bmp", "this is not a picture\n", false},
        {"no memory for the page", "", true},
    };
    int line = -1;
    for (const Case &c : cases) {
        unlink(picture().c_str());
        if (c.refuse_page)
            plain_picture(GREEN);
        else if (c.bytes)
            write_file(picture(), c.bytes);
        std::vector<std::string> env;
        if (c.refuse_page)
            env = {preload(), "BOUNDARY_REFUSE=create_bitmap"};
        std::string out = report(env);
        int n = report_line(out, "create page, fond");
        EXPECT_GT(n, 0) << c.what << ", the program said:\n" << out;
        if (line < 0)
            line = n;
        EXPECT_EQ(n, line) << c.what << ": one check covers the page and the picture";
    }
}

TEST_F(FailedStart, ARefusedModeGivesTheLibrarysReason)
{
    plain_picture(GREEN);
    std::string out = report(
        {preload(), "BOUNDARY_REFUSE=set_gfx_mode", "BOUNDARY_REASON=No 800x600 window today"});
    const int mode_line = report_line(out, "No 800x600 window today");
    EXPECT_GT(mode_line, 0) << out;

    out = report({preload(), "BOUNDARY_REFUSE=set_gfx_mode"});
    EXPECT_EQ(report_line(out, "Refused by test"), mode_line) << out;

    unlink(picture().c_str());
    out = report();
    const int picture_line = report_line(out, "create page, fond");
    EXPECT_GT(picture_line, 0) << out;
    EXPECT_NE(picture_line, mode_line) << "each report names its own line";
}

TEST_F(FailedStart, WithoutADisplayTheStartReportsNoCrash)
{
    plain_picture(GREEN);
    std::string out = report({}, false);
    EXPECT_GT(report_line(out, "allegro_init"), 0) << out;
}

TEST_F(FailedStart, RefusedKeyboardOrTimer)
{
    plain_picture(GREEN);
    for (const char *step : {"install_keyboard", "install_timer"}) {
        std::string out = report({preload(), std::string("BOUNDARY_REFUSE=") + step});
        EXPECT_GT(report_line(out, step), 0) << step << ", the program said:\n" << out;
        EXPECT_EQ(find_window(xs.dpy, WIDTH, HEIGHT, 0), 0u) << step;
    }
}

} // namespace
