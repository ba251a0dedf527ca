// One frame's work of danse_formes and its parts, in process, on the real
// 800x600 mode at 16 bits on a private X server: clear the page, stretch the
// picture over it, move and draw the shapes, copy the page to the screen.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "formes.h"
#include "xharness.h"

static constexpr int WIDTH = 800;
static constexpr int HEIGHT = 600;
static constexpr int DEPTH = 16;

static BITMAP *page;
static BITMAP *fond;
static t_obj O[NB_OBJ];

static void BM_Clear(benchmark::State &state)
{
    for (auto _ : state)
        clear_bitmap(page);
}
BENCHMARK(BM_Clear)->Unit(benchmark::kMicrosecond);

static void BM_Stretch(benchmark::State &state)
{
    for (auto _ : state)
        stretch_blit(fond, page, 0, 0, fond->w, fond->h, 0, 0, page->w, page->h);
}
BENCHMARK(BM_Stretch)->Unit(benchmark::kMicrosecond);

static void BM_MoveAll(benchmark::State &state)
{
    for (auto _ : state) {
        move_all(O);
        benchmark::DoNotOptimize(O);
    }
}
BENCHMARK(BM_MoveAll)->Unit(benchmark::kMicrosecond);

static void BM_AfficheAll(benchmark::State &state)
{
    for (auto _ : state)
        affiche_all(page, O);
}
BENCHMARK(BM_AfficheAll)->Unit(benchmark::kMicrosecond);

static void BM_BlitToScreen(benchmark::State &state)
{
    for (auto _ : state)
        blit(page, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
}
BENCHMARK(BM_BlitToScreen)->Unit(benchmark::kMicrosecond);

// The whole frame with the picture shown, pause left out; the goal is under
// a tenth of the 10 ms pause.
static void BM_FrameWithPicture(benchmark::State &state)
{
    for (auto _ : state) {
        clear_bitmap(page);
        stretch_blit(fond, page, 0, 0, fond->w, fond->h, 0, 0, page->w, page->h);
        move_all(O);
        affiche_all(page, O);
        blit(page, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    }
}
BENCHMARK(BM_FrameWithPicture)->Unit(benchmark::kMicrosecond);

// A gradient, so the stretch has real pixels to move.
static void paint(BITMAP *bmp)
{
    for (int y = 0; y < bmp->h; y++)
        for (int x = 0; x < bmp->w; x++)
            putpixel(bmp, x, y, makecol(255 * x / bmp->w, 255 * y / bmp->h, 128));
}

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    XServer xs = start_xserver();
    setenv("DISPLAY", xs.display.c_str(), 1);
    if (allegro_init() != 0) {
        fprintf(stderr, "frame_work: the library does not start: %s\n", allegro_error);
        return 1;
    }
    set_color_depth(DEPTH);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, WIDTH, HEIGHT, 0, 0) != 0) {
        fprintf(stderr, "frame_work: no %dx%d mode: %s\n", WIDTH, HEIGHT, allegro_error);
        return 1;
    }
    page = create_bitmap(SCREEN_W, SCREEN_H);
    fond = create_bitmap(WIDTH, HEIGHT);
    if (!page || !fond) {
        fprintf(stderr, "frame_work: no memory for the bitmaps\n");
        return 1;
    }
    paint(fond);
    srand(static_cast<unsigned>(time(nullptr)));
    init_all(O);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    destroy_bitmap(fond);
    destroy_bitmap(page);
    // The library lets go of the display before the server goes.
    allegro_exit();
    stop_xserver(xs);
    return 0;
}
