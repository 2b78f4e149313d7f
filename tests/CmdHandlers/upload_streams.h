#pragma once
// Upload streams written by hand for the upload writer's tests, and ways to feed them.

#include <cstddef>
#include <string>
#include <vector>

namespace upload_streams {

constexpr const char* boundary = "b0und4ry";
/// "multipart/form-data; boundary=b0und4ry".
std::string content_type();

struct Part {
    std::string disposition;  // the content-disposition header's value
    std::string body;
};

Part path(const std::string& folder);
Part file(const std::string& file_name, const std::string& bytes);
Part zerofile(const std::string& name);
Part emptyfolder(const std::string& folder);
Part fileinfo(const std::string& text);

/// The parts framed by `boundary`, closed with the final delimiter and a line break. A part
/// with a file name also gets a content type.
std::string stream(const std::vector<Part>& parts);

/// Bytes that look like the framing: CRs, CR LF, CR LF and the delimiter broken off, "--".
std::string tricky_bytes();

/// Feeds `bytes` to a new writer in chunks that end at `cuts` (offsets, ascending), with a
/// staging buffer of `buffer_size` bytes (the longest chunk when 0); gives parse_data's results.
std::vector<int> upload(const std::string& bytes, const std::vector<std::size_t>& cuts = {},
                        std::size_t buffer_size = 0, const std::string& type = content_type());

}  // namespace upload_streams
