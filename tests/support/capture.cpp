// capture OUT.ppm PROGRAM WORKDIR [KEY...]: runs PROGRAM in WORKDIR on a
// private virtual X server, presses the keys (X keysym names) one after the
// other, saves the window as a binary PPM picture and ends the program with Escape.
#include "xharness.h"

#include <chrono>
#include <cstdio>
#include <thread>

static constexpr int WIDTH = 800;
static constexpr int HEIGHT = 600;
static constexpr int START_MS = 5000;
static constexpr int SETTLE_MS = 400;

static void settle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(SETTLE_MS));
}

static bool write_ppm(const char *path, const Shot &s)
{
    FILE *f = fopen(path, "wb");
    if (!f)
        return false;
    fprintf(f, "P6\n%d %d\n255\n", s.w, s.h);
    for (const Rgb &p : s.px) {
        unsigned char rgb[3] = {static_cast<unsigned char>(p.r), static_cast<unsigned char>(p.g),
                                static_cast<unsigned char>(p.b)};
        fwrite(rgb, 1, 3, f);
    }
    return fclose(f) == 0;
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: capture OUT.ppm PROGRAM WORKDIR [KEY...]\n");
        return 2;
    }
    XServer xs = start_xserver();
    Launched p = launch(argv[2], argv[3], xs.display);
    Window win = find_window(xs.dpy, WIDTH, HEIGHT, START_MS);
    if (!win) {
        wait_exit(p, SETTLE_MS);
        fprintf(stderr, "capture: no window appeared\n%s", p.output.c_str());
        kill_program(p);
        stop_xserver(xs);
        return 1;
    }
    settle();
    for (int i = 4; i < argc; i++) {
        tap_key(xs.dpy, win, argv[i]);
        settle();
    }
    bool written = write_ppm(argv[1], grab(xs.dpy, win));
    key_down(xs.dpy, win, "Escape");
    if (wait_exit(p, START_MS) < 0)
        kill_program(p);
    key_up(xs.dpy, "Escape");
    stop_xserver(xs);
    if (!written)
        fprintf(stderr, "capture: cannot write %s\n", argv[1]);
    return written ? 0 : 1;
}
