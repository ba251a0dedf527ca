// The shape routines while no graphics mode is set: SCREEN_W and SCREEN_H read
// 0. The library is started without any system driver, so no display is used.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "formes.h"
#include "required_environment.h"

namespace
{

class LibraryWithoutMode : public RequiredEnvironment
{
  protected:
    void start() override
    {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0) << allegro_error;
        set_color_depth(16);
        ASSERT_EQ(SCREEN_W, 0);
        ASSERT_EQ(SCREEN_H, 0);
    }
};

TEST(InitWithoutMode, PositionsFallIn0To99)
{
    // The position divisors are -100; the remainder keeps the draw's sign.
    srand(4242);
    int max_x = 0, max_y = 0;
    for (int i = 0; i < 5000; i++) {
        srand(4242 + i);
        int r[7];
        for (int &v : r)
            v = rand();
        srand(4242 + i);
        t_obj o = init();
        ASSERT_EQ(o.x, r[5] % 100);
        ASSERT_EQ(o.y, r[6] % 100);
        max_x = std::max(max_x, o.x);
        max_y = std::max(max_y, o.y);
    }
    EXPECT_EQ(max_x, 99);
    EXPECT_EQ(max_y, 99);
}

TEST(MoveWithoutMode, EveryNonZeroSpeedTurnsOnEveryMove)
{
    struct {
        int x, y, dx, dy;
    } cases[] = {{10, 20, 3, -2}, {0, 0, -5, 5}, {50, 50, 0, 4}, {7, 7, 0, 0}};
    for (auto c : cases) {
        t_obj o = {RECT, c.x, c.y, c.dx, c.dy, 5, 5, 1};
        for (int i = 1; i <= 4; i++) {
            move(&o);
            const int sign = i % 2 ? -1 : 1;
            EXPECT_EQ(o.dx, sign * c.dx) << "move " << i;
            EXPECT_EQ(o.dy, sign * c.dy) << "move " << i;
            EXPECT_EQ(o.x, i % 2 ? c.x + c.dx : c.x) << "move " << i;
            EXPECT_EQ(o.y, i % 2 ? c.y + c.dy : c.y) << "move " << i;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new LibraryWithoutMode);
    return RUN_ALL_TESTS();
}
