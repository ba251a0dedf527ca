#include "fond.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

// The header sizes the reader takes: OS/2 1.x and Windows 3.x. It turns the
// larger Windows headers away itself.
static constexpr int ENTETE_OS2 = 12;
static constexpr int ENTETE_WIN = 40;
static constexpr int ENTETE_FICHIER = 14;
static constexpr int TAILLE_MASQUES = 12;
static constexpr int SIGNATURE = 0x4D42; // "BM", little-endian

static constexpr int SANS_COMPRESSION = 0;
static constexpr int RLE8 = 1;
static constexpr int RLE4 = 2;
static constexpr int MASQUES = 3;

// The escapes of run-length data, after a zero count.
static constexpr int FIN_LIGNE = 0;
static constexpr int FIN_IMAGE = 1;
static constexpr int DEPLACEMENT = 2;

static constexpr std::size_t TAILLE_TAMPON = 4096;

typedef struct entete {
    int taille_entete;
    std::int64_t largeur;
    std::int64_t hauteur;
    int bits;
    int compression;
    std::uint32_t masques[3]; // red, green, blue; read only for MASQUES
    // Where the reader starts on the pixels: it skips up to the stated
    // offset, but takes them straight after the masks whatever the offset.
    std::uint64_t debut_pixels;
} t_entete;

typedef struct disposition {
    int taille_entete;
    int bits;
    int compression;
    std::uint32_t masques[3];
} t_disposition;

// Every layout the reader was seen to read right. Depths it maps to 8 bits
// without reading anything (2, 3, ...), run-length data under another depth,
// and masks other than these three sets load as garbage or not at all.
static constexpr t_disposition DISPOSITIONS[] = {
    {ENTETE_OS2, 1, SANS_COMPRESSION, {}},
    {ENTETE_OS2, 4, SANS_COMPRESSION, {}},
    {ENTETE_OS2, 8, SANS_COMPRESSION, {}},
    {ENTETE_OS2, 24, SANS_COMPRESSION, {}},
    {ENTETE_WIN, 1, SANS_COMPRESSION, {}},
    {ENTETE_WIN, 4, SANS_COMPRESSION, {}},
    {ENTETE_WIN, 8, SANS_COMPRESSION, {}},
    {ENTETE_WIN, 16, SANS_COMPRESSION, {}},
    {ENTETE_WIN, 24, SANS_COMPRESSION, {}},
    {ENTETE_WIN, 32, SANS_COMPRESSION, {}},
    {ENTETE_WIN, 4, RLE4, {}},
    {ENTETE_WIN, 8, RLE8, {}},
    {ENTETE_WIN, 16, MASQUES, {0x7C00, 0x03E0, 0x001F}},
    {ENTETE_WIN, 16, MASQUES, {0xF800, 0x07E0, 0x001F}},
    {ENTETE_WIN, 32, MASQUES, {0xFF0000, 0x00FF00, 0x0000FF}},
};

// The bytes under examination, from memory or from a file read a buffer at a
// time, so nothing is held in proportion to the file.
typedef struct source {
    std::FILE *f; // null when every byte is in memory
    const unsigned char *octets;
    std::size_t disponibles;
    std::size_t lus;
    std::uint64_t position; // offset of the next byte in the input
    std::uint64_t taille;
    unsigned char tampon[TAILLE_TAMPON];
} t_source;

static bool remplit(t_source *s)
{
    if (!s->f)
        return false;
    s->disponibles = std::fread(s->tampon, 1, TAILLE_TAMPON, s->f);
    s->octets = s->tampon;
    s->lus = 0;
    return s->disponibles > 0;
}

static bool prend_octet(t_source *s, unsigned char *octet)
{
    if (s->lus == s->disponibles && !remplit(s))
        return false;
    *octet = s->octets[s->lus++];
    s->position++;
    return true;
}

static bool prend_octets(t_source *s, unsigned char *dest, std::size_t n)
{
    for (std::size_t i = 0; i < n; i++)
        if (!prend_octet(s, &dest[i]))
            return false;
    return true;
}

// Moves forward to `offset`; false when that lies past the end.
static bool avance_a(t_source *s, std::uint64_t offset)
{
    if (offset < s->position || offset > s->taille)
        return false;
    std::uint64_t ecart = offset - s->position;
    if (ecart <= s->disponibles - s->lus) {
        s->lus += ecart;
    } else {
        if (!s->f || std::fseek(s->f, static_cast<long>(offset), SEEK_SET) != 0)
            return false;
        s->disponibles = 0;
        s->lus = 0;
    }
    s->position = offset;
    return true;
}

static std::uint32_t mot16(const unsigned char *p)
{
    return static_cast<std::uint32_t>(p[0] | p[1] << 8);
}

static std::uint32_t mot32(const unsigned char *p)
{
    return mot16(p) | mot16(p + 2) << 16;
}

