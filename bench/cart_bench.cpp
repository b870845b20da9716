// Opening and extracting a 100 MB cart: half already-compressed assets (random bytes), half
// text-like data that zstd shrinks. Opening reads only header and manifest; extraction decodes
// on up to four threads; reading every entry runs on one.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "veltocore/files/cart_reader.hpp"
#include "veltocore/files/cart_writer.hpp"

namespace {

namespace fs = std::filesystem;
using namespace velto::core;

constexpr std::size_t kFileSize = 2'500'000;
constexpr int kFiles = 40;  // 100 MB in all

// Parsed on the first call and then shared, because the cart must be opened with the key it was
// built with.
const CartKey& bench_key() {
    static const CartKey key = *parse_cart_key(std::string(64, '5'));
    return key;
}

// The cart file, made once per process in a fresh temporary folder.
struct BenchCart {
    fs::path folder;
    fs::path cart;
    std::uint64_t content = 0;

    BenchCart() {
        std::string pattern = (fs::temp_directory_path() / "velto-cart-bench-XXXXXX").string();
        // mkdtemp writes the folder's final name over the X's, so it needs the string's own
        // writable buffer.
        folder = ::mkdtemp(pattern.data());
        // The fixed seed gives the same contents in every run, which keeps results comparable.
        std::mt19937_64 random(42);
        std::vector<CartFile> files;
        for (int i = 0; i < kFiles; ++i) {
            Bytes data(kFileSize);
            const bool text_like = i % 2 == 1;
            for (std::size_t k = 0; k < data.size(); k += 8) {
                const std::uint64_t r = random();
                for (std::size_t b = 0; b < 8 && k + b < data.size(); ++b) {
                    const auto byte = static_cast<std::uint8_t>(r >> (8 * b));
                    // Text-like bytes keep only 16 values, the letters a to p: byte 91 gives 91 %
                    // 16 = 11, the letter l. That is 4 bits of information in 8, which leaves zstd
                    // something to shrink.
                    data[k + b] = text_like ? static_cast<std::uint8_t>('a' + byte % 16) : byte;
                }
            }
            // Counts uncompressed bytes, and must come before the move below empties the vector.
            content += data.size();
            files.push_back({"assets/file" + std::to_string(i) + ".bin", std::move(data)});
        }
        cart = folder / "bench.veltocart";
        const Bytes bytes = *build_cart(files, CartInfo{"Bench", {}, {}}, bench_key());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a reader opens the file.
        std::ofstream(cart, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ~BenchCart() {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

// The first benchmark to run builds the cart here, before its timed loop; the folder is removed
// when the static is destroyed at normal exit.
BenchCart& bench_cart() {
    static BenchCart cart;
    return cart;
}

void BM_OpenAndExtractCart(benchmark::State& state) {
    auto& cart = bench_cart();
    const fs::path out = cart.folder / "out";
    for (auto _ : state) {
        auto reader = CartReader::open(cart.cart, bench_key());
        if (!reader.ok() || !reader->extract_all(out).ok()) state.SkipWithError("extract failed");
        // Deleting the output is kept out of the timing, and it lets the next pass extract into a
        // folder that does not exist yet.
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * cart.content));
}
// Wall time is used because the decoding threads' work would not show in the main thread's CPU
// time.
BENCHMARK(BM_OpenAndExtractCart)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCart(benchmark::State& state) {
    auto& cart = bench_cart();
    for (auto _ : state) {
        auto reader = CartReader::open(cart.cart, bench_key());
        benchmark::DoNotOptimize(reader.ok());
    }
}
BENCHMARK(BM_OpenCart)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadEveryEntry(benchmark::State& state) {
    auto& cart = bench_cart();
    // Opened once outside the loop, so only the reading of entries is timed.
    auto reader = CartReader::open(cart.cart, bench_key());
    for (auto _ : state) {
        for (const auto& entry : reader->manifest().files) {
            auto bytes = reader->read_entry(entry.path);
            benchmark::DoNotOptimize(bytes.ok());
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * cart.content));
}
BENCHMARK(BM_ReadEveryEntry)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
