// Drives a program as a person would: a private Xvfb, the program started in a
// working directory of its own, its window found, keys pressed and released
// through the X server, and the window's pixels read back.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// A private virtual X server, one per test, so tests can run side by side.
struct XServer {
    pid_t pid = -1;
    std::string display; // ":N"
    Display *dpy = nullptr;
};
constexpr int XSERVER_DEPTH = 24;
// `preload`, when not empty, is a library that the server runs with (LD_PRELOAD).
XServer start_xserver(int depth = XSERVER_DEPTH, const std::string &preload = "");
void stop_xserver(XServer &xs);

// A program started by a test. Its standard output and error are collected
// into `output` by wait_exit.
struct Launched {
    pid_t pid = -1;
    int out_fd = -1;
    std::string output;
};

// Starts `program` in `cwd`. DISPLAY is set to `display` (left unset when it
// is empty), and PATH holds no xmessage, so the library writes its messages to
// standard output. `extra_env` entries ("NAME=value") are added last.
Launched launch(const std::string &program, const std::string &cwd, const std::string &display,
                const std::vector<std::string> &extra_env = {});
// Waits up to timeout_ms. Returns the exit status, 128 + signal for a program
// killed by a signal, or -1 when it still runs (it is then left running).
int wait_exit(Launched &p, int timeout_ms);
// Kills and reaps a program that is still running.
void kill_program(Launched &p);

// Polls `done` every few milliseconds until it holds or timeout_ms passes.
bool wait_until(const std::function<bool()> &done, int timeout_ms);

// The first mapped top-level window of this size, or 0 after timeout_ms.
Window find_window(Display *dpy, int w, int h, int timeout_ms);

// Keys go to `win`: it is given the input focus first.
void key_down(Display *dpy, Window win, const char *keysym_name);
void key_up(Display *dpy, const char *keysym_name);
// Presses and releases, holding the key for hold_ms.
void tap_key(Display *dpy, Window win, const char *keysym_name, int hold_ms = 40);
// The window manager's close request (WM_DELETE_WINDOW), as a close button sends it.
void request_close(Display *dpy, Window win);

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb &) const = default;
};
// Channels differ by no more than `tol` (the 16-bit modes drop low bits).
bool near(Rgb a, Rgb b, int tol = 8);

struct Shot {
    int w = 0, h = 0;
    std::vector<Rgb> px;
    Rgb at(int x, int y) const
    {
        return px[static_cast<size_t>(y) * w + x];
    }
    // How many pixels are near `c`.
    int count(Rgb c, int tol = 8) const;
};
Shot grab(Display *dpy, Window win);

// A fresh empty directory under /tmp, and its removal with all it holds.
std::string make_temp_dir();
void remove_tree(const std::string &dir);
