// cueille_traits as a person meets it: started on a private X server, keys
// pressed through that server, its window's pixels read back.
//
// The program seeds its generator with the clock's second, so the test tries
// every second that the start can have used and replays the walks with the
// program's own routines to know what each key must show.

// GoogleTest comes before Xlib, whose macros would clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <allegro.h>
#include <sched.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cueille.h"
#include "program_fixture.h"
#include "xharness.h"

namespace
{

constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;
constexpr int START_MS = 20000;
constexpr int SHOW_MS = 10000;
constexpr int EXIT_MS = 10000;
// Long enough for the program to have answered a close request if it ever would.
constexpr int IGNORED_MS = 1500;
constexpr int SETTLE_MS = 500;
constexpr int PAINT_TRIES = 5;
constexpr int BUFFERED_ESCAPE_TRIES = 3;
constexpr Rgb BLACK{0, 0, 0};
constexpr Rgb WHITE{255, 255, 255};

// What the program must show after each key, as 8-bit palette indices.
using Frame = std::vector<unsigned char>;

enum Key { F1, F2, OTHER };

// The pages that the given keys must leave, with the generator seeded by `seed`.
std::vector<Frame> replay(unsigned seed, const std::vector<Key> &keys)
{
    BITMAP *page = create_bitmap(WIDTH, HEIGHT);
    std::vector<Frame> frames;
    memset(&REC, 0, sizeof REC);
    srand(seed);
    for (Key k : keys) {
        if (k == F1)
            test_cueille_ligne(page);
        else if (k == F2)
            test_cueille_cercle(page);
        clear_bitmap(page);
        for (int i = 0; i < REC.nb_point; i += PAS_ETIQUETTE)
            textprintf_ex(page, font, REC.pt[i].x, REC.pt[i].y, REC.pt[i].color, -1, "x=%d, y=%d",
                          REC.pt[i].x, REC.pt[i].y);
        Frame f(WIDTH * HEIGHT);
        for (int y = 0; y < HEIGHT; y++)
            memcpy(&f[y * WIDTH], page->line[y], WIDTH);
        frames.push_back(f);
    }
    destroy_bitmap(page);
    return frames;
}

Rgb shown_colour(int index)
{
    const RGB &c = default_palette[index];
    return {c.r * 255 / 63, c.g * 255 / 63, c.b * 255 / 63};
}

bool shows(const Shot &s, const Frame &f)
{
    if (s.w != WIDTH || s.h != HEIGHT)
        return false;
    for (int i = 0; i < WIDTH * HEIGHT; i++)
        if (!near(s.px[i], shown_colour(f[i])))
            return false;
    return true;
}

int labelled_pixels(const Frame &f)
{
    int n = 0;
    for (unsigned char c : f)
        n += c != 0;
    return n;
}

// Sends press and release in one go, so the key reaches the buffer while
// the program hardly has a moment to see it held.
void tap_at_once(Display *dpy, Window win, const char *keysym_name)
{
    KeyCode code = XKeysymToKeycode(dpy, XStringToKeysym(keysym_name));
    XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XSync(dpy, False);
}

class Program : public ProgramTest
{
  protected:
    Window win = 0;
    std::vector<unsigned> seeds;

    void start(bool on_one_cpu = false, const std::vector<std::string> &env = {})
    {
        cpu_set_t all, one;
        sched_getaffinity(0, sizeof all, &all);
        if (on_one_cpu) {
            CPU_ZERO(&one);
            for (int c = 0; c < CPU_SETSIZE; c++)
                if (CPU_ISSET(c, &all)) {
                    CPU_SET(c, &one);
                    break;
                }
            // The program and every thread it starts inherit this.
            sched_setaffinity(0, sizeof one, &one);
        }
        time_t first = time(nullptr);
        p = launch(CUEILLE_TRAITS, dir, xs.display, env);
        sched_setaffinity(0, sizeof all, &all);
        win = find_window(xs.dpy, WIDTH, HEIGHT, START_MS);
        ASSERT_NE(win, 0u) << "no 800x600 window";
        for (time_t t = first; t <= time(nullptr); t++)
            seeds.push_back(static_cast<unsigned>(t));
    }

    bool running()
    {
        return p.pid > 0 && wait_exit(p, 0) == -1;
    }

