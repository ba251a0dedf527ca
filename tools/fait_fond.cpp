// Paints the project's own background picture and saves it as a BMP file, so
// danse_formes has an "image.bmp" to show without taking one from elsewhere.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

static constexpr int LARGEUR = 800;
static constexpr int HAUTEUR = 600;
static constexpr int PAS_DAMIER = 50;

// A sky-to-sea gradient under a faint chequer, so stretching and toggling show.
static void peint(BITMAP *bmp)
{
    for (int y = 0; y < bmp->h; y++) {
        int t = y * 255 / (bmp->h - 1);
        for (int x = 0; x < bmp->w; x++) {
            int clair = ((x / PAS_DAMIER + y / PAS_DAMIER) % 2) ? 24 : 0;
            putpixel(bmp, x, y, makecol(40 + clair, 120 + t / 3 + clair, 255 - t / 2));
        }
    }
    circlefill(bmp, bmp->w * 3 / 4, bmp->h / 4, bmp->h / 8, makecol(255, 230, 120));
}

int main(int argc, char **argv)
{
    const char *nom = argc > 1 ? argv[1] : "image.bmp";
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        fprintf(stderr, "fait_fond: the library does not start\n");
        return 1;
    }
    set_color_depth(24);
    BITMAP *bmp = create_bitmap(LARGEUR, HAUTEUR);
    if (!bmp) {
        fprintf(stderr, "fait_fond: no memory for the picture\n");
        return 1;
    }
    peint(bmp);
    if (save_bitmap(nom, bmp, NULL) != 0) {
        fprintf(stderr, "fait_fond: cannot write %s\n", nom);
        return 1;
    }
    destroy_bitmap(bmp);
    return 0;
}
END_OF_MAIN()
