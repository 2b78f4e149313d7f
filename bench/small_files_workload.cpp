// An upload of many small files in one request, as of a folder of photos, against cp copying the
// same files; and the tool runs that each file of it takes.

#include <cstdio>
#include <stdexcept>

#include "measuring_child.h"
#include "program_run.h"
#include "scratch_data.h"
#include "workloads.h"

namespace bench {
namespace {

constexpr int file_count = 500;
constexpr int64_t photo_size = 20 * 1024;
constexpr int counted_files = 20;  // the tool runs are the same for every file
constexpr int most_tool_runs = 8;  // two share checks, each listing shares, volumes and users
const std::string boundary = "qvbenchsmall51e8";

std::string file_name(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "/photo_%03d.jpg", number);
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

void expect_files(const std::string& folder, int count, const char* who) {
    for (int number = 0; number < count; ++number) {
        if (!holds_pattern(folder + file_name(number), photo_size, photo_size, 0))
            throw std::runtime_error(std::string(who) + " did not write every file whole");
    }
}

// Uploads `count` files into the new folder `folder` in one request and checks them; the folder
// is there before, so that every file takes the same work.
child_figures upload(const bench_setup& setup, const std::string& folder,
                     const std::string& content, int count) {
    remove_entry(folder);
    make_empty_files(folder, 0);
    const std::string text = body(folder, content, count);
    const child_figures figures = measure_in_child(
        setup.self,
        {"upload", "multipart/form-data; boundary=" + boundary, std::to_string(text.size())},
        [&text](int fd, pid_t) { write_all(fd, text.data(), text.size()); });
    expect_files(folder, count, "the upload");
    remove_entry(folder);
    return figures;
}

}  // namespace

std::vector<figure> small_files_figures(const bench_setup& setup) {
    const std::string work = "upload of 500 files of 20 KB";
    const std::string share = setup.device.share_folder("public");
    const std::string source = setup.device.root() + "/photos";
    make_pattern_file(setup.device.root() + "/photo", photo_size);
    const std::string content = read_text_file(setup.device.root() + "/photo");
    make_empty_files(source, 0);
    for (int number = 0; number < file_count; ++number)
        write_text_file(source + file_name(number), content);

    samples library, yardstick;
    for (int run = 0; run < setup.runs; ++run) {
        library.values.push_back(upload(setup, share + "/album", content, file_count).wall_seconds /
                                 file_count);

        const program_run cp = run_program({"cp", "-R", source, share + "/copied"});
        if (!succeeded(cp)) throw std::runtime_error("cp failed");
        expect_files(share + "/copied", file_count, "cp");
        remove_entry(share + "/copied");
        yardstick.values.push_back(cp.seconds / file_count);
    }

    setup.device.forget_tool_runs();
    {
        const counted_tool_runs counted(setup.device);
        upload(setup, share + "/album", content, counted_files);
    }
    const int64_t runs = occurrences(setup.device.tool_runs(), "\n") / counted_files;
    remove_entry(source);
    return {per_item_time_figure(work + ", time per file", library, "cp", yardstick, 20),
            {work + ", tool runs per file", std::to_string(runs), "", std::nullopt,
             std::to_string(most_tool_runs), runs <= most_tool_runs}};
}

}  // namespace bench
