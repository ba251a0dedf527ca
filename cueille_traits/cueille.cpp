#include "cueille.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

static_assert(sizeof(int) == sizeof(std::int32_t), "the store holds 32-bit fields");

// Red stops one short of full: its divisor is 255, not 256.
static constexpr int NB_BLEU = 64;
static constexpr int NB_VERT = 128;
static constexpr int NB_ROUGE = 255;

t_record REC;

// Handed to do_line and do_circle, which call it once per visited point.
void cueille_point(BITMAP *, int x, int y, int)
{
    int pos = REC.nb_point;
    // A full store keeps what it holds; nothing goes past the last slot.
    if (pos >= NB_POINT_MAX)
        return;
    REC.pt[pos].x = x;
    REC.pt[pos].y = y;
    // One draw per statement: the order blue, green, red is what the
    // generator's sequence decides.
    int b = rand() % NB_BLEU;
    int g = rand() % NB_VERT;
    int r = rand() % NB_ROUGE;
    REC.pt[pos].color = makecol(r, g, b);
    // Counted only once the slot is complete.
    REC.nb_point++;
}

void test_cueille_ligne(BITMAP *bmp)
{
    int x1 = rand() % bmp->w;
    int y1 = rand() % bmp->h;
    int x2 = rand() % bmp->w;
    int y2 = rand() % bmp->h;
    memset(&REC, 0, sizeof REC);
    do_line(bmp, x1, y1, x2, y2, 0, cueille_point);
}

void test_cueille_cercle(BITMAP *bmp)
{
    memset(&REC, 0, sizeof REC);
    // The radius stays one short of half the height, so the circle keeps
    // inside the page.
    int radius = rand() % (bmp->h / 2 - 1) + 1;
    int x = bmp->w / 2;
    int y = bmp->h / 2;
    do_circle(bmp, x, y, radius, 0, cueille_point);
}

void affiche(BITMAP *bmp)
{
    clear_bitmap(bmp);
    // The count is trusted only up to the store's capacity.
    for (int i = 0; i < REC.nb_point && i < NB_POINT_MAX; i += PAS_ETIQUETTE)
        textprintf_ex(bmp, font, REC.pt[i].x, REC.pt[i].y, REC.pt[i].color, -1, "x=%d, y=%d",
                      REC.pt[i].x, REC.pt[i].y);
    blit(bmp, screen, 0, 0, 0, 0, bmp->w, bmp->h);
}
