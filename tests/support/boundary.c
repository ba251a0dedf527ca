/* Loaded with LD_PRELOAD in front of the library, this makes the calls named
 * in BOUNDARY_REFUSE (a comma list) fail, as they would on a machine that
 * refuses them. Every other call goes to the library unchanged. */
#define _GNU_SOURCE
#include <allegro.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

static int refused(const char *name)
{
    const char *list = getenv("BOUNDARY_REFUSE");
    size_t len = strlen(name);
    while (list && *list) {
        if (strncmp(list, name, len) == 0 && (list[len] == ',' || list[len] == '\0'))
            return 1;
        list = strchr(list, ',');
        if (list)
            list++;
    }
    return 0;
}

static void *real(const char *name)
{
    return dlsym(RTLD_NEXT, name);
}

int set_gfx_mode(int card, int w, int h, int v_w, int v_h)
{
    static int (*next)(int, int, int, int, int);
    if (!next)
        next = (int (*)(int, int, int, int, int))real("set_gfx_mode");
    if (card != GFX_TEXT && refused("set_gfx_mode")) {
        const char *reason = getenv("BOUNDARY_REASON");
        ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, reason ? reason : "Refused by test");
        return -1;
    }
    return next(card, w, h, v_w, v_h);
}

/* Only the page is refused: a bitmap of the screen's size once a mode is set. */
BITMAP *create_bitmap(int w, int h)
{
    static BITMAP *(*next)(int, int);
    if (!next)
        next = (BITMAP * (*)(int, int)) real("create_bitmap");
    if (refused("create_bitmap") && SCREEN_W > 0 && w == SCREEN_W && h == SCREEN_H)
        return NULL;
    return next(w, h);
}

#define REFUSABLE(name)                                                                            \
    int name(void)                                                                                 \
    {                                                                                              \
        static int (*next)(void);                                                                  \
        if (!next)                                                                                 \
            next = (int (*)(void))real(#name);                                                     \
        return refused(#name) ? -1 : next();                                                       \
    }

REFUSABLE(install_keyboard)
REFUSABLE(install_timer)
REFUSABLE(install_mouse)
