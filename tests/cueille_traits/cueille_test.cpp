// The point store, the walks and the label display against the real library:
// the 800x600 windowed mode at the library's default depth on the display in
// $DISPLAY, as the program runs, with memory bitmaps for pages.
#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cueille.h"
#include "required_environment.h"

namespace
{

// The page size of the program's window; the walks take their centre and ranges from these, so a
// circle centres on (400, 300).
constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;
// The depth that set_gfx_mode picks here; at 8 bits each page pixel is one byte, which lets whole
// rows be compared with memcmp over WIDTH bytes.
constexpr int DEFAULT_DEPTH = 8;
// A depth in which makecol keeps every channel whole, so each draw shows.
constexpr int EXACT_DEPTH = 32;
// The walks' own draws before their first point: four for a line (x1, y1, x2, y2 in that order)
// and one for a circle (its radius).
constexpr int DRAWS_PER_POINT = 3;
constexpr int LINE_DRAWS = 4;
constexpr int CIRCLE_DRAWS = 1;
// Upper bound on the seeds that seed_where tries before it gives up.
constexpr unsigned SEED_SEARCH_LIMIT = 20'000'000;

class Mode800x600 : public RequiredEnvironment
{
  protected:
    // Each step asserts, so a missing display, a failed init or a mode at another depth stops the
    // run with the library's message instead of letting tests draw on a wrong screen.
    void start() override
    {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "these tests need an X display in $DISPLAY";
        ASSERT_EQ(allegro_init(), 0) << allegro_error;
        ASSERT_EQ(set_gfx_mode(GFX_AUTODETECT_WINDOWED, WIDTH, HEIGHT, 0, 0), 0) << allegro_error;
        ASSERT_EQ(bitmap_color_depth(screen), DEFAULT_DEPTH);
    }
};

// The points that a library walk hands over, gathered by a callback of the test's own.
std::vector<t_point> seen;
// Stores only the place handed over; the bitmap and d are ignored and the colour is left 0, so the
// result can be matched with the program's store by place alone.
void gather(BITMAP *, int x, int y, int)
{
    seen.push_back({x, y, 0});
}

// The points that the library's own line walk visits from (x1, y1) to (x2, y2), in its order. It
// clears the shared list first, so each call returns only its own walk.
std::vector<t_point> line_points(int x1, int y1, int x2, int y2)
{
    seen.clear();
    do_line(screen, x1, y1, x2, y2, 0, gather);
    return seen;
}

// Same for the library circle; the walk's bitmap is the screen, though gather draws nothing on it.
std::vector<t_point> circle_points(int x, int y, int radius)
{
    seen.clear();
    do_circle(screen, x, y, radius, 0, gather);
    return seen;
}

// A copy of the filled part of the store: slots 0 to nb_point - 1.
std::vector<t_point> recorded()
{
    return std::vector<t_point>(REC.pt, REC.pt + REC.nb_point);
}

// Checks count and order of places only; colours are checked apart by expect_colours_replay.
void expect_same_places(const std::vector<t_point> &got, const std::vector<t_point> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_EQ(got[i].x, want[i].x) << "point " << i;
        EXPECT_EQ(got[i].y, want[i].y) << "point " << i;
    }
}

// The colour that the next three draws of the generator must give.
int colour_from_next_draws()
{
    // Three separate statements fix the order of the draws: blue from 0 to 63, then green from 0
    // to 127, then red from 0 to 254. makecol then maps them in the depth set at the time of the
    // call.
    int b = rand() % 64;
    int g = rand() % 128;
    int r = rand() % 255;
    return makecol(r, g, b);
}

// With the generator replayed from `seed` past `skip` draws, every recorded
// point must hold the colour of its own three draws, and `after` (the draw
// that followed the walk) must come next.
void expect_colours_replay(unsigned seed, int skip, int after)
{
    // The skip passes the draws that the walk takes before its first point, for example 4 for a
    // line. ASSERT stops at the first wrong point, so one bad seed reports once.
    srand(seed);
    for (int i = 0; i < skip; i++)
        rand();
    for (int i = 0; i < REC.nb_point; i++)
        ASSERT_EQ(REC.pt[i].color, colour_from_next_draws()) << "point " << i << ", seed " << seed;
    // `after` is the draw the caller took right after the walk; if the walk used one draw more or
    // less per point, the replayed stream is shifted and this comparison fails.
    EXPECT_EQ(rand(), after) << "the walk took a draw too many or too few, seed " << seed;
}

