#define _GNU_SOURCE /* memmem, memrchr */
#include "CmdHandlers/multipart_parser.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { CR = 13, LF = 10 };

/* What a step did with the byte at `i`. */
enum outcome {
    NEXT,  /* consumed: go on with the next byte */
    AGAIN, /* the state changed: examine the same byte in the new state */
    REFUSE,
    STOP /* a callback returned non-zero */
};

/* The current call: its buffer, the byte being read and where the current run began. */
typedef struct walk {
    const unsigned char* buf;
    size_t len;
    size_t i;
    size_t mark;
} walk;

typedef enum outcome (*step_fn)(multipart_parser*, walk*);

/* The diagnostic trace: its texts are checked by the compiler and discarded. */
#define trace(...)                           \
    do {                                     \
        if (0) fprintf(stderr, __VA_ARGS__); \
    } while (0)

static int notify(multipart_parser* p, multipart_notify_cb cb) { return cb ? cb(p) : 0; }

static int report(multipart_parser* p, multipart_data_cb cb, const void* at, size_t length) {
    return cb ? cb(p, (const char*)at, length) : 0;
}

/* Reports the run [mark, end) of the buffer. */
static int report_run(multipart_parser* p, multipart_data_cb cb, const walk* w, size_t end) {
    return report(p, cb, w->buf + w->mark, end - w->mark);
}

static int last(const walk* w) { return w->i == w->len - 1; }

static int is_name_byte(unsigned char c) {
    const unsigned char lower = c | 0x20;
    return c == '-' || (lower >= 'a' && lower <= 'z');
}

static enum outcome start(multipart_parser* p, walk* w) {
    (void)w;
    p->index = 0;
    p->state = s_start_boundary;
    return AGAIN;
}

static enum outcome start_boundary(multipart_parser* p, walk* w) {
    const unsigned char c = w->buf[w->i];
    if (p->index < p->boundary_length) {
        if (c != (unsigned char)p->boundary[p->index]) return REFUSE;
        p->index++;
        return NEXT;
    }
    if (p->index == p->boundary_length) {
        if (c != CR) return REFUSE;
        p->index++;
        return NEXT;
    }
    if (c != LF) return REFUSE;
    p->index = 0;
    if (notify(p, p->callbacks->on_part_begin)) return STOP;
    p->state = s_header_field_start;
    return NEXT;
}

static enum outcome header_field_start(multipart_parser* p, walk* w) {
    w->mark = w->i;
    p->state = s_header_field;
    return AGAIN;
}

static enum outcome header_field(multipart_parser* p, walk* w) {
    const unsigned char c = w->buf[w->i];
    if (c == CR) {
        p->state = s_headers_almost_done;
        return NEXT;
    }
    if (c == ':') {
        if (report_run(p, p->callbacks->on_header_field, w, w->i)) return STOP;
        p->state = s_header_value_start;
        return NEXT;
    }
    if (!is_name_byte(c)) {
        trace("invalid character in header name");
        return REFUSE;
    }
    if (last(w) && report_run(p, p->callbacks->on_header_field, w, w->i + 1)) return STOP;
    return NEXT;
}

static enum outcome headers_almost_done(multipart_parser* p, walk* w) {
    if (w->buf[w->i] != LF) return REFUSE;
    p->state = s_part_data_start;
    return NEXT;
}

static enum outcome header_value_start(multipart_parser* p, walk* w) {
    if (w->buf[w->i] == ' ') return NEXT;
    w->mark = w->i;
    p->state = s_header_value;
    return AGAIN;
}

static enum outcome header_value(multipart_parser* p, walk* w) {
    if (w->buf[w->i] == CR) {
        if (report_run(p, p->callbacks->on_header_value, w, w->i)) return STOP;
        p->state = s_header_value_almost_done;
        return NEXT;
    }
    if (last(w) && report_run(p, p->callbacks->on_header_value, w, w->i + 1)) return STOP;
    return NEXT;
}

static enum outcome header_value_almost_done(multipart_parser* p, walk* w) {
    if (w->buf[w->i] != LF) return REFUSE;
    p->state = s_header_field_start;
    return NEXT;
}

