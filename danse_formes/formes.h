// The moving shapes of danse_formes: one record per shape and the routines that
// set them up, move them and draw them.
#pragma once

#include <allegro.h>

// The shape kinds. TRIANG is drawn as an outlined rectangle; END counts the
// drawable kinds and is never given to a shape.
enum { RECT, CIRCL, TRIANG, END };

typedef struct obj {
    int type;
    int x;
    int y;
    int dx;
    int dy;
    int tx;
    int ty;
    int color;
} t_obj;

// How many shapes dance; every *_all routine handles exactly this many.
constexpr int NB_OBJ = 100;

t_obj init();
void init_all(t_obj *t);
void move(t_obj *o);
void move_all(t_obj *t);
void affiche(BITMAP *bmp, t_obj o);
void affiche_all(BITMAP *bmp, t_obj *t);