// Tries seeds from 1 upward, seeding before each test so the predicate sees the first draws of
// that seed. On no match it records a failure and returns 1, so the calling test goes on with a
// seed that does not fit and fails where it checks.
unsigned seed_where(const std::function<bool()> &draws_fit)
{
    for (unsigned s = 1; s < SEED_SEARCH_LIMIT; s++) {
        srand(s);
        if (draws_fit())
            return s;
    }
    ADD_FAILURE() << "no seed found";
    return 1;
}

unsigned seed_for_radius(int radius, int h = HEIGHT)
{
    // Mirrors the circle walk's draw: for h = 600 the radius is rand() % 299 + 1, from 1 to 299;
    // for h = 100 it is rand() % 49 + 1, from 1 to 49.
    return seed_where([&] { return rand() % (h / 2 - 1) + 1 == radius; });
}

void fill_store_with_junk()
{
    // Every byte of every slot becomes 0x5a, and the count is set 1000 short of the capacity, so a
    // walk that appended instead of starting over would land far from slot 0 or run out of room.
    memset(&REC, 0x5a, sizeof REC);
    REC.nb_point = NB_POINT_MAX - 1000;
}

void expect_tail_zero()
{
    // Only the first stale slot is reported; all three fields must be zero.
    for (int i = REC.nb_point; i < NB_POINT_MAX; i++)
        if (REC.pt[i].x || REC.pt[i].y || REC.pt[i].color) {
            ADD_FAILURE() << "slot " << i << " kept an old point (nb_point " << REC.nb_point << ")";
            return;
        }
}

class Store : public ::testing::Test
{
  protected:
    // A memory page at the current colour depth, cleared to 0.
    BITMAP *page = nullptr;
    void SetUp() override
    {
        // The store is shared by all tests, so each starts from an empty one.
        memset(&REC, 0, sizeof REC);
        page = create_bitmap(WIDTH, HEIGHT);
        ASSERT_NE(page, nullptr);
        clear_bitmap(page);
    }
    void TearDown() override
    {
        // Restores the depth that a test may have raised to 32, so later create_bitmap calls make
        // 8-bit pages again.
        set_color_depth(DEFAULT_DEPTH);
        destroy_bitmap(page);
    }
};

// ---- the callback

TEST_F(Store, CallbackAppendsEveryPointAsHandedOver)
{
    struct Call {
        BITMAP *bmp;
        int x, y, d;
    };
    // Repeats, places off the bitmap, and calls that differ only in the
    // bitmap or d are all recorded as they come.
    const Call calls[] = {{page, 12, 34, 0},   {page, 12, 34, 0},    {nullptr, 12, 34, 7},
                          {page, -5, 700, -1}, {screen, 900, -1, 0}, {page, 799, 599, 42}};
    // The count is checked after each call, so a callback that skipped or doubled a point fails at
    // that call.
    int n = 0;
    for (const Call &c : calls) {
        cueille_point(c.bmp, c.x, c.y, c.d);
        n++;
        ASSERT_EQ(REC.nb_point, n);
    }
    for (int i = 0; i < n; i++) {
        EXPECT_EQ(REC.pt[i].x, calls[i].x) << "slot " << i;
        EXPECT_EQ(REC.pt[i].y, calls[i].y) << "slot " << i;
    }
    // Nothing was written past the six points.
    expect_tail_zero();
}

TEST_F(Store, CallbackDrawsBlueThenGreenThenRedInTheDepthInForce)
{
    // At 8 bits makecol maps onto the palette, where different draws can give the same index; at
    // 32 bits each channel stays whole, so a wrong order of the three draws shows as a wrong
    // colour.
    for (int depth : {DEFAULT_DEPTH, EXACT_DEPTH}) {
        set_color_depth(depth);
        for (unsigned seed = 1; seed <= 40; seed++) {
            memset(&REC, 0, sizeof REC);
            srand(seed);
            for (int i = 0; i < 8; i++)
                cueille_point(page, i, i, 0);
            // Taken right after the eight points, so three draws each (24 in all) must lie before
            // it.
            int after = rand();
            expect_colours_replay(seed, 0, after);
        }
    }
}