static enum outcome part_data_start(multipart_parser* p, walk* w) {
    if (notify(p, p->callbacks->on_headers_complete)) return STOP;
    w->mark = w->i;
    p->state = s_part_data;
    return AGAIN;
}

/* Gives the rest of the buffer to memmem's skip search, whose time does not grow with the places
 * tried, once 64 tries in a row have failed less than 64 bytes apart on the average: a body made
 * to hold many near-delimiters then costs no more than any other. */
typedef struct tries {
    const unsigned char* window;
    unsigned failed;
} tries;

enum { TRIES = 64, SPAN = 64 * 64 };

static int too_dense(tries* t, const unsigned char* at) {
    if (++t->failed < TRIES) return 0;
    if ((size_t)(at - t->window) < SPAN) return 1;
    t->failed = 0;
    t->window = at;
    return 0;
}

/* A place is tried only where it holds D's first byte and D's last byte stands D's length
 * further on: in random bytes one place in 65,536, where a search for the CR alone stops once in
 * 256 bytes and pays a call at every stop. The loop looks at blocks of 64 places while a whole
 * block and D after it lie before `end`, and leaves `*from` at the first place it did not look
 * at. */
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define AVX2_BLOCKS 1

/* The places of a block of 64 to try, bit k standing for the place at + k, tried in order: the
 * first whole D among them, or memmem's answer for the rest of the buffer once the tries come
 * too thick; both set `*settled`. */
static const unsigned char* try_places(uint64_t places, const unsigned char* at,
                                       const unsigned char* end, const unsigned char* d,
                                       size_t d_len, tries* t, int* settled) {
    for (; places != 0; places &= places - 1) {
        const unsigned char* place = at + __builtin_ctzll(places);
        *settled = 1;
        if (memcmp(place + 1, d + 1, d_len - 2) == 0) return place;
        if (too_dense(t, place)) return memmem(place + 1, (size_t)(end - place - 1), d, d_len);
        *settled = 0;
    }
    return NULL;
}

/* Blocks of 64 places, looked at with compares of 32 bytes, on processors that have AVX2. */
__attribute__((target("avx2"))) static const unsigned char* search_blocks_32(
    const unsigned char** from, const unsigned char* end, const unsigned char* d, size_t d_len,
    tries* t, int* settled) {
    const __m256i first = _mm256_set1_epi8((char)d[0]);
    const __m256i final = _mm256_set1_epi8((char)d[d_len - 1]);
    const unsigned char* at = *from;
    *settled = 0;
    for (; (size_t)(end - at) >= 64 + d_len; at += 64) {
        const __m256i low = _mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_loadu_si256((const __m256i*)at), first),
            _mm256_cmpeq_epi8(_mm256_loadu_si256((const __m256i*)(at + d_len - 1)), final));
        const __m256i high = _mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_loadu_si256((const __m256i*)(at + 32)), first),
            _mm256_cmpeq_epi8(_mm256_loadu_si256((const __m256i*)(at + 31 + d_len)), final));
        const __m256i both = _mm256_or_si256(low, high);
        if (_mm256_testz_si256(both, both)) continue;
        const uint64_t places = (uint64_t)(uint32_t)_mm256_movemask_epi8(low) |
                                (uint64_t)(uint32_t)_mm256_movemask_epi8(high) << 32;
        const unsigned char* found = try_places(places, at, end, d, d_len, t, settled);
        if (*settled) return found;
    }
    *from = at;
    return NULL;
}
#endif

/* The first whole D in buf[from, len), D's only CR being its first byte, or NULL. Blocks of
 * places are looked at as above where the processor has AVX2; the rest, and every place on other
 * processors, by memchr finding each CR, D's LF tested before the rest of D: after most CRs of a
 * body comes another byte. */
static const unsigned char* find_whole_delimiter(const unsigned char* buf, size_t from, size_t len,
                                                 const unsigned char* d, size_t d_len) {
    if (len - from < d_len) return NULL;
    const unsigned char* at = buf + from;
    const unsigned char* const end = buf + len;
    const unsigned char* const last = end - d_len; /* the last place a whole D can begin */
    tries t = {at, 0};
    int settled = 0;
    const unsigned char* found = NULL;
#ifdef AVX2_BLOCKS
    if (__builtin_cpu_supports("avx2")) found = search_blocks_32(&at, end, d, d_len, &t, &settled);
#endif
    if (settled) return found;
    while (at <= last) {
        const unsigned char* cr = memchr(at, CR, (size_t)(last - at) + 1);
        if (!cr) return NULL;
        if (cr[1] == d[1] && memcmp(cr + 2, d + 2, d_len - 2) == 0) return cr;
        at = cr + 1;
        if (too_dense(&t, at)) return memmem(at, (size_t)(end - at), d, d_len);
    }
    return NULL;
}

