// danse_formes: 100 shapes bounce in an 800x600 window; every key shows or
// hides the background picture "image.bmp"; Escape ends.
#include <allegro.h>

#include <cstdlib>
#include <ctime>

#include "fond.h"
#include "formes.h"

#ifdef ALLEGRO_WITH_XWINDOWS
#include <X11/XKBlib.h>
#include <xalleg.h>
#endif

static constexpr int LARGEUR = 800;
static constexpr int HAUTEUR = 600;
static constexpr int PROFONDEUR = 16;
static constexpr int PAUSE_MS = 10;
static constexpr const char *FICHIER_FOND = "image.bmp";

// Where the library could not start, it says nothing in allegro_error; the
// step's name then stands in for the reason.
static const char *raison(const char *etape)
{
    return allegro_error[0] ? allegro_error : etape;
}

// Reports a failed start and ends the process with status 1.
[[noreturn]] static void echec_demarrage(const char *cause, int ligne)
{
    // A library that never started crashes on a mode switch, and is in text
    // mode anyway.
    if (system_driver)
        set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    allegro_message("err %s\nligne %d\nfile %s\n", cause, ligne, __FILE__);
    allegro_exit();
    exit(1);
}

// The X server repeats a held key as a release and a press, and the library
// merges the two only when it reads them together. Asked for it, the server
// sends the repeats as presses alone, which the library, its own repeat off,
// ignores for a key that is down; a server without XKB changes nothing. It
// holds for this program's connection only: the user's repeat setting, shared
// with every other program, stays as it is.
static void repetitions_sans_relache()
{
#ifdef ALLEGRO_WITH_XWINDOWS
    XLOCK();
    XkbSetDetectableAutoRepeat(_xwin.display, True, NULL);
    XUNLOCK();
#endif
}

int main()
{
    int flag = 0;
    t_obj O[NB_OBJ];

    if (allegro_init() != 0)
        echec_demarrage(raison("allegro_init"), __LINE__);
    if (install_keyboard() != 0)
        echec_demarrage(raison("install_keyboard"), __LINE__);
    // Without the timer module rest() returns at once and nothing paces the frames.
    if (install_timer() != 0)
        echec_demarrage(raison("install_timer"), __LINE__);
    srand(time(NULL));
    set_color_depth(PROFONDEUR);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, LARGEUR, HAUTEUR, 0, 0) != 0)
        echec_demarrage(allegro_error, __LINE__);
    BITMAP *page = create_bitmap(SCREEN_W, SCREEN_H);
    BITMAP *fond = fond_lisible(FICHIER_FOND) ? load_bitmap(FICHIER_FOND, NULL) : NULL;
    if (!page || !fond)
        echec_demarrage("create page, fond", __LINE__);
    set_keyboard_rate(0, 0);
    repetitions_sans_relache();
    init_all(O);

    while (!key[KEY_ESC]) {
        clear_bitmap(page);
        if (keypressed()) {
            readkey();
            flag++;
        }
        if (flag % 2 == 1)
            stretch_blit(fond, page, 0, 0, fond->w, fond->h, 0, 0, page->w, page->h);
        move_all(O);
        affiche_all(page, O);
        blit(page, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
        rest(PAUSE_MS);
    }

    destroy_bitmap(page);
    return 0;
}
END_OF_MAIN()
