#include "core/log_file_collector.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <boost/make_shared.hpp>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/Log.h"
#include "core/own_file.h"
#include "core/unique_fd.h"

namespace fs = boost::filesystem;
namespace file = boost::log::sinks::file;

namespace {

[[noreturn]] void throw_error(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// The facts of the entry `name` of `folder`, not followed, when it is a plain file of the agent's
// own user: nothing else is counted, moved or removed.
std::optional<struct stat> own_file_at(int folder, const std::string& name) {
    struct stat facts {};
    if (fstatat(folder, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0 ||
        !is_own_plain_file(facts))
        return std::nullopt;
    return facts;
}

// The number of a collected file's name: `stem`, ".", then digits.
std::optional<unsigned> number_of(const std::string& name, const std::string& stem) {
    if (name.size() <= stem.size() + 1 || name.compare(0, stem.size(), stem) != 0 ||
        name[stem.size()] != '.')
        return std::nullopt;
    const std::string digits = name.substr(stem.size() + 1);
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return static_cast<unsigned>(std::stoul(digits));
}

std::string numbered(const std::string& stem, unsigned number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%05u", number);
    return stem + suffix;
}

std::uintmax_t free_space(int folder) {
    struct statvfs facts {};
    if (fstatvfs(folder, &facts) != 0)
        throw_error(errno, "cannot tell the log folder's free space");
    return static_cast<std::uintmax_t>(facts.f_bavail) * facts.f_frsize;
}

// A hard link cannot join two file systems, nor is it known to every one of them.
bool needs_a_copy(int error) {
    return error == EXDEV || error == EPERM || error == EOPNOTSUPP || error == EMLINK;
}

// Copies the file `from` of `source` to the new file `to` of `target`. False when something
// already stands under `to`; throws for any other failure, with nothing left under `to`.
bool copy_new(int source, const std::string& from, int target, const std::string& to) {
    const HVS::unique_fd in(openat(source, from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() == -1) throw_error(errno, "cannot read the rotated log file");
    HVS::unique_fd out(
        openat(target, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.get() == -1 && errno == EEXIST) return false;
    if (out.get() == -1) throw_error(errno, "cannot make the stored log file");
    const auto fail = [&](int error) {
        (void)unlinkat(target, to.c_str(), 0);  // a part of the file is no stored file
        throw_error(error, "cannot copy the rotated log file");
    };
    char buffer[16384];
    for (;;) {
        const ssize_t got = read(in.get(), buffer, sizeof buffer);
        if (got == -1 && errno == EINTR) continue;
        if (got == -1) fail(errno);
        if (got == 0) break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t now =
                write(out.get(), buffer + done, static_cast<std::size_t>(got - done));
            if (now == -1 && errno == EINTR) continue;
            if (now == -1) fail(errno);
            done += now;
        }
    }
    if (out.close() == -1) fail(errno);
    return true;
}

class numbering_collector : public file::collector {
  public:
    numbering_collector(std::string folder, std::uintmax_t max_size, std::uintmax_t min_free_space)
        : folder_(std::move(folder)), max_size_(max_size), min_free_space_(min_free_space) {}

    void store_file(const fs::path& rotated) override {
        const HVS::unique_fd storage(open_own_folder(folder_));
        const std::string name = rotated.filename().string();
        const fs::path parent = rotated.parent_path();
        const HVS::unique_fd source(
            open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (source.get() == -1) throw_error(errno, "cannot open the log file's folder");
        const std::optional<struct stat> facts = own_file_at(source.get(), name);
        if (!facts)
            throw std::runtime_error("the rotated file is not a plain file of the agent's own");
        const auto size = static_cast<std::uintmax_t>(facts->st_size);
        make_room(storage.get(), size);
        files_.push_back({facts->st_mtime, size, move_in(source.get(), name, storage.get())});
        total_ += size;
    }

    // Only the numbered files are collected ones; the file being written is never among them.
    std::uintmax_t scan_for_files(file::scan_method, const fs::path& pattern,
                                  unsigned int* counter) override {
        files_.clear();
        total_ = 0;
        try {
            const HVS::unique_fd storage(open_own_folder(folder_));
            list_collected(storage.get(), pattern.filename().string());
        } catch (const std::runtime_error& refused) {
            LOG(error) << "The log folder " << folder_ << " is not used: " << refused.what();
        }
        files_.sort([](const collected& a, const collected& b) {
            return a.time != b.time ? a.time < b.time : a.name < b.name;
        });
        if (counter != nullptr) *counter = next_number_;
        return files_.size();
    }

  private:
    struct collected {
        std::time_t time;
        std::uintmax_t size;
        std::string name;
    };

    void list_collected(int storage, const std::string& stem) {
        const int listed = fcntl(storage, F_DUPFD_CLOEXEC, 0);
        const std::unique_ptr<DIR, int (*)(DIR*)> folder(listed == -1 ? nullptr : fdopendir(listed),
                                                         closedir);
        if (!folder) {
            const int error = errno;
            if (listed != -1) (void)::close(listed);
            throw_error(error, "cannot list the log folder");
        }
        while (const dirent* entry = readdir(folder.get())) {
            const std::optional<unsigned> number = number_of(entry->d_name, stem);
            if (!number) continue;
            const std::optional<struct stat> facts = own_file_at(storage, entry->d_name);
            if (!facts) continue;
            files_.push_back(
                {facts->st_mtime, static_cast<std::uintmax_t>(facts->st_size), entry->d_name});
            total_ += static_cast<std::uintmax_t>(facts->st_size);
            if (*number >= next_number_) next_number_ = *number + 1;
        }
    }

    // Removes the oldest collected files while `size` more bytes would exceed the limits. A file
    // that is no longer the agent's own is only forgotten; one that cannot be removed stays.
    void make_room(int storage, std::uintmax_t size) {
        std::uintmax_t free = min_free_space_ != 0 ? free_space(storage) : 0;
        for (auto it = files_.begin();
             it != files_.end() && (total_ + size > max_size_ || free < min_free_space_);) {
            if (own_file_at(storage, it->name) && unlinkat(storage, it->name.c_str(), 0) != 0) {
                ++it;
                continue;
            }
            total_ -= it->size;
            it = files_.erase(it);
            if (min_free_space_ != 0) free = free_space(storage);
        }
    }

    // Gives the rotated file `name` of `source` the first free numbered name in `storage`, never
    // over anything there; gives that name.
    std::string move_in(int source, const std::string& name, int storage) {
        for (;; ++next_number_) {
            const std::string target = numbered(name, next_number_);
            if (linkat(source, name.c_str(), storage, target.c_str(), 0) != 0) {
                if (errno == EEXIST) continue;
                if (!needs_a_copy(errno)) throw_error(errno, "cannot move the rotated log file");
                if (!copy_new(source, name, storage, target)) continue;
            }
            ++next_number_;
            if (unlinkat(source, name.c_str(), 0) != 0) {
                throw_error(errno, "cannot take the rotated log file from its name");
            }
            return target;
        }
    }

    const std::string folder_;
    const std::uintmax_t max_size_, min_free_space_;
    std::list<collected> files_;  // oldest first
    std::uintmax_t total_ = 0;
    unsigned int next_number_ = 0;
};

}  // namespace

boost::shared_ptr<file::collector> numbering_file_collector(const std::string& folder,
                                                            std::uintmax_t max_size,
                                                            std::uintmax_t min_free_space) {
    // Made now, so that a folder that cannot be made keeps the file output from starting; one that
    // is there but refused is told of when the files are counted.
    try {
        (void)::close(open_own_folder(folder));  // only opened
    } catch (const refused_folder&) {
        // Told of when the files are counted; the records stay in the log file meanwhile.
    } catch (const std::runtime_error&) {
        if (!fs::is_directory(folder)) throw;
    }
    return boost::make_shared<numbering_collector>(folder, max_size, min_free_space);
}
