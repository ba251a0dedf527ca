/*
 * Runs a private Xvfb and the programs under test as child processes, gathers their output through
 * a pipe, finds their window, sends keys through XTest and reads the window's pixels back as 8-bit
 * RGB. start_xserver comes first: the Display it opens is the one that find_window, the key
 * functions, request_close and grab take. A launched program's pipe is non-blocking and is emptied
 * by drain; wait_exit and kill_program close it once the process is reaped and set pid and out_fd
 * to -1.
 */
#include "xharness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char **environ;

static constexpr int POLL_MS = 10;
// A directory that holds no xmessage, so the library prints its messages.
static constexpr const char *PATH_WITHOUT_XMESSAGE = "/nonexistent";

static void sleep_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Xvfb picks a free display and writes its number and a newline to the descriptor given to
// -displayfd; the parent reads it one byte at a time. If exec fails the child exits with 127, the
// write end closes, the read sees end of file and the empty number throws.
XServer start_xserver(int depth, const std::string &preload)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    std::string screen = "1024x768x" + std::to_string(depth);
    pid_t pid = fork();
    if (pid == 0) {
        // The server is killed if the test process dies first, so none is left behind.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(fds[0]);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        if (!preload.empty())
            setenv("LD_PRELOAD", preload.c_str(), 1);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
        _exit(127);
    }
    // The parent's write end must be closed, or the read would never see end of file when Xvfb
    // fails to start.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty())
        throw std::runtime_error("Xvfb did not start");
    XServer xs;
    xs.pid = pid;
    xs.display = ":" + number;
    xs.dpy = XOpenDisplay(xs.display.c_str());
    if (!xs.dpy)
        throw std::runtime_error("cannot open " + xs.display);
    return xs;
}

void stop_xserver(XServer &xs)
{
    if (xs.dpy)
        XCloseDisplay(xs.dpy);
    xs.dpy = nullptr;
    // waitpid blocks until the server has gone; pid -1 afterwards makes a second call do nothing.
    if (xs.pid > 0) {
        kill(xs.pid, SIGTERM);
        waitpid(xs.pid, nullptr, 0);
    }
    xs.pid = -1;
}

Launched launch(const std::string &program, const std::string &cwd, const std::string &display,
                const std::vector<std::string> &extra_env)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(fds[0]);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[1]);
        // Standard input is /dev/null, so a program that reads it gets end of file at once.
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        // Exit code 126 for a bad directory and 127 for a failed exec let wait_exit's caller tell
        // the two apart.
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        if (display.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", display.c_str(), 1);
        setenv("PATH", PATH_WITHOUT_XMESSAGE, 1);
        // putenv keeps the pointer; the strings of extra_env stay alive in the child until execle
        // hands environ on.
        for (const std::string &e : extra_env)
            putenv(const_cast<char *>(e.c_str()));
        execle(program.c_str(), program.c_str(), static_cast<char *>(nullptr), environ);
        _exit(127);
    }
    close(fds[1]);
    // Non-blocking, so drain returns with EAGAIN when the pipe is empty instead of waiting on a
    // program that still runs.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    Launched p;
    p.pid = pid;
    p.out_fd = fds[0];
    return p;
}

static void drain(Launched &p)
{
    char buf[4096];
    ssize_t n;
    // Stops at end of file (0) or when nothing is waiting (-1).
    while (p.out_fd >= 0 && (n = read(p.out_fd, buf, sizeof buf)) > 0)
        p.output.append(buf, static_cast<size_t>(n));
}

// For example exit(3) gives 3 and a SIGKILL (9) gives 137.
static int decode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

int wait_exit(Launched &p, int timeout_ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Draining on each round keeps a talkative program from blocking on a full pipe.
        drain(p);
        int status;
        if (waitpid(p.pid, &status, WNOHANG) == p.pid) {
            // The write end closes with the process; what is left in the pipe is still ours.
            pollfd pfd{p.out_fd, POLLIN, 0};
            // Each poll waits up to 100 ms; the loop ends on a timeout or when a drain adds
            // nothing, which is end of file.
            while (poll(&pfd, 1, 100) > 0 && (pfd.revents & POLLIN)) {
                size_t before = p.output.size();
                drain(p);
                if (p.output.size() == before)
                    break;
            }
            close(p.out_fd);
            p.out_fd = -1;
            p.pid = -1;
            return decode(status);
        }
        // On timeout pid and out_fd are left as they are, so kill_program can still end it.
        if (std::chrono::steady_clock::now() >= until)
            return -1;
        sleep_ms(POLL_MS);
    }
}

