// The point capture of cueille_traits: the store that the library's line and
// circle walks fill point by point, the walks themselves and the label display.
#pragma once

#include <allegro.h>

// Slots of the store. A walk on the 800x600 page hands over at most 1,692
// points, so the store never fills in use.
constexpr int NB_POINT_MAX = 10000;

// Every this many recorded points, starting with the first, one is labelled.
constexpr int PAS_ETIQUETTE = 9;

typedef struct point {
    int x;
    int y;
    int color;
} t_point;

typedef struct record {
    int nb_point;
    t_point pt[NB_POINT_MAX];
} t_record;

// The points of the last walk, in the order the library visited them.
extern t_record REC;

void cueille_point(BITMAP *bmp, int x, int y, int d);
void test_cueille_ligne(BITMAP *bmp);
void test_cueille_cercle(BITMAP *bmp);
void affiche(BITMAP *bmp);
