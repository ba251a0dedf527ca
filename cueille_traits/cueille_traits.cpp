// cueille_traits: F1 has the library walk a random line, F2 a random circle
// round the centre; every ninth point walked gets a label with its
// coordinates. Escape ends.
#include <allegro.h>

#include <cstdlib>
#include <ctime>

#include "cueille.h"

static constexpr int LARGEUR = 800;
static constexpr int HAUTEUR = 600;

// Reports a failed start; the caller returns its result from main.
static int echec_demarrage(const char *cause)
{
    // A library that never started crashes on a mode switch, and is in text
    // mode anyway.
    if (system_driver)
        set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    allegro_message("Error : \n%s\n", cause);
    allegro_exit();
    return 1;
}

int main()
{
    // Without the library or the keyboard there is no way to reach Escape,
    // so these end the program too.
    if (allegro_init() != 0)
        return echec_demarrage("allegro_init");
    if (install_keyboard() != 0)
        return echec_demarrage("install_keyboard");
    install_mouse();
    srand(time(NULL));
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, LARGEUR, HAUTEUR, 0, 0) != 0)
        return echec_demarrage("gfx_mode");
    BITMAP *page = create_bitmap(SCREEN_W, SCREEN_H);
    if (!page)
        return echec_demarrage("create_bitmap page");

    // Polls without pause: the keys are the only work there is.
    while (!key[KEY_ESC]) {
        if (!keypressed())
            continue;
        // Only the key decides, not the character it types.
        int touche = readkey() >> 8;
        if (touche == KEY_F1)
            test_cueille_ligne(page);
        else if (touche == KEY_F2)
            test_cueille_cercle(page);
        affiche(page);
    }

    destroy_bitmap(page);
    return 0;
}
END_OF_MAIN()