/* Where the next delimiter D (CR, LF, B: the lookbehind area) begins in buf[from, len), found as a
 * matcher reading one byte at a time finds it: a match begins at a CR, and the byte that breaks
 * it is read again as body. Gives the offset of the first whole D, else of the CR that begins a
 * match cut short by the buffer's end (`*whole` says which), else `len`. When B holds no CR and is
 * not empty, that is the first occurrence of D; otherwise each CR is tried in turn. An empty B
 * never matches whole, since its match needs one more byte. */
static size_t find_delimiter(const multipart_parser* p, const unsigned char* buf, size_t from,
                             size_t len, int* whole) {
    const unsigned char* d = (const unsigned char*)p->lookbehind;
    const size_t d_len = p->boundary_length + 2;
    if (p->boundary_length > 0 && !memchr(p->boundary, CR, p->boundary_length)) {
        const unsigned char* at = find_whole_delimiter(buf, from, len, d, d_len);
        *whole = at != NULL;
        if (at) return (size_t)(at - buf);
        /* With one CR in D, only the last CR can begin a match that the end cuts short. */
        const size_t tail = len - from < d_len ? from : len - (d_len - 1);
        const unsigned char* cr = memrchr(buf + tail, CR, len - tail);
        if (cr && memcmp(cr, d, len - (size_t)(cr - buf)) == 0) return (size_t)(cr - buf);
        return len;
    }
    *whole = 0;
    for (size_t i = from; i < len;) {
        const unsigned char* cr = memchr(buf + i, CR, len - i);
        if (!cr) break;
        const size_t at = (size_t)(cr - buf);
        size_t matched = 0;
        while (matched < d_len && at + matched < len && buf[at + matched] == d[matched]) matched++;
        if (matched == d_len && p->boundary_length > 0) {
            *whole = 1;
            return at;
        }
        if (at + matched == len) return at;
        i = at + matched;
    }
    return len;
}

/* The body up to the next delimiter, or to the buffer's end, is one run, reported at once. A
 * delimiter that the buffer cuts short is held: its bytes are those of the lookbehind area, and
 * the next call goes on matching it byte by byte. */
static enum outcome part_data(multipart_parser* p, walk* w) {
    int whole = 0;
    const size_t at = find_delimiter(p, w->buf, w->i, w->len, &whole);
    if (at == w->len) {
        w->i = w->len - 1;
        return report_run(p, p->callbacks->on_part_data, w, w->len) ? STOP : NEXT;
    }
    w->i = at;
    if (report_run(p, p->callbacks->on_part_data, w, at)) return STOP;
    if (whole) {
        w->i = at + p->boundary_length + 1; /* the delimiter's last byte */
        p->index = p->boundary_length;
        p->state = s_part_data_boundary;
        if (notify(p, p->callbacks->on_part_end)) return STOP;
        p->state = s_part_data_almost_end;
        return NEXT;
    }
    const size_t held = w->len - at;
    w->i = w->len - 1;
    if (held == 1) {
        p->state = s_part_data_almost_boundary;
    } else {
        p->index = held - 2;
        p->state = s_part_data_boundary;
    }
    return NEXT;
}

/* The held bytes were body after all: they are reported, and the byte that broke the match is
 * read again as body. */
static enum outcome give_back(multipart_parser* p, walk* w, size_t held) {
    if (report(p, p->callbacks->on_part_data, p->lookbehind, held)) return STOP;
    w->mark = w->i;
    p->state = s_part_data;
    return AGAIN;
}

static enum outcome part_data_almost_boundary(multipart_parser* p, walk* w) {
    if (w->buf[w->i] != LF) return give_back(p, w, 1);
    p->index = 0;
    p->state = s_part_data_boundary;
    return NEXT;
}

