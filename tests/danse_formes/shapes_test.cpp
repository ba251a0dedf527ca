// The shape routines against the real library: the 800x600 mode at 16 bits
// per pixel on the display in $DISPLAY, and memory bitmaps of that depth.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formes.h"
#include "required_environment.h"

namespace
{

// Checks the shape routines of formes.h against the library in a real 800x600 windowed mode at 16
// bits per pixel, which a global environment sets once before any test runs. init and init_all are
// checked by reseeding the C library's rand, replaying the same draws through shape_from_draws,
// and comparing each field, plus one extra draw to prove nothing more was taken. move and move_all
// are checked against a table of edge crossings run for every kind, since the edges come from the
// 800x600 screen. affiche and affiche_all draw on a memory bitmap of the mode's depth and are
// judged by counting raw pixel values.
constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;
constexpr int DEPTH = 16;
// How many rand draws init takes per shape; the arrays below hold one draw more, so a stray
// eleventh call is caught.
constexpr int DRAWS_PER_SHAPE = 10;

class Mode800x600 : public RequiredEnvironment
{
  protected:
    void start() override
    {
        // Checked first so that a missing display fails with this message rather than a library
        // error from the mode switch.
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "these tests need an X display in $DISPLAY";
        ASSERT_EQ(allegro_init(), 0) << allegro_error;
        set_color_depth(DEPTH);
        ASSERT_EQ(set_gfx_mode(GFX_AUTODETECT_WINDOWED, WIDTH, HEIGHT, 0, 0), 0) << allegro_error;
        // move's edge cases and shape_from_draws's ranges assume exactly these sizes, so a mode of
        // another size must stop the run here.
        ASSERT_EQ(SCREEN_W, WIDTH);
        ASSERT_EQ(SCREEN_H, HEIGHT);
    }
};

// The shape that ten draws r[0..9] must give, as the set-up promises it.
t_obj shape_from_draws(const int *r)
{
    t_obj o;
    // Kind from the first draw: 0, 1 or 2.
    o.type = r[0] % 3;
    o.tx = r[1] % 100 + 5;
    o.ty = r[2] % 100 + 5;
    // A circle keeps one size, so the third draw overwrites the second; ty is never changed.
    if (o.type == CIRCL)
        o.tx = o.ty;
    // r % 11 lies in 0..10, so speeds run from -5 to 5; a draw of 13 gives 13 % 11 = 2, so dx =
    // -3.
    o.dx = r[3] % 11 - 5;
    o.dy = r[4] % 11 - 5;
    // Positions leave room for the largest shape: x in 0..699 and y in 0..499.
    o.x = r[5] % (WIDTH - 100);
    o.y = r[6] % (HEIGHT - 100);
    // The colour draws are read in reverse: the eighth is blue (below 128), the ninth green (below
    // 32), the tenth red.
    o.color = makecol(r[9] % 256, r[8] % 32, r[7] % 128);
    return o;
}

void expect_same_shape(const t_obj &got, const t_obj &want, const char *what)
{
    EXPECT_EQ(got.type, want.type) << what;
    EXPECT_EQ(got.x, want.x) << what;
    EXPECT_EQ(got.y, want.y) << what;
    EXPECT_EQ(got.dx, want.dx) << what;
    EXPECT_EQ(got.dy, want.dy) << what;
    EXPECT_EQ(got.tx, want.tx) << what;
    EXPECT_EQ(got.ty, want.ty) << what;
    EXPECT_EQ(got.color, want.color) << what;
}

// Draws eleven values from each seed, reseeds, then runs init; the next rand after init must be
// the eleventh value.
TEST(Init, TakesTenDrawsInTheirOrderForEveryKind)
{
    bool seen[END] = {};
    for (unsigned seed = 1; seed <= 60; seed++) {
        int r[DRAWS_PER_SHAPE + 1];
        srand(seed);
        for (int &v : r)
            v = rand();

        srand(seed);
        t_obj o = init();
        int after = rand();

        expect_same_shape(o, shape_from_draws(r), ("seed " + std::to_string(seed)).c_str());
        EXPECT_EQ(after, r[DRAWS_PER_SHAPE]) << "init must take exactly ten draws, seed " << seed;
        // The range check keeps a bad kind from writing outside seen.
        if (o.type >= 0 && o.type < END)
            seen[o.type] = true;
    }
    // The circle's radius copy only shows when a circle comes up.
    EXPECT_TRUE(seen[RECT] && seen[CIRCL] && seen[TRIANG]);
}

// Only a circle whose second and third draws differ can tell which size was copied into the other.
TEST(Init, CircleTakesTheThirdDrawAsRadius)
{
    // Find a seed whose second and third draws differ and whose kind is a circle.
    for (unsigned seed = 1; seed < 1000; seed++) {
        srand(seed);
        // Replays init's first three draws with the same arithmetic.
        int kind = rand() % 3, second = rand() % 100 + 5, third = rand() % 100 + 5;
        if (kind != CIRCL || second == third)
            continue;
        srand(seed);
        t_obj o = init();
        EXPECT_EQ(o.ty, third);
        EXPECT_EQ(o.tx, third);
        return;
    }
    FAIL() << "no seed gave a circle";
}

// One long stream of 20000 shapes; with x = r % 700 the largest x is 699, which is WIDTH - 101.
TEST(Init, ValuesStayInTheirRanges)
{
    srand(12345);
    bool kind_seen[END] = {};
    for (int i = 0; i < 20000; i++) {
        t_obj o = init();
        ASSERT_GE(o.type, 0);
        ASSERT_LT(o.type, END);
        kind_seen[o.type] = true;
        ASSERT_TRUE(o.x >= 0 && o.x <= WIDTH - 101) << o.x;
        ASSERT_TRUE(o.y >= 0 && o.y <= HEIGHT - 101) << o.y;
        ASSERT_TRUE(o.dx >= -5 && o.dx <= 5) << o.dx;
        ASSERT_TRUE(o.dy >= -5 && o.dy <= 5) << o.dy;
        // r % 100 + 5 gives sizes from 5 to 104.
        ASSERT_TRUE(o.tx >= 5 && o.tx <= 104) << o.tx;
        ASSERT_TRUE(o.ty >= 5 && o.ty <= 104) << o.ty;
        if (o.type == CIRCL) {
            ASSERT_EQ(o.tx, o.ty);
        }
        ASSERT_LE(getr(o.color), 255);
        ASSERT_LE(getg(o.color), 31);
        ASSERT_LE(getb(o.color), 127);
    }
    EXPECT_TRUE(kind_seen[RECT] && kind_seen[CIRCL] && kind_seen[TRIANG]);
}

// Record i must equal the shape built from draws 10i to 10i+9, so init_all must fill records in
// order with no draws between them.
TEST(InitAll, RecordIGetsDrawsTenITo10IPlus9)
{
    constexpr unsigned seed = 777;
    constexpr int total = NB_OBJ * DRAWS_PER_SHAPE;
    static int r[total + 1];
    srand(seed);
    for (int &v : r)
        v = rand();

    t_obj O[NB_OBJ];
    // Filling with 0x5a makes any field init_all leaves unwritten differ from the expected shape.
    memset(O, 0x5a, sizeof O);
    srand(seed);
    init_all(O);
    EXPECT_EQ(rand(), r[total]) << "init_all must take exactly 1000 draws";

    for (int i = 0; i < NB_OBJ; i++)
        expect_same_shape(O[i], shape_from_draws(&r[i * DRAWS_PER_SHAPE]),
                          ("record " + std::to_string(i)).c_str());
}

// One move of a shape, against the 800x600 mode.
struct MoveCase {
    const char *what;
    int x, y, dx, dy, tx, ty; // before
    int nx, ny, ndx, ndy;     // after one move
};

// Each move adds the speed first and then turns a component when x < 0 or x + tx > 800 (y < 0 or y
// + ty > 600); the position is never pulled back. For example, 700 + 3 = 703 and 703 + 99 = 802 >
// 800, so dx becomes -3 while x stays 703.
const MoveCase MOVE_CASES[] = {
    {"inside, no edge reached", 100, 100, 3, -2, 20, 20, 103, 98, 3, -2},
    {"left: x lands on 0, keeps dx", 1, 100, -1, 0, 20, 20, 0, 100, -1, 0},
    {"left: x lands on minus 1, turns, not clamped", 0, 100, -1, 0, 20, 20, -1, 100, 1, 0},
    {"right: far edge lands on 800, keeps dx", 679, 100, 1, 0, 120, 20, 680, 100, 1, 0},
    {"right: far edge lands on 801, turns", 680, 100, 1, 0, 120, 20, 681, 100, -1, 0},
    {"right: edge at 799 plus 3 overshoots to 802 and turns", 700, 100, 3, 0, 99, 20, 703, 100, -3,
     0},
    {"top: y lands on 0, keeps dy", 100, 1, 0, -1, 20, 20, 100, 0, 0, -1},
    {"top: y lands on minus 1, turns", 100, 0, 0, -1, 20, 20, 100, -1, 0, 1},
    {"bottom: far edge lands on 600, keeps dy", 100, 499, 0, 1, 20, 100, 100, 500, 0, 1},
    {"bottom: far edge lands on 601, turns", 100, 500, 0, 1, 20, 100, 100, 501, 0, -1},
    {"corner: both components turn in one move", 0, 0, -2, -3, 20, 20, -2, -3, 2, 3},
    {"far corner: both turn", 790, 590, 5, 5, 10, 10, 795, 595, -5, -5},
    {"circle of radius 50 at x=2 moving left 5", 2, 300, -5, 0, 50, 50, -3, 300, 5, 0},
    {"circle turns as soon as x plus radius passes 800", 748, 300, 3, 0, 50, 50, 751, 300, -3, 0},
    {"speed 0 past the right edge stays put", 699, 100, 0, 0, 104, 20, 699, 100, 0, 0},
    {"moving in by 1 with an overshoot of 3 turns again", 699, 100, -1, 0, 104, 20, 698, 100, 1, 0},
    {"moving in by 3 with an overshoot of 3 comes in", 699, 100, -3, 0, 104, 20, 696, 100, -3, 0},
    {"axes independent: x turns, y goes on", 0, 100, -1, 4, 20, 20, -1, 104, 1, 4},
};

class MoveEdges : public ::testing::TestWithParam<MoveCase>
{
};

TEST_P(MoveEdges, OneMove)
{
    const MoveCase &c = GetParam();
    // The same edge test holds for every kind, END included, and a move touches only x, y, dx and
    // dy.
    for (int kind : {RECT, CIRCL, TRIANG, END}) {
        const int color = makecol(200, 20, 100);
        t_obj o = {kind, c.x, c.y, c.dx, c.dy, c.tx, c.ty, color};
        move(&o);
        EXPECT_EQ(o.x, c.nx) << c.what << ", kind " << kind;
        EXPECT_EQ(o.y, c.ny) << c.what << ", kind " << kind;
        EXPECT_EQ(o.dx, c.ndx) << c.what << ", kind " << kind;
        EXPECT_EQ(o.dy, c.ndy) << c.what << ", kind " << kind;
        EXPECT_EQ(o.type, kind);
        EXPECT_EQ(o.tx, c.tx);
        EXPECT_EQ(o.ty, c.ty);
        EXPECT_EQ(o.color, color);
    }
}

// The case's words run together, each capitalised.
std::string case_name(const ::testing::TestParamInfo<MoveCase> &info)
{
    // Test names may hold only letters and digits: other characters are dropped and start a new
    // word, so "left: x lands on 0" becomes "LeftXLandsOn0".
    std::string name;
    bool word_start = true;
    for (const char *c = info.param.what; *c; c++) {
        if (!isalnum(static_cast<unsigned char>(*c))) {
            word_start = true;
            continue;
        }
        name += word_start ? static_cast<char>(toupper(static_cast<unsigned char>(*c))) : *c;
        word_start = false;
    }
    return name;
}

// Each case's text must give a different name, or the suite cannot be instantiated.
INSTANTIATE_TEST_SUITE_P(Table, MoveEdges, ::testing::ValuesIn(MOVE_CASES), case_name);

// After an overshoot the reversed speed brings the shape back: 703 + 99 = 802 turns, then 700 + 99
// = 799; the circle goes 2 to -3 and back to 2.
TEST(Move, TheMoveAfterACrossingRestoresThePosition)
{
    // Right edge at 799 moving right by 3, and a circle at the left edge.
    t_obj right = {RECT, 700, 200, 3, 0, 99, 30, 1};
    move(&right);
    EXPECT_EQ(right.x + right.tx, WIDTH + 2);
    move(&right);
    EXPECT_EQ(right.x + right.tx, WIDTH - 1);
    EXPECT_EQ(right.dx, -3);

    t_obj circle = {CIRCL, 2, 200, -5, 0, 50, 50, 1};
    move(&circle);
    move(&circle);
    EXPECT_EQ(circle.x, 2);
    EXPECT_EQ(circle.dx, 5);

    t_obj bottom = {TRIANG, 200, 500, 0, 4, 30, 99, 1};
    move(&bottom);
    // 500 + 4 = 504 and 504 + 99 = 603, three past the bottom.
    EXPECT_EQ(bottom.y + bottom.ty, HEIGHT + 3);
    move(&bottom);
    EXPECT_EQ(bottom.y, 500);
    EXPECT_EQ(bottom.dy, -4);
}

// 699 + 104 = 803; one step in gives 698 + 104 = 802, still past 800, so dx turns every move and x
// swings between 698 and 699.
TEST(Move, AShapeThatCannotComeInAlternatesForever)
{
    // Right edge 3 past the window, moving in by 1: the test fires every move.
    t_obj o = {RECT, 699, 100, -1, 2, 104, 20, 1};
    for (int i = 0; i < 6; i++) {
        move(&o);
        EXPECT_EQ(o.x, i % 2 == 0 ? 698 : 699) << "move " << i;
        EXPECT_EQ(o.y, 100 + 2 * (i + 1)) << "the other axis goes on, move " << i;
    }
}

// The expected records come from move on copies, so move_all must give exactly one move per
// record.
TEST(MoveAll, MovesEachOfTheHundredOnce)
{
    t_obj O[NB_OBJ], want[NB_OBJ];
    for (int i = 0; i < NB_OBJ; i++) {
        O[i] = {i % 3, 3 * i, 2 * i + 1, i % 11 - 5, 5 - i % 11, 10 + i % 7, 10 + i % 5, i};
        want[i] = O[i];
        move(&want[i]);
    }
    // The last record sits on an edge, so a loop that stops short shows.
    O[NB_OBJ - 1] = {RECT, 0, 0, -1, -1, 10, 10, 9};
    // From 0,0 with speeds -1,-1 the shape lands on -1,-1 and both components turn.
    want[NB_OBJ - 1] = {RECT, -1, -1, 1, 1, 10, 10, 9};
    move_all(O);
    for (int i = 0; i < NB_OBJ; i++)
        expect_same_shape(O[i], want[i], ("record " + std::to_string(i)).c_str());
}

// Drawing, on a memory bitmap of the program's depth, whose clipping covers it
// whole, as the page's does.
class Drawing : public ::testing::Test
{
  protected:
    static constexpr int W = 200, H = 150;
    // Colours are compared as raw pixels from getpixel, so these are written and read without
    // makecol.
    static constexpr int BACK = 0x1234; // raw 16-bit pixel values
    static constexpr int INK = 0xF800;
    BITMAP *bmp = nullptr;

