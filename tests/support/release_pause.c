/* Loaded with LD_PRELOAD into the X server, this pauses a few milliseconds
 * after every write to a client that ends with a KeyRelease event. The server
 * writes an autorepeat's fake release and its press apart; a client that reads
 * its events during the pause gets the release without the press, as on a busy
 * machine where the server is held up between the two writes. Nothing written
 * is changed. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sys/uio.h>
#include <time.h>

enum { EVENT_SIZE = 32, KEY_RELEASE = 3, SEND_EVENT_BIT = 0x80, PAUSE_MS = 5 };

/* The first byte of the last EVENT_SIZE bytes written, or -1. */
static int last_event_type(const struct iovec *iov, int iovcnt, size_t written)
{
    size_t start, seen = 0;
    if (written < EVENT_SIZE || written % EVENT_SIZE != 0)
        return -1;
    start = written - EVENT_SIZE;
    for (int i = 0; i < iovcnt; i++) {
        if (start < seen + iov[i].iov_len)
            return ((const unsigned char *)iov[i].iov_base)[start - seen];
        seen += iov[i].iov_len;
    }
    return -1;
}

static void pause_ms(long ms)
{
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0)
        ;
}

ssize_t writev(int fd, const struct iovec *iov, int iovcnt)
{
    static ssize_t (*next)(int, const struct iovec *, int);
    if (!next)
        next = (ssize_t(*)(int, const struct iovec *, int))dlsym(RTLD_NEXT, "writev");
    ssize_t n = next(fd, iov, iovcnt);
    if (n > 0) {
        int type = last_event_type(iov, iovcnt, (size_t)n);
        if (type >= 0 && (type & ~SEND_EVENT_BIT) == KEY_RELEASE)
            pause_ms(PAUSE_MS);
    }
    return n;
}