    // Polls the window until `test` holds of it; gives up once the program is gone.
    bool await_window(const std::function<bool(const Shot &)> &test)
    {
        bool held = false;
        wait_until(
            [&] {
                if (!running())
                    return true;
                try {
                    held = test(grab(xs.dpy, win));
                } catch (const std::runtime_error &) {
                    // An ending program takes its window down before its process ends.
                    if (wait_exit(p, EXIT_MS) == -1)
                        throw;
                    return true;
                }
                return held;
            },
            SHOW_MS);
        return held;
    }

    // Waits until the window shows what one of the start seconds gives for
    // `keys`; returns that seed, 0 when none showed.
    unsigned await_seed(const std::vector<Key> &keys)
    {
        std::vector<Frame> last;
        for (unsigned s : seeds)
            last.push_back(replay(s, keys).back());
        unsigned found = 0;
        await_window([&](const Shot &shot) {
            for (size_t i = 0; i < seeds.size(); i++)
                if (shows(shot, last[i])) {
                    found = seeds[i];
                    return true;
                }
            return false;
        });
        return found;
    }

    bool await_frame(const Frame &f)
    {
        return await_window([&](const Shot &shot) { return shows(shot, f); });
    }

    bool await_all(Rgb c)
    {
        return await_window([&](const Shot &shot) { return shot.count(c, 0) == WIDTH * HEIGHT; });
    }

    bool all_white()
    {
        return grab(xs.dpy, win).count(WHITE, 0) == WIDTH * HEIGHT;
    }

    // Paints over the window from outside, so the next display shows as a
    // change. While the window opens the library still redraws it on its own;
    // a paint counts once it has stayed a while.
    void paint_white()
    {
        for (int tries = 0; tries < PAINT_TRIES; tries++) {
            GC gc = XCreateGC(xs.dpy, win, 0, nullptr);
            XSetForeground(xs.dpy, gc, WhitePixel(xs.dpy, DefaultScreen(xs.dpy)));
            // The library draws in a child of its top-level window.
            XSetSubwindowMode(xs.dpy, gc, IncludeInferiors);
            XFillRectangle(xs.dpy, win, gc, 0, 0, WIDTH, HEIGHT);
            XFreeGC(xs.dpy, gc);
            XSync(xs.dpy, False);
            if (wait_until([&] { return all_white(); }, SETTLE_MS) &&
                !wait_until([&] { return !all_white(); }, SETTLE_MS))
                return;
        }
        FAIL() << "the window never kept a paint from outside";
    }

    void escape_ends_with_status_0()
    {
        ASSERT_TRUE(running()) << "the program ended before Escape: " << p.output;
        key_down(xs.dpy, win, "Escape");
        int status = wait_exit(p, EXIT_MS);
        key_up(xs.dpy, "Escape");
        EXPECT_EQ(status, 0) << p.output;
    }
};

TEST_F(Program, F1ThenF2ThenAnotherKeyShowOnlyTheirLabels)
{
    ASSERT_NO_FATAL_FAILURE(start());

    tap_key(xs.dpy, win, "F1");
    unsigned seed = await_seed({F1});
    ASSERT_NE(seed, 0u) << "F1 did not show the labels of the line of any start second";

    const std::vector<Frame> want = replay(seed, {F1, F2, OTHER, F2});
    EXPECT_GT(labelled_pixels(want[0]), 0);
    tap_key(xs.dpy, win, "F2");
    EXPECT_TRUE(await_frame(want[1])) << "F2 did not replace the line's labels by the circle's";

    ASSERT_NO_FATAL_FAILURE(paint_white());
    tap_key(xs.dpy, win, "a");
    EXPECT_TRUE(await_frame(want[2])) << "another key did not show the same labels again";

    // A new circle from where the generator stood: the other key drew nothing.
    tap_key(xs.dpy, win, "F2");
    EXPECT_TRUE(await_frame(want[3])) << "the second F2 did not show the next circle";

    escape_ends_with_status_0();
}

TEST_F(Program, AFirstKeyOtherThanF1OrF2ShowsABlackWindow)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(paint_white());
    tap_key(xs.dpy, win, "space");
    EXPECT_TRUE(await_all(BLACK)) << "the window is not black after the first key";
    escape_ends_with_status_0();
}

