// Uploads of many small files in one request, as of a folder of photos, against cp copying the
// same files; and the tool runs that a whole upload takes.

#include <cstdio>
#include <stdexcept>

#include "measuring_child.h"
#include "program_run.h"
#include "scratch_data.h"
#include "workloads.h"

namespace bench {
namespace {

constexpr int most_tool_runs = 8;  // of one upload, however many files it holds
const std::string boundary = "qvbenchsmall51e8";

// `count` files of `size` bytes each.
struct file_set {
    int count;
    int64_t size;
};

std::string file_name(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "/photo_%04d.jpg", number);
    return name;
}

std::string body(const std::string& folder, const std::string& content, int count) {
    std::string text = "--" + boundary +
                       "\r\nContent-Disposition: form-data; name=\"path\"\r\n\r\n" + folder + "/";
    for (int number = 0; number < count; ++number) {
        text += "\r\n--" + boundary +
                "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                file_name(number).substr(1) + "\"\r\nContent-Type: image/jpeg\r\n\r\n" + content;
    }
    return text + "\r\n--" + boundary + "--\r\n";
}

void expect_files(const std::string& folder, const file_set& files, const char* who) {
    for (int number = 0; number < files.count; ++number) {
        if (!holds_pattern(folder + file_name(number), files.size, files.size, 0))
            throw std::runtime_error(std::string(who) + " did not write every file whole");
    }
}

// Uploads the files into the new folder `folder` in one request and checks them; the folder is
// there before, so that every file takes the same work.
child_figures upload(const bench_setup& setup, const std::string& folder,
                     const std::string& content, const file_set& files) {
    remove_entry(folder);
    make_empty_files(folder, 0);
    const std::string text = body(folder, content, files.count);
    const child_figures figures = measure_in_child(
        setup.self,
        {"upload", "multipart/form-data; boundary=" + boundary, std::to_string(text.size())},
        [&text](int fd, pid_t) { write_all(fd, text.data(), text.size()); });
    expect_files(folder, files, "the upload");
    remove_entry(folder);
    return figures;
}

struct upload_times {
    samples library, yardstick;  // whole seconds of each run
    int64_t tool_runs = 0;
};

// Times the upload of `files` beside cp of the same files, and counts the tool runs of one
// upload of them.
upload_times measure(const bench_setup& setup, const file_set& files) {
    const std::string share = setup.device.share_folder("public");
    const std::string source = setup.device.root() + "/photos";
    make_pattern_file(setup.device.root() + "/photo", files.size);
    const std::string content = read_text_file(setup.device.root() + "/photo");
    remove_entry(setup.device.root() + "/photo");
    make_empty_files(source, 0);
    for (int number = 0; number < files.count; ++number)
        write_text_file(source + file_name(number), content);

    upload_times times;
    for (int run = 0; run < setup.runs; ++run) {
        times.library.values.push_back(
            upload(setup, share + "/album", content, files).wall_seconds);
        const program_run cp = run_program({"cp", "-R", source, share + "/copied"});
        if (!succeeded(cp)) throw std::runtime_error("cp failed");
        expect_files(share + "/copied", files, "cp");
        remove_entry(share + "/copied");
        times.yardstick.values.push_back(cp.seconds);
    }

    setup.device.forget_tool_runs();
    {
        const counted_tool_runs counted(setup.device);
        upload(setup, share + "/album", content, files);
    }
    times.tool_runs = occurrences(setup.device.tool_runs(), "\n");
    remove_entry(source);
    return times;
}

samples per_file(const samples& whole, int count) {
    samples each;
    for (const double seconds : whole.values) each.values.push_back(seconds / count);
    return each;
}

}  // namespace

std::vector<figure> small_files_figures(const bench_setup& setup) {
    const std::string work = "upload of 500 files of 20 KB";
    const file_set photos{500, 20 * 1024};
    const upload_times times = measure(setup, photos);
    return {per_item_time_figure(work + ", time per file", per_file(times.library, photos.count),
                                 "cp", per_file(times.yardstick, photos.count), 2),
            {work + ", tool runs", std::to_string(times.tool_runs), "", std::nullopt,
             std::to_string(most_tool_runs), times.tool_runs <= most_tool_runs}};
}

std::vector<figure> tiny_files_figures(const bench_setup& setup) {
    const upload_times times = measure(setup, {5000, 1});
    return {total_time_figure("upload of 5,000 files of 1 byte, time", times.library, "cp",
                              times.yardstick, 10)};
}

}  // namespace bench