TEST_F(Store, CallbackOnAFullStoreRecordsNothing)
{
    // The store claims to be full; the last slot holds a marker that must survive.
    REC.nb_point = NB_POINT_MAX;
    REC.pt[NB_POINT_MAX - 1] = {1, 2, 3};
    srand(5);
    int first = rand();
    srand(5);
    cueille_point(page, 100, 200, 0);
    EXPECT_EQ(REC.nb_point, NB_POINT_MAX);
    EXPECT_EQ(REC.pt[NB_POINT_MAX - 1].x, 1);
    EXPECT_EQ(REC.pt[NB_POINT_MAX - 1].y, 2);
    EXPECT_EQ(REC.pt[NB_POINT_MAX - 1].color, 3);
    // Seed 5 is restored before the call, so this holds only if the full store took no draw at
    // all.
    EXPECT_EQ(rand(), first) << "a point not recorded needs no colour";
}

// The callback through the library's own walks, on the lines that mark the walk's limits.
TEST_F(Store, LibraryLineWalkRecordsEveryPointFromFirstToSecondEnd)
{
    struct Case {
        int x1, y1, x2, y2, count;
    };
    // Expected counts are max(|dx|, |dy|) + 1: one point, 800 across, 600 down, 800 for the
    // reverse diagonal (799 > 599), and 691 for (10, 300) to (700, 20), where dx = 690 and dy =
    // 280.
    const Case cases[] = {{5, 5, 5, 5, 1},
                          {0, 10, 799, 10, 800},
                          {5, 0, 5, 599, 600},
                          {799, 599, 0, 0, 800},
                          {10, 300, 700, 20, 691}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "(" << c.x1 << ", " << c.y1 << ") to (" << c.x2 << ", " << c.y2 << ")");
        memset(&REC, 0, sizeof REC);
        do_line(page, c.x1, c.y1, c.x2, c.y2, 0, cueille_point);
        ASSERT_EQ(REC.nb_point, c.count);
        EXPECT_EQ(REC.pt[0].x, c.x1);
        EXPECT_EQ(REC.pt[0].y, c.y1);
        EXPECT_EQ(REC.pt[c.count - 1].x, c.x2);
        EXPECT_EQ(REC.pt[c.count - 1].y, c.y2);
        // Along the longer axis every step moves by exactly one pixel, along the other by at most
        // one; ties count as x-long.
        bool x_long = abs(c.x2 - c.x1) >= abs(c.y2 - c.y1);
        for (int i = 1; i < c.count; i++) {
            int dx = abs(REC.pt[i].x - REC.pt[i - 1].x);
            int dy = abs(REC.pt[i].y - REC.pt[i - 1].y);
            ASSERT_EQ(x_long ? dx : dy, 1) << "point " << i;
            ASSERT_LE(x_long ? dy : dx, 1) << "point " << i;
        }
        // A horizontal line must run from x1 upward one pixel at a time.
        if (c.y1 == c.y2) {
            for (int i = 0; i < c.count; i++)
                ASSERT_EQ(REC.pt[i].x, c.x1 + i);
        }
    }
}

// ---- the walks

TEST_F(Store, LineWalkDrawsItsEndsThenRecordsTheLibraryLine)
{
    // Finds a seed whose second pair of draws repeats the first, so the line has a single point.
    unsigned one_point = seed_where([] {
        int x1 = rand() % WIDTH, y1 = rand() % HEIGHT;
        return rand() % WIDTH == x1 && rand() % HEIGHT == y1;
    });
    // Finds a seed whose x draws are 0 and 799 in either order, giving the 800-point widest line;
    // the y1 draw is passed over.
    unsigned widest = seed_where([] {
        int x1 = rand() % WIDTH;
        rand();
        return abs(rand() % WIDTH - x1) == WIDTH - 1;
    });
    std::vector<unsigned> seeds = {one_point, widest};
    for (unsigned s = 1; s <= 20; s++)
        seeds.push_back(s);
    // A bitmap of another size shows that the ends come from the bitmap handed in.
    BITMAP *small = create_bitmap(200, 100);
    ASSERT_NE(small, nullptr);
    for (BITMAP *bmp : {page, small})
        for (unsigned seed : seeds) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << bmp->w << "x" << bmp->h);
            srand(seed);
            // Replays the four draws the walk takes, each taken modulo the size of the bitmap
            // handed in.
            int x1 = rand() % bmp->w, y1 = rand() % bmp->h;
            int x2 = rand() % bmp->w, y2 = rand() % bmp->h;

            srand(seed);
            test_cueille_ligne(bmp);
            int after = rand();

            // A line of max(|dx|, |dy|) + 1 points, as in the library test above.
            ASSERT_EQ(REC.nb_point, std::max(abs(x2 - x1), abs(y2 - y1)) + 1);
            expect_same_places(recorded(), line_points(x1, y1, x2, y2));
            expect_colours_replay(seed, LINE_DRAWS, after);
        }
    destroy_bitmap(small);

    srand(one_point);
    test_cueille_ligne(page);
    EXPECT_EQ(REC.nb_point, 1);
    srand(widest);
    test_cueille_ligne(page);
    EXPECT_EQ(REC.nb_point, WIDTH);
}

