// The upload, fed to both the library and dd as a web server feeds a CGI program: through a pipe,
// and from a file that holds the body.

#include <algorithm>
#include <functional>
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

// How the body reaches a program's standard input.
struct body_source {
    std::function<child_figures(const std::vector<std::string>& child_args)> upload;
    std::function<program_run(const std::vector<std::string>& argv)> dd;
};

struct upload_samples {
    samples library, yardstick;
    long long above_idle = 0;
};

upload_samples measure(const bench_setup& setup, const body_source& source, const std::string& head,
                       int64_t length) {
    const std::string folder = setup.device.share_folder("public");
    upload_samples measured;
    for (int run = 0; run < setup.runs; ++run) {
        const child_figures figures = source.upload(
            {"upload", "multipart/form-data; boundary=" + boundary, std::to_string(length)});
        expect_upload(folder + "/upload.bin", gibibyte, 0, "the upload");
        remove_entry(folder + "/upload.bin");
        measured.library.values.push_back(figures.wall_seconds);
        measured.above_idle = std::max(measured.above_idle, figures.peak_kib - figures.idle_kib);

        const program_run dd =
            source.dd({"dd", "bs=2M", "of=" + folder + "/dd.bin", "status=none"});
        if (!succeeded(dd)) throw std::runtime_error("dd failed");
        expect_upload(folder + "/dd.bin", length, static_cast<int64_t>(head.size()), "dd");
        remove_entry(folder + "/dd.bin");
        measured.yardstick.values.push_back(dd.seconds);
    }
    return measured;
}

}  // namespace

std::vector<figure> upload_figures(const bench_setup& setup) {
    const std::string work = "upload of 1 GiB";
    const std::string head = body_head(setup.device.share_folder("public"));
    const int64_t length = static_cast<int64_t>(head.size() + body_tail.size()) + gibibyte;
    const auto feed = [&head](int fd, pid_t) { feed_body(fd, head); };
    const body_source through_pipe{
        [&](const std::vector<std::string>& args) {
            return measure_in_child(setup.self, args, feed);
        },
        [&](const std::vector<std::string>& argv) { return run_program(argv, feed); }};
    const upload_samples piped = measure(setup, through_pipe, head, length);

    // The body file lies outside the shares, where a web server keeps it.
    const std::string body_file = setup.device.root() + "/upload_body";
    make_file(body_file, [&head](int fd) { feed_body(fd, head); });
    const body_source from_file{
        [&](const std::vector<std::string>& args) {
            return measure_in_child_reading(setup.self, args, body_file);
        },
        [&](const std::vector<std::string>& argv) { return run_program_reading(argv, body_file); }};
    const upload_samples read = measure(setup, from_file, head, length);
    remove_entry(body_file);

    return {
        time_figure(work + " through a pipe, time", piped.library, "dd bs=2M", piped.yardstick,
                    1.1),
        memory_figure(work + ", memory above idle", std::max(piped.above_idle, read.above_idle), 8),
        time_figure(work + " from a file, time", read.library, "dd bs=2M", read.yardstick, 1.1)};
}

}  // namespace bench
