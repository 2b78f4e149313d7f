// The upload, fed to both the library and dd through a pipe as a web server feeds a CGI program.

#include <algorithm>
#include <stdexcept>

#include "measuring_child.h"
#include "program_run.h"
#include "scratch_data.h"
#include "workloads.h"

namespace bench {
namespace {

const std::string boundary = "qvbench7f3a9c0e";

std::string body_head(const std::string& folder) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"path\"\r\n\r\n" + folder +
           "/\r\n--" + boundary +
           "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"upload.bin\"\r\n"
           "Content-Type: application/octet-stream\r\n\r\n";
}

const std::string body_tail = "\r\n--" + boundary + "--\r\n";

void feed_body(int fd, const std::string& head) {
    write_all(fd, head.data(), head.size());
    write_pattern(fd, gibibyte);
    write_all(fd, body_tail.data(), body_tail.size());
}

// dd writes the whole body as it comes, the content after the head.
void expect_upload(const std::string& path, int64_t size, int64_t skip, const char* who) {
    if (!holds_pattern(path, size, gibibyte, skip)) {
        throw std::runtime_error(std::string(who) + " did not write the uploaded bytes whole");
    }
}

}  // namespace

std::vector<figure> upload_figures(const bench_setup& setup) {
    const std::string work = "upload of 1 GiB";
    const std::string folder = setup.device.share_folder("public");
    const std::string head = body_head(folder);
    const int64_t length = static_cast<int64_t>(head.size() + body_tail.size()) + gibibyte;
    const auto feed = [&head](int fd, pid_t) { feed_body(fd, head); };

    samples library, yardstick;
    long long above_idle = 0;
    for (int run = 0; run < setup.runs; ++run) {
        const child_figures figures = measure_in_child(
            setup.self,
            {"upload", "multipart/form-data; boundary=" + boundary, std::to_string(length)}, feed);
        expect_upload(folder + "/upload.bin", gibibyte, 0, "the upload");
        remove_entry(folder + "/upload.bin");
        library.values.push_back(figures.wall_seconds);
        above_idle = std::max(above_idle, figures.peak_kib - figures.idle_kib);

        const program_run dd =
            run_program({"dd", "bs=2M", "of=" + folder + "/dd.bin", "status=none"}, feed);
        if (!succeeded(dd)) throw std::runtime_error("dd failed");
        expect_upload(folder + "/dd.bin", length, static_cast<int64_t>(head.size()), "dd");
        remove_entry(folder + "/dd.bin");
        yardstick.values.push_back(dd.seconds);
    }
    return {time_figure(work + ", time", library, "dd bs=2M", yardstick, 1.2),
            memory_figure(work + ", memory above idle", above_idle, 8)};
}

}  // namespace bench