TEST_F(Store, CircleWalkDrawsItsRadiusThenRecordsTheLibraryCircleRoundTheCentre)
{
    // Radius 1 round (400, 300) gives four points, in the library's order below and above, then
    // right and left.
    srand(seed_for_radius(1));
    test_cueille_cercle(page);
    const std::vector<t_point> radius_1 = {
        {400, 301, 0}, {400, 299, 0}, {401, 300, 0}, {399, 300, 0}};
    expect_same_places(recorded(), radius_1);

    struct Case {
        int radius, count;
    };
    // Point counts of the library circle for each radius; 299 is the largest radius a 600-row page
    // allows, and its points must still lie inside the window.
    for (Case c : {Case{2, 12}, Case{3, 16}, Case{10, 56}, Case{100, 564}, Case{299, 1692}}) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius);
        unsigned seed = seed_for_radius(c.radius);
        srand(seed);
        test_cueille_cercle(page);
        int after = rand();
        ASSERT_EQ(REC.nb_point, c.count);
        EXPECT_EQ(REC.pt[0].x, 400);
        // The library's walk starts straight below the centre.
        EXPECT_EQ(REC.pt[0].y, 300 + c.radius);
        expect_same_places(recorded(), circle_points(400, 300, c.radius));
        expect_colours_replay(seed, CIRCLE_DRAWS, after);
        for (int i = 0; i < REC.nb_point; i++) {
            ASSERT_TRUE(REC.pt[i].x >= 0 && REC.pt[i].x < WIDTH) << "point " << i;
            ASSERT_TRUE(REC.pt[i].y >= 0 && REC.pt[i].y < HEIGHT) << "point " << i;
            // Each point is compared with all before it: a circle must not record a place twice.
            for (int j = 0; j < i; j++)
                ASSERT_FALSE(REC.pt[i].x == REC.pt[j].x && REC.pt[i].y == REC.pt[j].y)
                    << "points " << j << " and " << i;
        }
    }

    // Centre and radius come from the bitmap handed in: 100 rows allow radii 1 to 49.
    BITMAP *small = create_bitmap(200, 100);
    ASSERT_NE(small, nullptr);
    for (unsigned seed = 1; seed <= 20; seed++) {
        srand(seed);
        // Replays the walk's one draw: 100 rows give rand() % 49 + 1, centred on (100, 50).
        int radius = rand() % 49 + 1;
        srand(seed);
        test_cueille_cercle(small);
        expect_same_places(recorded(), circle_points(100, 50, radius));
    }
    destroy_bitmap(small);
}

TEST_F(Store, EachWalkReplacesEverythingBefore)
{
    const std::function<void(BITMAP *)> walks[] = {test_cueille_ligne, test_cueille_cercle};
    for (const auto &walk : walks)
        for (unsigned seed = 1; seed <= 5; seed++) {
            // The walk from an empty store is the reference; the same seed from a store full of
            // junk must give the same points and leave every later slot zeroed.
            memset(&REC, 0, sizeof REC);
            srand(seed);
            walk(page);
            const std::vector<t_point> alone = recorded();

            fill_store_with_junk();
            srand(seed);
            walk(page);
            expect_same_places(recorded(), alone);
            expect_tail_zero();
        }

    // The largest circle, then shorter walks: nothing of the first is left.
    srand(seed_for_radius(299));
    // 1692 points, followed by a 12-point circle: the tail check proves slots 12 to 1691 were
    // cleared, not only overwritten in front.
    test_cueille_cercle(page);
    srand(seed_for_radius(2));
    test_cueille_cercle(page);
    EXPECT_EQ(REC.nb_point, 12);
    expect_tail_zero();
    srand(3);
    test_cueille_ligne(page);
    expect_tail_zero();
}

