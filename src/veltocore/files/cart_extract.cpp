// CartReader::extract_all: writes a cart's files into a folder without ever leaving it.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "veltobase/log.hpp"
#include "veltocore/files/cart_decoder.hpp"
#include "veltocore/files/cart_entry_path.hpp"
#include "veltocore/files/cart_reader.hpp"

namespace velto::core {
namespace {

namespace fs = std::filesystem;

Error cannot_write(std::string_view path, std::string_view why) {
    std::string message("Cannot write '");
    message.append(printable_entry_path(path)).append("': ").append(why);
    return Error{std::move(message)};
}

std::string system_text(int error_number) {
    return std::generic_category().message(error_number != 0 ? error_number : EIO);
}

// Makes the folders above a (safe) entry path, refusing to pass through anything that is not a
// plain folder, so a link planted in the folder cannot redirect the write.
Result<fs::path> make_parent_folders(const fs::path& folder, std::string_view path) {
    fs::path current = folder;
    std::size_t start = 0;
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
         start = slash + 1, slash = path.find('/', start)) {
        current /= fs::path(path.substr(start, slash - start));
        std::error_code ec;
        const auto status = fs::symlink_status(current, ec);
        if (!fs::exists(status)) {
            fs::create_directory(current, ec);
            if (ec) return cannot_write(path, ec.message());
        } else if (!fs::is_directory(status)) {
            return cannot_write(path, "a file or link stands where a folder belongs");
        }
    }
    return current / fs::path(path.substr(start));
}

// A new file beside `target`, created exclusively: an existing name or link is never opened.
std::FILE* create_part_file(const fs::path& target, fs::path& part) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        part = target.parent_path() / (".veltocart-" + std::to_string(attempt) + ".part");
        errno = 0;
        if (std::FILE* f = std::fopen(part.c_str(), "wbx")) return f;
        if (errno != EEXIST) break;
    }
    return nullptr;
}

// Decodes one entry into a part file beside `target`, then renames it into place.
Status write_entry(CartDecoder& decoder, const FileEntry& entry, const fs::path& target) {
    fs::path part;
    std::FILE* file = create_part_file(target, part);
    if (file == nullptr) return cannot_write(entry.path, system_text(errno));

    Status decoded = decoder.decode(entry, [&](std::span<const std::uint8_t> piece) -> Status {
        errno = 0;
        if (std::fwrite(piece.data(), 1, piece.size(), file) != piece.size()) {
            return cannot_write(entry.path, system_text(errno));
        }
        return ok_status();
    });
    errno = 0;
    if (std::fclose(file) != 0 && decoded.ok()) {
        decoded = cannot_write(entry.path, system_text(errno));
    }
    std::error_code ec;
    if (decoded.ok()) {
        fs::rename(part, target, ec);
        if (ec) decoded = cannot_write(entry.path, ec.message());
    }
    if (!decoded.ok()) fs::remove(part, ec);
    return decoded;
}

struct Job {
    const FileEntry* entry;
    fs::path target;
};

// Decoding is CPU-bound and entries are independent, so large carts use a few threads. Jobs
// are taken in order and a failure stops new ones, so the error reported is the first one in
// manifest order, as a single thread would report it.
Status write_all(const std::vector<Job>& jobs, const CartKey& key, const CartSource& source,
                 std::uint64_t chunk_area_start) {
    std::uint64_t total = 0;
    for (const auto& job : jobs) total += job.entry->size;
    constexpr std::uint64_t kBytesPerThread = std::uint64_t{8} << 20;
    const std::size_t threads =
        std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), 4, jobs.size(),
                               static_cast<std::size_t>(total / kBytesPerThread + 1)});

    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::size_t first_failure = jobs.size();
    std::optional<Error> error;
    auto work = [&] {
        try {
            CartDecoder decoder(key, source, chunk_area_start);
            while (!failed.load()) {
                const std::size_t index = next.fetch_add(1);
                if (index >= jobs.size()) return;
                Status status = write_entry(decoder, *jobs[index].entry, jobs[index].target);
                if (status.ok()) continue;
                failed.store(true);
                std::lock_guard lock(mutex);
                if (index < first_failure) {
                    first_failure = index;
                    error = std::move(status).take_error();
                }
            }
        } catch (const std::exception& e) {
            failed.store(true);
            std::lock_guard lock(mutex);
            if (!error) error = Error{std::string("Cannot extract the cart: ") + e.what()};
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads will do
        }
    }
    work();
    for (auto& helper : helpers) helper.join();
    if (error) return std::move(*error);
    return ok_status();
}

}  // namespace

Status CartReader::extract_all(const fs::path& folder) const {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return cannot_write(folder.string(), ec.message());
    // First, in manifest order: which entries are written, and their folders.
    std::vector<Job> jobs;
    std::unordered_set<std::string_view> seen;
    for (const auto& entry : manifest_.files) {
        if (!is_safe_cart_entry_path(entry.path)) {
            log::warning("[veltocart]",
                         "Skipping entry with unsafe path: " + printable_entry_path(entry.path));
            continue;
        }
        if (!seen.insert(entry.path).second) {
            log::warning("[veltocart]",
                         "Skipping duplicate entry: " + printable_entry_path(entry.path));
            continue;
        }
        auto target = make_parent_folders(folder, entry.path);
        if (!target.ok()) return std::move(target).take_error();
        jobs.push_back(Job{&entry, std::move(*target)});
    }
    return write_all(jobs, key_, *source_, chunk_area_start_);
}

}  // namespace velto::core
