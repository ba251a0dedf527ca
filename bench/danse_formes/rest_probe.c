/* Loaded with LD_PRELOAD in front of the library, this times the frames of
 * danse_formes from the outside. The pause closes every frame, so the time
 * from the return of one rest to the call of the next is one frame's own
 * work, and the calls themselves count the frames. Counting starts at the
 * first stretch_blit, so only frames with the picture shown are measured.
 * At process exit the figures go to the file named by REST_PROBE_OUT:
 * "frames N seconds S" and then, one frame per line, its own work and the
 * length of its pause, in microseconds. */
#define _GNU_SOURCE
#include <allegro.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#define MAX_FRAMES 200000

static int counting;
static long frames;
static double first_return, last_return = -1;
static long nb_work;
static float work_us[MAX_FRAMES];
static float pause_us[MAX_FRAMES];

static double now_s(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

/* The library's own threads are not the program's frames. */
static int on_main_thread(void)
{
    return syscall(SYS_gettid) == getpid();
}

void stretch_blit(BITMAP *s, BITMAP *d, int s_x, int s_y, int s_w, int s_h, int d_x, int d_y,
                  int d_w, int d_h)
{
    static void (*next)(BITMAP *, BITMAP *, int, int, int, int, int, int, int, int);
    if (!next)
        next = (void (*)(BITMAP *, BITMAP *, int, int, int, int, int, int, int, int))dlsym(
            RTLD_NEXT, "stretch_blit");
    if (on_main_thread())
        counting = 1;
    next(s, d, s_x, s_y, s_w, s_h, d_x, d_y, d_w, d_h);
}

void rest(unsigned int ms)
{
    static void (*next)(unsigned int);
    if (!next)
        next = (void (*)(unsigned int))dlsym(RTLD_NEXT, "rest");
    if (!counting || !on_main_thread()) {
        next(ms);
        return;
    }
    double called = now_s();
    next(ms);
    double returned = now_s();
    if (last_return >= 0 && nb_work < MAX_FRAMES) {
        work_us[nb_work] = (float)((called - last_return) * 1e6);
        pause_us[nb_work++] = (float)((returned - called) * 1e6);
    }
    last_return = returned;
    if (frames++ == 0)
        first_return = last_return;
}

__attribute__((destructor)) static void report(void)
{
    const char *path = getenv("REST_PROBE_OUT");
    FILE *f = path ? fopen(path, "w") : NULL;
    if (!f)
        return;
    /* Frames between the first and the last return of the pause. */
    fprintf(f, "frames %ld seconds %.6f\n", frames > 0 ? frames - 1 : 0,
            frames > 1 ? last_return - first_return : 0.0);
    for (long i = 0; i < nb_work; i++)
        fprintf(f, "%.3f %.3f\n", work_us[i], pause_us[i]);
    fclose(f);
}
