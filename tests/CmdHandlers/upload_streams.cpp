/*
 * Builds multipart bodies from parts and feeds them to an upload writer in chosen pieces. The part
 * makers give a disposition and a body, `stream` frames them with one fixed boundary, and `upload`
 * cuts the bytes and gathers a result for each chunk. Names go in unescaped, so a quote in one
 * would end its value.
 */
#include "tests/CmdHandlers/upload_streams.h"

#include <algorithm>

#include "CmdHandlers/fs_downloader.h"

namespace upload_streams {

std::string content_type() { return std::string("multipart/form-data; boundary=") + boundary; }

Part path(const std::string& folder) { return {"form-data; name=\"path\"", folder}; }

Part file(const std::string& file_name, const std::string& bytes) {
    return {"form-data; name=\"file\"; filename=\"" + file_name + "\"", bytes};
}

Part zerofile(const std::string& name) { return {"form-data; name=\"zerofile\"", name}; }

Part emptyfolder(const std::string& folder) { return {"form-data; name=\"emptyfolder\"", folder}; }

Part fileinfo(const std::string& text) { return {"form-data; name=\"fileinfo\"", text}; }

std::string stream(const std::vector<Part>& parts) {
    const std::string delimiter = std::string("--") + boundary;
    std::string out;
    for (const Part& part : parts) {
        // Files carry a second header, as browsers and curl send them.
        const bool is_file = part.disposition.find("filename=") != std::string::npos;
        out += delimiter + "\r\nContent-Disposition: " + part.disposition + "\r\n" +
               (is_file ? "Content-Type: application/octet-stream\r\n" : "") + "\r\n" + part.body +
               "\r\n";
    }
    // An empty list gives the 14 bytes "--b0und4ry--\r\n". Tests join two streams by dropping the
    // last 4 bytes of one and the first delimiter line, 12 bytes, of the other.
    return out + delimiter + "--\r\n";
}

std::string tricky_bytes() {
    return std::string("\r\r\n\r\n-\r\n--b0und\r\n--b0und4r") + '\0' + "\r--\n\r";
}

std::vector<int> upload(const std::string& bytes, const std::vector<std::size_t>& cuts,
                        std::size_t buffer_size, const std::string& type) {
    std::vector<std::size_t> ends = cuts;
    ends.push_back(bytes.size());
    std::size_t longest = 0;
    // `from` takes the end just passed as `i` moves on: cuts at 3000 and 9000 of 20000 bytes give
    // chunks of 3000, 6000 and 11000, so the longest is 11000.
    for (std::size_t i = 0, from = 0; i < ends.size(); from = ends[i++])
        longest = std::max(longest, ends[i] - from);
    fs_downloader writer(type, static_cast<uint32_t>(buffer_size ? buffer_size : longest));
    std::vector<int> results;
    for (std::size_t i = 0, from = 0; i < ends.size(); from = ends[i++]) {
        // Feeding goes on after a failure, and the writer learns of the stream's end only by being
        // destroyed on return.
        results.push_back(
            writer.parse_data(bytes.data() + from, static_cast<int32_t>(ends[i] - from)));
    }
    return results;
}

}  // namespace upload_streams
