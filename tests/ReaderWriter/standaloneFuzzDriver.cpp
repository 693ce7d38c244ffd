// Runs a fuzz harness without libFuzzer: first every seed of the corpus folder,
// then random mutations of them (bit flips, byte values, insertions, deletions,
// duplications, truncations, splices) until the time is up. It has no coverage
// feedback; a build with libFuzzer explores far more.
//
//   <target> [--seconds N] [--seed S] <corpus folder>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using TBytes = std::vector<uint8_t>;

std::vector<TBytes> readCorpus(const std::string& folder)
{
    std::vector<TBytes> seeds;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return seeds;
}

TBytes mutate(const std::vector<TBytes>& seeds, std::mt19937_64& random)
{
    TBytes data = seeds[random() % seeds.size()];
    static const uint32_t interesting[] = {0u, 1u, 0x7Fu, 0x80u, 0xFFu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x3E8u,
                                           0x3E9u, 0x41u, 0x20u};
    const int steps = 1 + static_cast<int>(random() % 4);
    for (int step = 0; step < steps; ++step) {
        const size_t at = data.empty() ? 0 : random() % data.size();
        switch (random() % 8) {
        case 0:
            if (!data.empty())
                data[at] ^= static_cast<uint8_t>(1u << (random() % 8));
            break;
        case 1:
            if (!data.empty())
                data[at] = static_cast<uint8_t>(random());
            break;
        case 2: {
            const uint32_t value = interesting[random() % (sizeof(interesting) / sizeof(interesting[0]))];
            for (int i = 0; i < 4 && at + i < data.size(); ++i)
                data[at + i] = static_cast<uint8_t>(value >> (8 * (3 - i)));
            break;
        }
        case 3: {
            const size_t count = 1 + random() % 8;
            for (size_t i = 0; i < count; ++i)
                data.insert(data.begin() + static_cast<long>(std::min(at, data.size())), static_cast<uint8_t>(random()));
            break;
        }
        case 4:
            if (!data.empty())
                data.erase(data.begin() + static_cast<long>(at),
                           data.begin() + static_cast<long>(std::min(data.size(), at + 1 + random() % 16)));
            break;
        case 5:
            if (!data.empty()) {
                const size_t length = std::min<size_t>(data.size() - at, 1 + random() % 64);
                TBytes part(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + length));
                data.insert(data.begin() + static_cast<long>(random() % (data.size() + 1)), part.begin(), part.end());
            }
            break;
        case 6:
            data.resize(at);
            break;
        default: {
            const TBytes& other = seeds[random() % seeds.size()];
            if (!other.empty()) {
                const size_t from = random() % other.size();
                data.resize(at);
                data.insert(data.end(), other.begin() + static_cast<long>(from), other.end());
            }
            break;
        }
        }
    }
    return data;
}
} // namespace

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    double seconds = 4;
    uint64_t seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else
            folder = argv[i];
    }
    std::vector<TBytes> seeds = readCorpus(folder);
    if (seeds.empty())
        seeds.emplace_back();
    for (const TBytes& input : seeds)
        LLVMFuzzerTestOneInput(input.data(), input.size());
    std::printf("seed %llu, %zu corpus inputs\n", static_cast<unsigned long long>(seed), seeds.size());
    std::mt19937_64 random(seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    unsigned long long runs = 0;
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 64; ++i, ++runs) {
            const TBytes input = mutate(seeds, random);
            LLVMFuzzerTestOneInput(input.data(), input.size());
        }
    }
    std::printf("%llu mutated inputs, no failure\n", runs);
    return 0;
}