TEST_F(Store, WalksDrawNothing)
{
    // A pattern of many values, so any pixel a walk wrote would differ from the copy.
    for (int y = 0; y < HEIGHT; y++)
        for (int x = 0; x < WIDTH; x++)
            putpixel(page, x, y, (x * 7 + y * 13) % 256);
    BITMAP *before = create_bitmap(WIDTH, HEIGHT);
    ASSERT_NE(before, nullptr);
    blit(page, before, 0, 0, 0, 0, WIDTH, HEIGHT);
    for (unsigned seed = 1; seed <= 10; seed++) {
        srand(seed);
        test_cueille_ligne(page);
        test_cueille_cercle(page);
    }
    for (int y = 0; y < HEIGHT; y++)
        ASSERT_EQ(memcmp(page->line[y], before->line[y], WIDTH), 0) << "row " << y;
    destroy_bitmap(before);
}

// ---- the label display

std::string label_text(int x, int y)
{
    char text[32];
    // The label format; 32 bytes hold it even with two ten-digit negative numbers.
    snprintf(text, sizeof text, "x=%d, y=%d", x, y);
    return text;
}

// One label alone, on colour 0, as the default font draws it.
BITMAP *label_alone(const t_point &p)
{
    std::string text = label_text(p.x, p.y);
    // The bitmap is exactly the label's box; the background is -1, so glyph pixels take the
    // point's colour and the rest stay 0.
    BITMAP *b = create_bitmap(text_length(font, text.c_str()), text_height(font));
    clear_bitmap(b);
    textout_ex(b, font, text.c_str(), 0, 0, p.color, -1);
    return b;
}

class Display : public Store
{
  protected:
    // Marks where labels may draw; what lies outside must stay at colour 0.
    std::vector<bool> in_label = std::vector<bool>(WIDTH * HEIGHT);

    void mark_label(const t_point &p)
    {
        // Marks the label's box, cut at the right and bottom page edges.
        int w = text_length(font, label_text(p.x, p.y).c_str());
        for (int y = p.y; y < p.y + text_height(font) && y < HEIGHT; y++)
            for (int x = p.x; x < p.x + w && x < WIDTH; x++)
                in_label[y * WIDTH + x] = true;
    }

    void expect_nothing_outside_labels()
    {
        // Reports only the first pixel found, so a wrong page gives one failure, not thousands.
        for (int y = 0; y < HEIGHT; y++)
            for (int x = 0; x < WIDTH; x++)
                if (!in_label[y * WIDTH + x] && getpixel(page, x, y) != 0) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") drawn outside every label";
                    return;
                }
    }

    // The label of `p` stands at its point on the page, glyph for glyph. Among
    // overlapping labels only its glyphs are its own; alone, its whole box is.
    void expect_label_at_its_point(const t_point &p, bool alone = true)
    {
        BITMAP *want = label_alone(p);
        for (int y = 0; y < want->h; y++)
            for (int x = 0; x < want->w; x++) {
                int w = getpixel(want, x, y);
                // Alone, the whole box must match, zeros included; among overlaps only pixels
                // where the label has a glyph are checked, since another label may cover its
                // background.
                if ((alone || w != 0) && getpixel(page, p.x + x, p.y + y) != w) {
                    ADD_FAILURE() << "label \"" << label_text(p.x, p.y) << "\" differs at (" << x
                                  << ", " << y << ") of its box";
                    destroy_bitmap(want);
                    return;
                }
            }
        destroy_bitmap(want);
    }

    int count_colour(int c)
    {
        int n = 0;
        for (int y = 0; y < HEIGHT; y++)
            for (int x = 0; x < WIDTH; x++)
                n += getpixel(page, x, y) == c;
        return n;
    }

    void expect_screen_shows_page()
    {
        // Reads back what the screen shows, into a memory bitmap compared row by row with the
        // page.
        BITMAP *shown = create_bitmap(WIDTH, HEIGHT);
        ASSERT_NE(shown, nullptr);
        blit(screen, shown, 0, 0, 0, 0, WIDTH, HEIGHT);
        for (int y = 0; y < HEIGHT; y++)
            if (memcmp(shown->line[y], page->line[y], WIDTH) != 0) {
                ADD_FAILURE() << "the screen differs from the page on row " << y;
                break;
            }
        destroy_bitmap(shown);
    }
};

