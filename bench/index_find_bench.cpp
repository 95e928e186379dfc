// Index finds over a long probe run: a find of an absent name whose probe
// meets 1,000 occupied slots before a free one, and of a present name at
// the end of such a run. Reports slot reads per second.
//
// INDEX_BENCH_DIR names a main directory to share between several copies of
// this program (bench/index_find.sh runs 8 at once); the first copy builds
// the index there. Without it a temporary directory is used.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bbsdata/record_file.h"
#include "bbsdata/users.h"
#include "platform/host/fixed_text.h"

using namespace vesk;

namespace {

constexpr int run_length = 1000;
const char* const absent_name = "Absent Caller";

// A name with the absent name's hash: "Present" and two bytes that bring
// the hash there (h * 65536 = h * 15 mod 65521).
std::string present_name()
{
    auto usable = [](int32_t c) { return c >= 1 && c <= 254 && !(c >= 'a' && c <= 'z'); };
    int32_t target = bbs_name_hash(absent_name);
    for (int k = 0;; ++k) {
        std::string prefix = "Present" + std::to_string(k);
        int32_t rest = ((target - bbs_name_hash(prefix.c_str()) * 15) % 65521 + 65521) % 65521;
        if (!usable(rest / 256) || !usable(rest % 256)) continue;
        prefix.push_back(char(rest / 256));
        prefix.push_back(char(rest % 256));
        return prefix;
    }
}

// Builds MWORK\USERS.IDX: a run of 1,000 occupied slots from the home slot
// of the absent name, the present name in its last slot, the rest free.
void build_index(const std::string& main_dir)
{
    std::filesystem::create_directories(main_dir + "/MWORK");
    std::string path = main_dir + "/MWORK/USERS.IDX";
    std::string partial = path + ".new";
    std::string bytes(size_t(index_slot_count) * index_entry_size, '\0');
    int32_t home = bbs_name_hash(absent_name) + 1;
    int32_t slot = home;
    for (int i = 0; i < run_length; ++i, slot = bbs_next_slot(slot)) {
        std::string name = i == run_length - 1 ? present_name() : "Filler " + std::to_string(i);
        bytes.replace(size_t(slot - 1) * index_entry_size, name.size(), name);
        bytes[size_t(slot - 1) * index_entry_size + 61] = char(i % 200 + 1);
    }
    std::ofstream(partial, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    std::filesystem::rename(partial, path);
}

struct Setup {
    Setup()
    {
        const char* shared = std::getenv("INDEX_BENCH_DIR");
        std::string dir = shared ? shared : std::filesystem::temp_directory_path() / "vesk-index-bench";
        std::string ready = dir + "/MWORK/USERS.IDX";
        std::filesystem::create_directories(dir);
        int lock = open((dir + "/.build").c_str(), O_CREAT | O_RDWR, 0644);
        struct flock whole{};
        whole.l_type = F_WRLCK;
        fcntl(lock, F_OFD_SETLKW, &whole);
        if (!std::filesystem::exists(ready)) build_index(dir);
        close(lock);
        text_copy(bbs_main_dir, dir.c_str());
        bbs_detect_share();
        bbs_index_open(0);
    }
};

void find_bench(benchmark::State& state, const char* name, int slots)
{
    static Setup setup;
    (void)setup;
    for (auto _ : state) {
        int32_t slot = bbs_index_find(bbs_users_idx, name);
        benchmark::DoNotOptimize(slot);
        if (slot < 0) state.SkipWithError("index not readable");
    }
    state.SetItemsProcessed(state.iterations() * slots);
    state.counters["slots_per_find"] = slots;
}

void BM_FindAbsent(benchmark::State& state) { find_bench(state, absent_name, run_length + 1); }
void BM_FindPresent(benchmark::State& state)
{
    static const std::string name = present_name();
    find_bench(state, name.c_str(), run_length);
}

}  // namespace

BENCHMARK(BM_FindAbsent)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FindPresent)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_MAIN();