    void SetUp() override
    {
        bmp = create_bitmap(W, H);
        ASSERT_NE(bmp, nullptr);
        ASSERT_EQ(bitmap_color_depth(bmp), DEPTH);
        // The whole bitmap starts as BACK, so any other value counts as drawn.
        clear_to_color(bmp, BACK);
    }
    void TearDown() override
    {
        destroy_bitmap(bmp);
    }

    // Counts pixels equal to color over the whole bitmap.
    int count(int color) const
    {
        int n = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                n += getpixel(bmp, x, y) == color;
        return n;
    }
    // Whether every pixel of colour `color` lies in the box, and how many do.
    bool all_within(int color, int x1, int y1, int x2, int y2) const
    {
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                if (getpixel(bmp, x, y) == color && (x < x1 || x > x2 || y < y1 || y > y2))
                    return false;
        return true;
    }
};

TEST_F(Drawing, RectFillsBothCornersIncluded)
{
    // tx and ty count one pixel less than the box: 5 and 7 fill x 10..15 and y 20..27, 6 × 8 = 48
    // pixels.
    affiche(bmp, {RECT, 10, 20, 3, -4, 5, 7, INK});
    EXPECT_EQ(count(INK), 6 * 8);
    EXPECT_TRUE(all_within(INK, 10, 20, 15, 27));
}

TEST_F(Drawing, TriangIsTheOutlineOfTheSameBox)
{
    constexpr int INSIDE = 0x07E0;
    rectfill(bmp, 11, 21, 14, 26, INSIDE);
    affiche(bmp, {TRIANG, 10, 20, 3, -4, 5, 7, INK});
    // Top and bottom rows of 6 pixels each, plus the two sides over rows 21..26, six each: 24 in
    // all.
    EXPECT_EQ(count(INK), 2 * 6 + 2 * 6);
    EXPECT_TRUE(all_within(INK, 10, 20, 15, 27));
    for (int x = 10; x <= 15; x++) {
        EXPECT_EQ(getpixel(bmp, x, 20), INK);
        EXPECT_EQ(getpixel(bmp, x, 27), INK);
    }
    for (int y = 21; y <= 26; y++) {
        EXPECT_EQ(getpixel(bmp, 10, y), INK);
        EXPECT_EQ(getpixel(bmp, 15, y), INK);
    }
    EXPECT_EQ(count(INSIDE), 4 * 6) << "the inside keeps what was there";
}

// A radius of tx = 5 around (100,100) reaches 95 and 105 on both axes and fills the centre; a ty
// of 60 must change nothing.
TEST_F(Drawing, CircleHasRadiusTxAndIgnoresTy)
{
    affiche(bmp, {CIRCL, 100, 100, 0, 0, 5, 5, INK});
    EXPECT_TRUE(all_within(INK, 95, 95, 105, 105));
    EXPECT_EQ(getpixel(bmp, 95, 100), INK);
    EXPECT_EQ(getpixel(bmp, 105, 100), INK);
    EXPECT_EQ(getpixel(bmp, 100, 95), INK);
    EXPECT_EQ(getpixel(bmp, 100, 105), INK);
    EXPECT_EQ(getpixel(bmp, 100, 100), INK);
    const int with_equal_ty = count(INK);

    clear_to_color(bmp, BACK);
    affiche(bmp, {CIRCL, 100, 100, 0, 0, 5, 60, INK});
    EXPECT_EQ(count(INK), with_equal_ty);
    EXPECT_TRUE(all_within(INK, 95, 95, 105, 105));
}

TEST_F(Drawing, ShapesAreClippedToTheBitmap)
{
    // The box covers x -3..2 and y -4..2; only x 0..2 and y 0..2 fall inside.
    affiche(bmp, {RECT, -3, -4, 0, 0, 5, 6, INK});
    EXPECT_EQ(count(INK), 3 * 3) << "only columns 0..2 and rows 0..2 are inside";

    clear_to_color(bmp, BACK);
    // From (198,149) only columns 198 and 199 of the last row are inside.
    affiche(bmp, {RECT, W - 2, H - 1, 0, 0, 104, 104, INK});
    EXPECT_EQ(count(INK), 2 * 1);

    clear_to_color(bmp, BACK);
    // The circle spans x -30..-10, the box starts past the right edge and the outline ends at y
    // -10.
    affiche(bmp, {CIRCL, -20, 50, 0, 0, 10, 10, INK});
    affiche(bmp, {RECT, W + 1, 0, 0, 0, 50, 50, INK});
    affiche(bmp, {TRIANG, 0, -60, 0, 0, 50, 50, INK});
    EXPECT_EQ(count(BACK), W * H) << "shapes wholly off the bitmap leave it unchanged";
}

TEST_F(Drawing, KindsThatDrawNothing)
{
    // Any kind outside the three shapes draws nothing, negative ones included.
    for (int kind : {static_cast<int>(END), -1, 7, 1000}) {
        affiche(bmp, {kind, 10, 10, 0, 0, 50, 50, INK});
        EXPECT_EQ(count(BACK), W * H) << "kind " << kind;
    }
}

TEST_F(Drawing, AllHundredInOrderLaterOnTop)
{
    // Each record i is one pixel at (i, 0) in colour i + 1; records 10 and 20
    // are two overlapping boxes; three records have kinds that draw nothing.
    t_obj O[NB_OBJ];
    for (int i = 0; i < NB_OBJ; i++)
        O[i] = {RECT, i, 0, 1, -1, 0, 0, i + 1};
    // Record 10 fills 20..50; record 20's outline spans 35..65, so its left and top sides cross
    // record 10's fill.
    O[10] = {RECT, 20, 20, 0, 0, 30, 30, 0x00AA};
    O[20] = {TRIANG, 35, 35, 0, 0, 30, 30, 0x00BB};
    O[5].type = END;
    O[6].type = -1;
    O[7].type = 7;
    t_obj before[NB_OBJ];
    memcpy(before, O, sizeof O);

    affiche_all(bmp, O);

    for (int i = 0; i < NB_OBJ; i++) {
        if (i == 10 || i == 20)
            continue;
        const int want = (i >= 5 && i <= 7) ? BACK : i + 1;
        EXPECT_EQ(getpixel(bmp, i, 0), want) << "record " << i;
    }
    EXPECT_EQ(getpixel(bmp, 35, 40), 0x00BB) << "record 20 lies above record 10";
    EXPECT_EQ(getpixel(bmp, 40, 35), 0x00BB);
    EXPECT_EQ(getpixel(bmp, 40, 40), 0x00AA) << "the outline's inside shows record 10";
    // affiche_all gets the records through a pointer; the byte compare shows it changes none of
    // them.
    EXPECT_EQ(memcmp(before, O, sizeof O), 0) << "drawing must not change the records";
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new Mode800x600);
    return RUN_ALL_TESTS();
}
