// How long cueille_traits takes from an F2 key to the finished copy on the
// screen, for the largest circle the page allows: radius 299, 1,692 points and
// 188 labels. Runs in the program's own mode: 800x600 windowed at the default
// depth, on the display in $DISPLAY. Goal: under 1 ms.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "cueille.h"

static constexpr int LARGEUR = 800;
static constexpr int HAUTEUR = 600;
static constexpr int PLUS_GRAND_RAYON = HAUTEUR / 2 - 1;

static BITMAP *page;

// The first seed whose first draw gives the largest radius.
static unsigned graine_du_plus_grand_cercle()
{
    unsigned s = 1;
    for (;; s++) {
        srand(s);
        if (rand() % (HAUTEUR / 2 - 1) + 1 == PLUS_GRAND_RAYON)
            return s;
    }
}

static void touche_f2_plus_grand_cercle(benchmark::State &state)
{
    const unsigned graine = graine_du_plus_grand_cercle();
    for (auto _ : state) {
        state.PauseTiming();
        srand(graine);
        state.ResumeTiming();
        test_cueille_cercle(page);
        affiche(page);
    }
    state.counters["points"] = REC.nb_point;
    state.counters["labels"] = (REC.nb_point + PAS_ETIQUETTE - 1) / PAS_ETIQUETTE;
}
BENCHMARK(touche_f2_plus_grand_cercle)->Unit(benchmark::kMicrosecond);

// The two halves of the figure above, to see where the time goes.
static void marche_seule(benchmark::State &state)
{
    const unsigned graine = graine_du_plus_grand_cercle();
    for (auto _ : state) {
        state.PauseTiming();
        srand(graine);
        state.ResumeTiming();
        test_cueille_cercle(page);
    }
}
BENCHMARK(marche_seule)->Unit(benchmark::kMicrosecond);

static void affichage_seul(benchmark::State &state)
{
    srand(graine_du_plus_grand_cercle());
    test_cueille_cercle(page);
    for (auto _ : state)
        affiche(page);
}
BENCHMARK(affichage_seul)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (allegro_init() != 0 || set_gfx_mode(GFX_AUTODETECT_WINDOWED, LARGEUR, HAUTEUR, 0, 0) != 0) {
        fprintf(stderr, "bench_cueille needs an X display in $DISPLAY: %s\n", allegro_error);
        return 1;
    }
    page = create_bitmap(SCREEN_W, SCREEN_H);
    if (!page)
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    destroy_bitmap(page);
    return 0;
}
