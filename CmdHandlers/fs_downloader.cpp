#include "CmdHandlers/fs_downloader.h"

#include <memory>
#include <new>
#include <string_view>

#include "CmdHandlers/header_params.h"
#include "CmdHandlers/multipart_parser.h"
#include "CmdHandlers/upload_parts.h"
#include "core/Log.h"

namespace {

void record_caught(const char* what, int line) noexcept {
    try {
        LOG(error) << "Catch exception: " << what << " in CmdHandlers/fsDownloader " << line;
    } catch (...) {
    }
}

// Runs one parser event. No exception may cross the parser, which is C: one that an event
// raises stops the stream instead.
template <typename Event>
int guarded(multipart_parser* parser, Event event) noexcept {
    upload_parts& parts = *static_cast<upload_parts*>(multipart_parser_get_data(parser));
    try {
        return event(parts);
    } catch (const std::exception& caught) {
        record_caught(caught.what(), __LINE__);
    } catch (...) {
        record_caught("unknown error", __LINE__);
    }
    parts.fail();
    return 1;
}

const multipart_parser_callbacks callbacks = {
    [](multipart_parser* parser, const char* at, std::size_t length) {
        return guarded(parser, [=](upload_parts& parts) {
            LOG(debug) << "got header " << std::string_view(at, length);
            return parts.read_header_name(at, length);
        });
    },
    [](multipart_parser* parser, const char* at, std::size_t length) {
        return guarded(parser, [=](upload_parts& parts) {
            LOG(debug) << "got header data " << std::string_view(at, length);
            return parts.read_header_value(at, length);
        });
    },
    [](multipart_parser* parser, const char* at, std::size_t length) {
        return guarded(parser, [=](upload_parts& parts) { return parts.par_data(at, length); });
    },
    nullptr,
    [](multipart_parser* parser) {
        return guarded(parser, [](upload_parts& parts) { return parts.headers_complete(); });
    },
    [](multipart_parser* parser) {
        return guarded(parser, [](upload_parts& parts) { return parts.part_data_end(); });
    },
    nullptr,
};

}  // namespace

fs_downloader::fs_downloader(const std::string& content_type, uint32_t buffer_size) {
    const std::string boundary = "--" + get_boundary(content_type);
    LOG(debug) << "content-type: " << content_type;
    LOG(debug) << "boundary: " << boundary;
    auto made = std::make_unique<upload_parts>(buffer_size);
    parser = multipart_parser_init(boundary.c_str(), &callbacks);
    if (!parser) throw std::bad_alloc();
    multipart_parser_set_data(parser, made.get());
    parts = made.release();
}

fs_downloader::~fs_downloader() {
    if (parts) {
        try {
            parts->end_stream();
        } catch (...) {
            // A record that cannot be written; the file is closed all the same.
        }
    }
    delete parts;
    multipart_parser_free(parser);
}

int fs_downloader::parse_data(const char* data, int32_t length) {
    if (stopped) return -1;
    if (length < 0) {
        LOG(error) << "Cannot parse an upload chunk of " << length << " bytes";
        return -1;
    }
    parts->begin_step(data, static_cast<std::size_t>(length));
    const std::size_t parsed =
        multipart_parser_execute(parser, data, static_cast<std::size_t>(length));
    const bool written = parts->end_step();
    if (!written || parts->has_failed()) {
        stopped = true;
        return -1;
    }
    if (parsed != static_cast<std::size_t>(length)) {
        stopped = true;
        LOG(error) << "Upload stream refused at byte " << parsed << " of a chunk. Stop uploading.";
    }
    return static_cast<int>(parsed);
}
