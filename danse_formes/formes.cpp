#include "formes.h"

#include <cstdlib>

// Shapes start at least this far from the right and bottom edges, whatever
// their size, so a large one may start past the edge.
static constexpr int MARGE = 100;

t_obj init()
{
    t_obj o;
    o.type = rand() % 3;
    o.tx = rand() % 100 + 5;
    o.ty = rand() % 100 + 5;
    if (o.type == CIRCL)
        o.tx = o.ty;
    o.dx = rand() % 11 - 5;
    o.dy = rand() % 11 - 5;
    o.x = rand() % (SCREEN_W - MARGE);
    o.y = rand() % (SCREEN_H - MARGE);
    // Drawn blue first, red last; only red takes the full range.
    int bleu = rand() % 128;
    int vert = rand() % 32;
    int rouge = rand() % 256;
    o.color = makecol(rouge, vert, bleu);
    return o;
}

void init_all(t_obj *t)
{
    for (int i = 0; i < NB_OBJ; i++)
        t[i] = init();
}

// A shape that crosses an edge keeps its position and only turns back, so the
// next move returns it exactly to where it was.
void move(t_obj *o)
{
    o->x += o->dx;
    if (o->x < 0 || o->x + o->tx > SCREEN_W)
        o->dx = -o->dx;
    o->y += o->dy;
    if (o->y < 0 || o->y + o->ty > SCREEN_H)
        o->dy = -o->dy;
}

void move_all(t_obj *t)
{
    for (int i = 0; i < NB_OBJ; i++)
        move(&t[i]);
}

void affiche(BITMAP *bmp, t_obj o)
{
    if (o.type == RECT)
        rectfill(bmp, o.x, o.y, o.x + o.tx, o.y + o.ty, o.color);
    else if (o.type == CIRCL)
        circlefill(bmp, o.x, o.y, o.tx, o.color);
    else if (o.type == TRIANG)
        rect(bmp, o.x, o.y, o.x + o.tx, o.y + o.ty, o.color);
}

void affiche_all(BITMAP *bmp, t_obj *t)
{
    for (int i = 0; i < NB_OBJ; i++)
        affiche(bmp, t[i]);
}