void kill_program(Launched &p)
{
    if (p.pid > 0) {
        // SIGKILL cannot be caught, so the waitpid that follows does return.
        kill(p.pid, SIGKILL);
        waitpid(p.pid, nullptr, 0);
        p.pid = -1;
    }
    drain(p);
    if (p.out_fd >= 0)
        close(p.out_fd);
    p.out_fd = -1;
}

bool wait_until(const std::function<bool()> &done, int timeout_ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        sleep_ms(POLL_MS);
    }
}

static Window sized_top_level(Display *dpy, int w, int h)
{
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    // Only direct children of the root are looked at; the first viewable one of exactly w by h
    // wins.
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n))
        return 0;
    for (unsigned i = 0; i < n && !found; i++) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable &&
            a.width == w && a.height == h)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

Window find_window(Display *dpy, int w, int h, int timeout_ms)
{
    Window win = 0;
    // The lambda stores each attempt in win, so after a timeout win holds the last result, 0.
    wait_until([&] { return (win = sized_top_level(dpy, w, h)) != 0; }, timeout_ms);
    return win;
}

static KeyCode keycode(Display *dpy, const char *keysym_name)
{
    KeySym sym = XStringToKeysym(keysym_name);
    if (sym == NoSymbol)
        throw std::runtime_error(std::string("no such key: ") + keysym_name);
    return XKeysymToKeycode(dpy, sym);
}

void key_down(Display *dpy, Window win, const char *keysym_name)
{
    // The focus is set with every press so the fake key goes to win and not to whatever window
    // last had it.
    XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
    XTestFakeKeyEvent(dpy, keycode(dpy, keysym_name), True, CurrentTime);
    // XSync makes the server handle the press before returning, so tap_key's hold is timed from
    // the press itself.
    XSync(dpy, False);
}

void key_up(Display *dpy, const char *keysym_name)
{
    XTestFakeKeyEvent(dpy, keycode(dpy, keysym_name), False, CurrentTime);
    XSync(dpy, False);
}

void tap_key(Display *dpy, Window win, const char *keysym_name, int hold_ms)
{
    key_down(dpy, win, keysym_name);
    sleep_ms(hold_ms);
    key_up(dpy, keysym_name);
}

void request_close(Display *dpy, Window win)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = win;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    // Sent straight to win with an empty event mask, which delivers it to the client that made the
    // window.
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, win, False, NoEventMask, &ev);
    XSync(dpy, False);
}

bool near(Rgb a, Rgb b, int tol)
{
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

int Shot::count(Rgb c, int tol) const
{
    int n = 0;
    for (const Rgb &p : px)
        n += near(p, c, tol);
    return n;
}

// The value of one channel scaled to 0..255, whatever its mask's width.
static int channel(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    // For a 16-bit red mask 0xF800: shift 11, max 31; a red field of 31 gives 255 and one of 16
    // gives 16*255/31 = 131.
    int shift = __builtin_ctzl(mask);
    unsigned long max = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

Shot grab(Display *dpy, Window win)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, win, &a))
        throw std::runtime_error("the window is gone");
    XImage *img = XGetImage(dpy, win, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img)
        throw std::runtime_error("XGetImage failed");
    Shot s;
    s.w = a.width;
    s.h = a.height;
    // Pixels are stored row by row, index y*w + x, the order Shot::at reads them in.
    s.px.resize(static_cast<size_t>(s.w) * s.h);
    for (int y = 0; y < s.h; y++)
        for (int x = 0; x < s.w; x++) {
            unsigned long p = XGetPixel(img, x, y);
            s.px[static_cast<size_t>(y) * s.w + x] = {
                channel(p, img->red_mask), channel(p, img->green_mask), channel(p, img->blue_mask)};
        }
    XDestroyImage(img);
    return s;
}

std::string make_temp_dir()
{
    // mkdtemp overwrites the XXXXXX in place, so the name must be a writable array.
    char name[] = "/tmp/xharness-XXXXXX";
    if (!mkdtemp(name))
        throw std::runtime_error("mkdtemp");
    return name;
}

void remove_tree(const std::string &dir)
{
    std::error_code ec;
    // The error_code overload reports failures instead of throwing; they are ignored, and a
    // missing directory is not an error.
    std::filesystem::remove_all(dir, ec);
}