// Reads the file header, the info header and, when the header announces
// them, the colour masks. False on anything but the two headers the reader
// takes, or on a file too short to hold them.
static bool lit_entete(t_source *s, t_entete *e)
{
    unsigned char b[ENTETE_FICHIER + ENTETE_WIN + TAILLE_MASQUES];
    if (!prend_octets(s, b, ENTETE_FICHIER + 4) || mot16(b) != SIGNATURE)
        return false;
    std::uint64_t offset = mot32(b + 10);
    e->taille_entete = static_cast<int>(mot32(b + ENTETE_FICHIER));
    const unsigned char *info = b + ENTETE_FICHIER;
    if (e->taille_entete == ENTETE_OS2) {
        if (!prend_octets(s, b + ENTETE_FICHIER + 4, ENTETE_OS2 - 4))
            return false;
        e->largeur = mot16(info + 4);
        e->hauteur = mot16(info + 6);
        e->bits = static_cast<int>(mot16(info + 10));
        e->compression = SANS_COMPRESSION;
    } else if (e->taille_entete == ENTETE_WIN) {
        if (!prend_octets(s, b + ENTETE_FICHIER + 4, ENTETE_WIN - 4))
            return false;
        e->largeur = static_cast<std::int32_t>(mot32(info + 4));
        e->hauteur = static_cast<std::int32_t>(mot32(info + 8));
        e->bits = static_cast<int>(mot16(info + 14));
        std::uint32_t compression = mot32(info + 16);
        e->compression = compression > MASQUES ? -1 : static_cast<int>(compression);
    } else {
        return false;
    }
    std::uint64_t fin_entete = ENTETE_FICHIER + e->taille_entete;
    e->debut_pixels = offset > fin_entete ? offset : fin_entete;
    e->masques[0] = e->masques[1] = e->masques[2] = 0;
    if (e->compression == MASQUES) {
        unsigned char *m = b + fin_entete;
        if (!prend_octets(s, m, TAILLE_MASQUES))
            return false;
        for (int i = 0; i < 3; i++)
            e->masques[i] = mot32(m + 4 * i);
        e->debut_pixels = fin_entete + TAILLE_MASQUES;
    }
    return true;
}

static bool disposition_connue(const t_entete *e)
{
    for (const t_disposition &d : DISPOSITIONS)
        if (d.taille_entete == e->taille_entete && d.bits == e->bits &&
            d.compression == e->compression && d.masques[0] == e->masques[0] &&
            d.masques[1] == e->masques[1] && d.masques[2] == e->masques[2])
            return true;
    return false;
}

// A height below zero (rows stored top first) is refused by the reader
// itself, so it is not a size the check has to take.
static bool tailles_sensees(const t_entete *e)
{
    return e->largeur >= 1 && e->largeur <= FOND_COTE_MAX && e->hauteur >= 1 &&
           e->hauteur <= FOND_COTE_MAX && e->largeur * e->hauteur <= FOND_PIXELS_MAX;
}

// The reader takes every row whole, padding to four bytes included.
static std::uint64_t octets_par_ligne(const t_entete *e)
{
    return (static_cast<std::uint64_t>(e->largeur) * e->bits + 31) / 32 * 4;
}

static bool pixels_tiennent(const t_entete *e, std::uint64_t taille)
{
    std::uint64_t besoin = octets_par_ligne(e) * static_cast<std::uint64_t>(e->hauteur);
    return e->debut_pixels <= taille && besoin <= taille - e->debut_pixels;
}

// Bytes that follow the escape of `n` literal pixels, to an even count.
static int octets_litteraux(int compression, int n)
{
    return compression == RLE8 ? (n + 1) / 2 * 2 : (n + 3) / 4 * 2;
}

static bool saute(t_source *s, int n)
{
    unsigned char o;
    for (int i = 0; i < n; i++)
        if (!prend_octet(s, &o))
            return false;
    return true;
}

// Walks the run-length codes as the reader will, from the bottom row up.
// Every pixel they write must fall inside the picture, and they must come to
// their end (the end mark, or the end of the top row) before the file does.
static bool codes_rle_sains(t_source *s, const t_entete *e)
{
    std::int64_t x = 0;
    std::int64_t ligne = e->hauteur - 1;
    unsigned char paire[2];
    for (;;) {
        if (!prend_octets(s, paire, 2))
            return false;
        int compte = paire[0];
        int code = paire[1];
        if (compte > 0) {
            if (x + compte > e->largeur)
                return false;
            x += compte;
        } else if (code == FIN_LIGNE) {
            x = 0;
            if (--ligne < 0)
                return true;
        } else if (code == FIN_IMAGE) {
            return true;
        } else if (code == DEPLACEMENT) {
            if (!prend_octets(s, paire, 2))
                return false;
            x += paire[0];
            ligne -= paire[1];
            if (x > e->largeur || ligne < 0)
                return false;
        } else {
            if (x + code > e->largeur || !saute(s, octets_litteraux(e->compression, code)))
                return false;
            x += code;
        }
    }
}

static bool examine(t_source *s)
{
    t_entete e;
    if (!lit_entete(s, &e) || !disposition_connue(&e) || !tailles_sensees(&e))
        return false;
    if (e.compression == RLE8 || e.compression == RLE4)
        return avance_a(s, e.debut_pixels) && codes_rle_sains(s, &e);
    return pixels_tiennent(&e, s->taille);
}

bool fond_lisible_memoire(const unsigned char *octets, std::size_t taille)
{
    t_source s{};
    s.octets = octets;
    s.disponibles = taille;
    s.taille = taille;
    return examine(&s);
}

bool fond_lisible(const char *fichier)
{
    std::error_code erreur;
    if (!std::filesystem::is_regular_file(fichier, erreur))
        return false;
    std::FILE *f = std::fopen(fichier, "rb");
    if (!f)
        return false;
    t_source s{};
    s.f = f;
    bool lisible = false;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long fin = std::ftell(f);
        if (fin >= 0 && std::fseek(f, 0, SEEK_SET) == 0) {
            s.taille = static_cast<std::uint64_t>(fin);
            lisible = examine(&s);
        }
    }
    std::fclose(f);
    return lisible;
}
