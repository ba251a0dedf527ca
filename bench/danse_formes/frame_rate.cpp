// frame_rate [SECONDS [DEPTH]]: runs the real danse_formes on a private X
// server (24 bits per pixel unless DEPTH says otherwise) with a generated
// 800x600 picture, shows the picture with one key, lets it run, holds Escape,
// and prints its frames per second and one frame's own work, as the rest probe
// preloaded in front of the library measured them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bmp_writer.h"
#include "xharness.h"

static constexpr int WIDTH = 800;
static constexpr int HEIGHT = 600;
static constexpr int START_MS = 10000;
static constexpr int EXIT_MS = 10000;
static constexpr int DEFAULT_SECONDS = 5;
static constexpr int DEFAULT_X_DEPTH = 24;
// The goals: the 10 ms pause holds, and the work costs under a tenth of it.
static constexpr double MAX_FPS = 100.0;
static constexpr double MIN_FPS = 90.0;

// A gradient, so the stretch has real pixels to move.
static bool write_picture(const std::string &path)
{
    try {
        write_bytes(path, make_bmp24(WIDTH, HEIGHT, [](int x, int y) {
                        return Colour{128, 255 * x / WIDTH, 255 * y / HEIGHT};
                    }));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

static double mean(const std::vector<double> &v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return sum / static_cast<double>(v.size());
}

static double p99(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : DEFAULT_SECONDS;
    const int x_depth = argc > 2 ? atoi(argv[2]) : DEFAULT_X_DEPTH;
    XServer xs = start_xserver(x_depth);
    const std::string dir = make_temp_dir();
    const std::string figures = dir + "/frames.txt";
    int status = 1;

    if (!write_picture(dir + "/image.bmp")) {
        fprintf(stderr, "frame_rate: cannot write the picture in %s\n", dir.c_str());
    } else {
        Launched p = launch(DANSE_FORMES, dir, xs.display,
                            {std::string("LD_PRELOAD=") + REST_PROBE, "REST_PROBE_OUT=" + figures});
        Window win = find_window(xs.dpy, WIDTH, HEIGHT, START_MS);
        if (!win) {
            wait_exit(p, 100);
            fprintf(stderr, "frame_rate: no window; the program said:\n%s", p.output.c_str());
            kill_program(p);
        } else {
            tap_key(xs.dpy, win, "a");
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            key_down(xs.dpy, win, "Escape");
            int exit_status = wait_exit(p, EXIT_MS);
            key_up(xs.dpy, "Escape");
            if (exit_status != 0) {
                fprintf(stderr, "frame_rate: the program ended with %d:\n%s", exit_status,
                        p.output.c_str());
                kill_program(p);
            } else {
                status = 0;
            }
        }
    }

    long frames = 0;
    double elapsed = 0;
    std::vector<double> work, pause;
    std::ifstream in(figures);
    std::string word;
    if (status == 0 && in >> word >> frames >> word >> elapsed) {
        double work_us, pause_us;
        while (in >> work_us >> pause_us) {
            work.push_back(work_us / 1000.0);
            pause.push_back(pause_us / 1000.0);
        }
    }
    remove_tree(dir);
    stop_xserver(xs);
    if (status != 0)
        return status;
    if (frames < 1 || elapsed <= 0 || work.empty()) {
        fprintf(stderr, "frame_rate: no frame with the picture shown was measured\n");
        return 1;
    }

    const double fps = frames / elapsed;

    printf("frames measured: %ld over %.2f s, picture shown, X server at %d bits\n", frames,
           elapsed, x_depth);
    printf("frames per second: %.1f\n", fps);
    printf("frame work: %.3f ms (mean), %.3f ms (p99)\n", mean(work), p99(work));
    printf("pause: %.3f ms (mean), %.3f ms (p99)\n", mean(pause), p99(pause));
    printf("goal %.0f..%.0f frames per second: %s\n", MIN_FPS, MAX_FPS,
           fps >= MIN_FPS && fps <= MAX_FPS ? "met" : "NOT MET");
    return 0;
}