TEST_F(Display, EmptyStoreShowsAClearedPageOnTheWholeScreen)
{
    // Both start at colours other than 0, so a page left uncleared or a screen left uncopied
    // shows.
    clear_to_color(page, 77);
    clear_to_color(screen, 99);
    affiche(page);
    EXPECT_EQ(count_colour(0), WIDTH * HEIGHT);
    expect_screen_shows_page();
}

TEST_F(Display, LabelsPointsZeroNineEighteenAndNoOthers)
{
    // Counts on both sides of the label step: 1 and 9 give one label, 10 gives two, 100 and 101
    // give twelve, as (n + 8) / 9 works out.
    for (int n : {1, 9, 10, 100, 101}) {
        SCOPED_TRACE(testing::Message() << n << " points");
        memset(&REC, 0, sizeof REC);
        in_label.assign(WIDTH * HEIGHT, false);
        // Each point its own place and its own colour, the labels apart.
        REC.pt[0] = {12, 345, 1};
        for (int i = 1; i < n; i++)
            REC.pt[i] = {10 + (i % 5) * 160, 10 + (i / 5) * 10, 1 + i};
        REC.nb_point = n;
        // The copy compared after the display, to show it only reads the store.
        static t_record before;
        before = REC;
        clear_to_color(page, 200);

        affiche(page);

        EXPECT_EQ(memcmp(&before, &REC, sizeof REC), 0) << "the display changed the store";
        int labels = 0;
        for (int i = 0; i < n; i++) {
            if (i % PAS_ETIQUETTE == 0) {
                labels++;
                expect_label_at_its_point(REC.pt[i]);
                mark_label(REC.pt[i]);
            } else {
                // Points off the step must leave no pixel of their colour.
                EXPECT_EQ(count_colour(REC.pt[i].color), 0) << "point " << i << " has a label";
            }
        }
        EXPECT_EQ(labels, (n + 8) / 9);
        expect_nothing_outside_labels();
        expect_screen_shows_page();
    }
}

TEST_F(Display, ShowsTheLabelInThePointsColourOfTheDepthInForce)
{
    // At 8 bits this is a palette index; the label must use the stored value as it is.
    const int colour = makecol(254, 127, 63);
    REC.pt[0] = {12, 345, colour};
    REC.nb_point = 1;
    affiche(page);
    // "x=12, y=345": 11 glyphs of the 8-pixel font, top-left on the point.
    EXPECT_EQ(text_length(font, "x=12, y=345"), 88);
    expect_label_at_its_point(REC.pt[0]);
    EXPECT_GT(count_colour(colour), 0);
    mark_label(REC.pt[0]);
    expect_nothing_outside_labels();
}

TEST_F(Display, LaterLabelsDrawOverEarlierOnesOnATransparentBackground)
{
    // Slots 1 to 8 stay zero and get no label; the second label starts 4 pixels right and 2 down
    // of the first, so the boxes overlap.
    REC.pt[0] = {100, 100, 5};
    REC.pt[9] = {104, 102, 6};
    REC.nb_point = 10;
    affiche(page);
    BITMAP *first = label_alone(REC.pt[0]);
    BITMAP *second = label_alone(REC.pt[9]);
    int first_kept = 0;
    for (int y = 90; y < 120; y++)
        for (int x = 90; x < 220; x++) {
            int a = getpixel(first, x - 100, y - 100);  // -1 outside the label
            int b = getpixel(second, x - 104, y - 102); // likewise
            // getpixel gives -1 outside each small bitmap, so only real glyph pixels count: the
            // later label's glyph wins, else the earlier one's, else the cleared 0.
            int want = b > 0 ? 6 : a > 0 ? 5 : 0;
            ASSERT_EQ(getpixel(page, x, y), want) << "(" << x << ", " << y << ")";
            first_kept += b <= 0 && a > 0;
        }
    // Some of the first label must still show, so it was drawn, not cleared by the second.
    EXPECT_GT(first_kept, 0);
    destroy_bitmap(first);
    destroy_bitmap(second);
}

