// The check that "image.bmp" is a picture the library's BMP reader can be
// trusted with. That reader believes every size the header states: it makes
// a bitmap as large as the header says, reads as many rows as it says and
// follows run-length codes wherever they point. A file left in the working
// directory can say anything, and with the wrong header the reader writes
// past its bitmap or spends minutes on a picture of a few kilobytes. The
// check looks at the header and at the run-length data the way the reader
// will, and lets through only files on which the reader ends quickly and
// within its bitmap.
#pragma once

#include <cstddef>

// No side may exceed what an OS/2 header can state; nothing real comes near.
constexpr long long FOND_COTE_MAX = 65535;
// The reader holds the picture twice while it converts it (up to 5 bytes a
// pixel in all); 8192 x 8192 keeps that near 320 MB and the load well under
// a second.
constexpr long long FOND_PIXELS_MAX = 8192LL * 8192LL;

// The file form: reads the file once, a small buffer at a time; a missing
// file, a directory or anything but a regular file is refused.
bool fond_lisible(const char *fichier);
// The same verdict on bytes already in memory.
bool fond_lisible_memoire(const unsigned char *octets, std::size_t taille);
