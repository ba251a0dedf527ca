// Feeds each input to the picture check and, whenever the check lets it pass,
// to the library's real BMP reader by the same road the program takes: a file
// ending in ".bmp" and load_bitmap at 16 bits per pixel. A passed file must
// load, within the run's time limit and without a fault; the check's memory
// and file forms must give the same verdict.
#include <allegro.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fond.h"

static std::string chemin;

static void ecrit(const uint8_t *octets, size_t taille)
{
    std::FILE *f = std::fopen(chemin.c_str(), "wb");
    if (!f || std::fwrite(octets, 1, taille, f) != taille || std::fclose(f) != 0) {
        std::perror(chemin.c_str());
        std::abort();
    }
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // No display: the reader needs the library started, not a window.
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        std::abort();
    set_color_depth(16);
    set_color_conversion(COLORCONV_TOTAL);
    const char *tmp = std::getenv("TMPDIR");
    chemin =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_fond_" + std::to_string(getpid()) + ".bmp";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *octets, size_t taille)
{
    const bool lisible = fond_lisible_memoire(octets, taille);
    ecrit(octets, taille);
    if (fond_lisible(chemin.c_str()) != lisible) {
        std::fprintf(stderr, "the file form and the memory form disagree\n");
        std::abort();
    }
    if (!lisible)
        return 0;
    BITMAP *fond = load_bitmap(chemin.c_str(), NULL);
    if (!fond) {
        std::fprintf(stderr, "the check passed a file that the reader does not read\n");
        std::abort();
    }
    destroy_bitmap(fond);
    return 0;
}