TEST_F(Program, AnEscapeTakenFromTheKeyBufferIsHandledAsAnyKey)
{
    // On one processor the library's input thread mostly handles press and
    // release in one turn, before the key loop runs again: the loop then never
    // sees Escape held, only the key in the buffer. Under load it may still
    // catch the key held and end, as it should; only a program that ends on
    // every try takes a buffered Escape for the end.
    for (int attempt = 0; attempt < BUFFERED_ESCAPE_TRIES; attempt++) {
        seeds.clear();
        ASSERT_NO_FATAL_FAILURE(start(true));
        tap_key(xs.dpy, win, "F2");
        unsigned seed = await_seed({F2});
        ASSERT_NE(seed, 0u) << "F2 did not show the labels of the circle of any start second";
        const std::vector<Frame> want = replay(seed, {F2, OTHER, F2});

        ASSERT_NO_FATAL_FAILURE(paint_white());
        tap_at_once(xs.dpy, win, "Escape");
        const bool redrawn = await_frame(want[1]);
        if (!running())
            continue;
        EXPECT_TRUE(redrawn) << "the Escape read from the buffer did not redraw";

        tap_key(xs.dpy, win, "F2");
        EXPECT_TRUE(await_frame(want[2]))
            << "the buffered Escape walked or drew from the generator";
        escape_ends_with_status_0();
        return;
    }
    FAIL() << "a buffered Escape ended the program on every try";
}

TEST_F(Program, RunsWithoutAMouse)
{
    // The mouse is never read, so a mouse driver that does not start changes nothing.
    ASSERT_NO_FATAL_FAILURE(
        start(false, {std::string("LD_PRELOAD=") + BOUNDARY, "BOUNDARY_REFUSE=install_mouse"}));
    tap_key(xs.dpy, win, "F1");
    EXPECT_NE(await_seed({F1}), 0u) << "F1 did not show the labels of the line of any start second";
    escape_ends_with_status_0();
}

TEST_F(Program, IgnoresACloseRequestAndEndsOnEscape)
{
    ASSERT_NO_FATAL_FAILURE(start());
    request_close(xs.dpy, win);
    EXPECT_EQ(wait_exit(p, IGNORED_MS), -1) << "the close request ended the program";
    ASSERT_TRUE(running());
    escape_ends_with_status_0();
}

struct FailedStart {
    const char *refuse; // the library call that the boundary refuses, or none
    bool display;
    const char *cause;
};

class StartFailure : public ProgramTest, public ::testing::WithParamInterface<FailedStart>
{
};

TEST_P(StartFailure, ReportsItsCauseAndEndsWithStatus1)
{
    const FailedStart &f = GetParam();
    std::vector<std::string> env;
    if (f.refuse) {
        env.push_back(std::string("LD_PRELOAD=") + BOUNDARY);
        env.push_back(std::string("BOUNDARY_REFUSE=") + f.refuse);
        env.push_back("BOUNDARY_REASON=reason of the library");
    }
    p = launch(CUEILLE_TRAITS, dir, f.display ? xs.display : "", env);
    int status = wait_exit(p, EXIT_MS);
    if (status == -1)
        kill_program(p);
    EXPECT_EQ(status, 1) << p.output;
    EXPECT_NE(p.output.find(std::string("Error : \n") + f.cause + "\n"), std::string::npos)
        << p.output;
    // The cause alone: not the library's own words.
    EXPECT_EQ(p.output.find("reason of the library"), std::string::npos) << p.output;
}

INSTANTIATE_TEST_SUITE_P(Causes, StartFailure,
                         ::testing::Values(FailedStart{"set_gfx_mode", true, "gfx_mode"},
                                           FailedStart{"create_bitmap", true, "create_bitmap page"},
                                           FailedStart{"install_keyboard", true,
                                                       "install_keyboard"},
                                           FailedStart{nullptr, false, "allegro_init"}),
                         [](const auto &info) {
                             std::string name = info.param.cause;
                             for (char &c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

} // namespace

// A window that went away with a failing program must fail the test, not end it.
static int ignore_x_error(Display *, XErrorEvent *)
{
    return 0;
}

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    XSetErrorHandler(ignore_x_error);
    // The expected pages need makecol and the font, not a display: the
    // library without a system, with the palette that the 8-bit mode sets.
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 1;
    set_palette(default_palette);
    return RUN_ALL_TESTS();
}
