// fond_seeds DIR: writes one small picture of every layout the reader takes
// into DIR, the fuzzer's seed corpus.
#include <cstdio>
#include <string>

#include "bmp_writer.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fond_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (const Layout &l : LAYOUTS) {
        // An odd width, so every row is padded.
        write_bytes(dir + "/" + l.name + ".bmp", make_bmp(l, 9, 5, busy(l.bits)));
        write_bytes(dir + "/" + l.name + "_quadrants.bmp",
                    make_bmp(l, 16, 8, quadrants(16, 8, l.bits)));
    }
    return 0;
}