TEST_F(Display, ShowsOnlyLabelsOfARealWalk)
{
    // Radius 299 reaches the page edges; 37 stays inside.
    for (int radius : {299, 37}) {
        SCOPED_TRACE(testing::Message() << "radius " << radius);
        in_label.assign(WIDTH * HEIGHT, false);
        srand(seed_for_radius(radius));
        test_cueille_cercle(page);
        affiche(page);
        for (int i = 0; i < REC.nb_point; i += PAS_ETIQUETTE)
            mark_label(REC.pt[i]);
        expect_nothing_outside_labels();
        // The last label drawn is whole; the circle's own points show only under labels.
        int last = (REC.nb_point - 1) / PAS_ETIQUETTE * PAS_ETIQUETTE;
        // Only checked when it fits across the page; a label cut at the edge would mismatch the
        // full box.
        if (REC.pt[last].x +
                text_length(font, label_text(REC.pt[last].x, REC.pt[last].y).c_str()) <=
            WIDTH)
            expect_label_at_its_point(REC.pt[last], false);
    }
    in_label.assign(WIDTH * HEIGHT, false);
    srand(11);
    test_cueille_ligne(page);
    affiche(page);
    for (int i = 0; i < REC.nb_point; i += PAS_ETIQUETTE)
        mark_label(REC.pt[i]);
    expect_nothing_outside_labels();
}

TEST_F(Display, CutsLabelsAtThePageEdges)
{
    // The page inside a larger bitmap: whatever lands outside it would show.
    BITMAP *around = create_bitmap(WIDTH + 200, HEIGHT + 200);
    ASSERT_NE(around, nullptr);
    // 250 marks the frame; any pixel outside the inner page that changes was drawn past it.
    clear_to_color(around, 250);
    BITMAP *inner = create_sub_bitmap(around, 100, 100, WIDTH, HEIGHT);
    ASSERT_NE(inner, nullptr);
    const t_point near_edges[] = {{790, 300, 1}, {300, 596, 2}, {795, 597, 3}, {799, 599, 4}};
    memset(&REC, 0, sizeof REC);
    for (int i = 0; i < 4; i++)
        REC.pt[i * PAS_ETIQUETTE] = near_edges[i];
    // 28 points put the four labels on slots 0, 9, 18 and 27, the last of them on the final slot.
    REC.nb_point = 3 * PAS_ETIQUETTE + 1;

    affiche(inner);

    for (const t_point &p : near_edges) {
        BITMAP *want = label_alone(p);
        int cut = 0;
        for (int y = 0; y < want->h; y++)
            for (int x = 0; x < want->w; x++) {
                int got = getpixel(around, 100 + p.x + x, 100 + p.y + y);
                // Page pixels must match the label, its 0 background included; pixels past the
                // page must keep 250.
                bool on_page = p.x + x < WIDTH && p.y + y < HEIGHT;
                if (on_page)
                    ASSERT_EQ(got, getpixel(want, x, y)) << label_text(p.x, p.y);
                else
                    ASSERT_EQ(got, 250) << label_text(p.x, p.y) << " drawn past the page";
                cut += !on_page && getpixel(want, x, y) > 0;
            }
        // Each chosen point lies close enough to an edge that its label really crosses it, so the
        // clipping is tested.
        EXPECT_GT(cut, 0) << label_text(p.x, p.y) << " should reach past the edge";
        destroy_bitmap(want);
    }
    for (int y = 0; y < around->h; y++)
        for (int x = 0; x < around->w; x++)
            if (x < 100 || y < 100 || x >= 100 + WIDTH || y >= 100 + HEIGHT) {
                ASSERT_EQ(getpixel(around, x, y), 250) << "(" << x << ", " << y << ")";
            }
    destroy_bitmap(inner);
    destroy_bitmap(around);
}

TEST_F(Display, ReadsNoSlotPastTheStoresCapacity)
{
    for (int i = 0; i < NB_POINT_MAX; i++)
        REC.pt[i] = {0, 0, 1};
    // The last slot is a multiple of nine: it has a label of its own colour.
    REC.pt[NB_POINT_MAX - 1] = {600, 580, 9};
    // The label of the last slot must show both when the count equals the capacity and when it is
    // far past it.
    for (int count : {NB_POINT_MAX, INT_MAX}) {
        SCOPED_TRACE(testing::Message() << "nb_point " << count);
        REC.nb_point = count;
        affiche(page);
        expect_label_at_its_point(REC.pt[NB_POINT_MAX - 1]);
    }
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Registers the mode setup to run before the tests.
    testing::AddGlobalTestEnvironment(new Mode800x600);
    return RUN_ALL_TESTS();
}
