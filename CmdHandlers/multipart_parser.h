#pragma once
/* A streaming parser of multipart bodies: delimiter lines, then per part its header lines, an
 * empty line and its body. The body arrives in buffers of any size; the parser stores none of
 * it and reports what it finds through callbacks that receive spans of the caller's buffer.
 *
 * The stream must begin with the boundary B given to multipart_parser_init (the whole delimiter
 * without its leading line break, "--" and the boundary parameter), CR, LF. Each part ends with
 * CR, LF, B, then CR LF (another part) or "--" (the end); whatever follows "--" is ignored.
 *
 * One parser serves one stream on one thread at a time; it has no global state. It obtains no
 * memory after multipart_parser_init and cannot fail otherwise: a byte that the grammar refuses
 * or a callback that returns non-zero ends multipart_parser_execute early (see there). */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct multipart_parser multipart_parser;

/* A data callback gets a span that is valid only during the call. */
typedef int (*multipart_data_cb)(multipart_parser*, const char* at, size_t length);
typedef int (*multipart_notify_cb)(multipart_parser*);

/* Every entry may be null, which counts as returning 0. A non-zero result stops the parser. */
typedef struct multipart_parser_callbacks {
    /* A piece of a header name, up to its ":" or to the end of the buffer. */
    multipart_data_cb on_header_field;
    /* A piece of a header value, up to its CR or to the end of the buffer. */
    multipart_data_cb on_header_value;
    /* A piece of a part's body: all of it up to the next delimiter or to the buffer's end, or
     * bytes held back at the end of the previous buffer as a possible delimiter that turned out
     * to be body. May be empty. */
    multipart_data_cb on_part_data;
    /* A delimiter line has ended with CR LF: a part's header lines follow. */
    multipart_notify_cb on_part_begin;
    /* The first byte after a part's empty line is about to be read. */
    multipart_notify_cb on_headers_complete;
    /* The delimiter after a part's body has been matched in full. */
    multipart_notify_cb on_part_end;
    /* The "--" after the last delimiter has been read. */
    multipart_notify_cb on_body_end;
} multipart_parser_callbacks;

enum multipart_state {
    s_start = 2,
    s_start_boundary,
    s_header_field_start,
    s_header_field,
    s_headers_almost_done,
    s_header_value_start,
    s_header_value,
    s_header_value_almost_done,
    s_part_data_start,
    s_part_data,
    s_part_data_almost_boundary,
    s_part_data_boundary,
    s_part_data_almost_end,
    s_part_data_end,
    s_part_data_final_hyphen,
    s_end
};

/* One block holds the record, a copy of B with its zero byte and the lookbehind area. */
struct multipart_parser {
    void* data;   /* the owner's; never used by the parser */
    size_t index; /* bytes of the delimiter matched so far */
    size_t boundary_length;
    unsigned char state; /* an enum multipart_state; any other value is invalid */
    const multipart_parser_callbacks* callbacks; /* not owned */
    char* lookbehind; /* CR, LF, B: the delimiter searched for in a body, whose first bytes
                         are those held back while a match is cut short */
    char boundary[];  /* B and its zero byte; the lookbehind area follows */
};

/* A new parser for the zero-terminated boundary `boundary`, or null when no memory can be had.
 * `callbacks` stays the caller's and must outlive the parser. Free it with
 * multipart_parser_free. */
multipart_parser* multipart_parser_init(const char* boundary,
                                        const multipart_parser_callbacks* callbacks);
void multipart_parser_free(multipart_parser* parser);

/* Feeds `len` bytes and goes on from where the previous call stopped. Returns `len` when every
 * byte was consumed; else the offset of the byte that the grammar refused (the state stays as it
 * was before it) or during which a callback returned non-zero; 0 for a record in an invalid
 * state. Spans handed to callbacks point into `buf` or into the lookbehind area. */
size_t multipart_parser_execute(multipart_parser* parser, const char* buf, size_t len);

void multipart_parser_set_data(multipart_parser* parser, void* data);
void* multipart_parser_get_data(multipart_parser* parser);

#ifdef __cplusplus
}
#endif
