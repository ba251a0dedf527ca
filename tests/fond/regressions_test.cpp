// Replays the inputs kept under fuzz/regressions/: for each, both forms of the
// check agree, and a file that passes loads in the library's real reader
// within a second, in a process of its own so that a fault shows as a fault.
#include <allegro.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "fond.h"

namespace
{

constexpr unsigned READER_SECONDS = 1;
constexpr int NOT_READ = 3;

// How a child that loads `path` ends: its exit status, or 128 + signal.
int load_in_child(const std::string &path)
{
    pid_t pid = fork();
    if (pid == 0) {
        alarm(READER_SECONDS);
        if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
            _exit(2);
        set_color_depth(16);
        set_color_conversion(COLORCONV_TOTAL);
        BITMAP *bmp = load_bitmap(path.c_str(), nullptr);
        _exit(bmp ? 0 : NOT_READ);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(FondRegressions, EveryKeptInputIsRefusedOrLoadsInTime)
{
    std::vector<std::filesystem::path> kept;
    for (const auto &e : std::filesystem::directory_iterator(FOND_REGRESSIONS))
        if (e.is_regular_file())
            kept.push_back(e.path());
    ASSERT_FALSE(kept.empty()) << "nothing under " << FOND_REGRESSIONS;
    for (const auto &path : kept) {
        // Copied, so the reader sees a name that ends in ".bmp".
        char tmpl[] = "/tmp/fond_regression_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        const std::string copy = std::string(tmpl) + "/image.bmp";
        const Bytes b = read_bytes(path.string());
        write_bytes(copy, b);
        const bool lisible = fond_lisible(copy.c_str());
        EXPECT_EQ(fond_lisible_memoire(b.data(), b.size()), lisible) << path;
        if (lisible) {
            EXPECT_EQ(load_in_child(copy), 0)
                << path << ": passed, then the reader faulted, ran out of time or read nothing";
        }
        std::filesystem::remove_all(tmpl);
    }
}

} // namespace