static enum outcome part_data_boundary(multipart_parser* p, walk* w) {
    const unsigned char c = w->buf[w->i];
    /* A whole delimiter is matched already when on_part_end stopped the previous call: no byte
     * extends it, and none may be held beyond the lookbehind area. */
    if (p->index == p->boundary_length || c != (unsigned char)p->boundary[p->index])
        return give_back(p, w, 2 + p->index);
    if (++p->index == p->boundary_length) {
        if (notify(p, p->callbacks->on_part_end)) return STOP;
        p->state = s_part_data_almost_end;
    }
    return NEXT;
}

static enum outcome part_data_almost_end(multipart_parser* p, walk* w) {
    const unsigned char c = w->buf[w->i];
    if (c == '-')
        p->state = s_part_data_final_hyphen;
    else if (c == CR)
        p->state = s_part_data_end;
    else
        return REFUSE;
    return NEXT;
}

static enum outcome part_data_end(multipart_parser* p, walk* w) {
    if (w->buf[w->i] != LF) return REFUSE;
    p->state = s_header_field_start;
    return notify(p, p->callbacks->on_part_begin) ? STOP : NEXT;
}

static enum outcome part_data_final_hyphen(multipart_parser* p, walk* w) {
    if (w->buf[w->i] != '-') return REFUSE;
    if (notify(p, p->callbacks->on_body_end)) return STOP;
    p->state = s_end;
    return NEXT;
}

static enum outcome end(multipart_parser* p, walk* w) {
    (void)p;
    trace("s_end: %02X", w->buf[w->i]);
    return NEXT;
}

static const struct {
    const char* name;
    step_fn step;
} steps[] = {
    {"s_start", start},
    {"s_start_boundary", start_boundary},
    {"s_header_field_start", header_field_start},
    {"s_header_field", header_field},
    {"s_headers_almost_done", headers_almost_done},
    {"s_header_value_start", header_value_start},
    {"s_header_value", header_value},
    {"s_header_value_almost_done", header_value_almost_done},
    {"s_part_data_start", part_data_start},
    {"s_part_data", part_data},
    {"s_part_data_almost_boundary", part_data_almost_boundary},
    {"s_part_data_boundary", part_data_boundary},
    {"s_part_data_almost_end", part_data_almost_end},
    {"s_part_data_end", part_data_end},
    {"s_part_data_final_hyphen", part_data_final_hyphen},
    {"s_end", end},
};

multipart_parser* multipart_parser_init(const char* boundary,
                                        const multipart_parser_callbacks* callbacks) {
    const size_t length = strlen(boundary);
    multipart_parser* p = malloc(sizeof(multipart_parser) + length + 1 + length + 2);
    if (!p) return NULL;
    memcpy(p->boundary, boundary, length + 1);
    p->data = NULL;
    p->index = 0;
    p->boundary_length = length;
    p->state = s_start;
    p->callbacks = callbacks;
    p->lookbehind = p->boundary + length + 1;
    p->lookbehind[0] = CR;
    p->lookbehind[1] = LF;
    memcpy(p->lookbehind + 2, boundary, length);
    return p;
}

void multipart_parser_free(multipart_parser* parser) { free(parser); }

void multipart_parser_set_data(multipart_parser* parser, void* data) { parser->data = data; }

void* multipart_parser_get_data(multipart_parser* parser) { return parser->data; }

size_t multipart_parser_execute(multipart_parser* p, const char* buf, size_t len) {
    walk w = {(const unsigned char*)buf, len, 0, 0};
    while (w.i < len) {
        /* A refused byte leaves the record as it was before that byte. */
        const unsigned char state_before = p->state;
        const size_t index_before = p->index;
        enum outcome outcome = AGAIN;
        while (outcome == AGAIN) {
            if (p->state < s_start || p->state > s_end) {
                trace("Multipart parser unrecoverable error");
                return 0;
            }
            trace("%s", steps[p->state - s_start].name);
            outcome = steps[p->state - s_start].step(p, &w);
        }
        if (outcome == REFUSE) {
            p->state = state_before;
            p->index = index_before;
            return w.i;
        }
        if (outcome == STOP) return w.i;
        w.i++;
    }
    return len;
}
