// Reading a shared 1 MB text file: the buffered reader (one lock a 30720-
// byte block) against one whole-file-locked character at a time; and the
// copy in 61440-byte locked blocks.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bbsdata/file_utils.h"
#include "bbsdata/record_file.h"
#include "bbsdata/text_files.h"
#include "platform/dos/dos_file.h"

using namespace vesk;

namespace {

// Compares ways of getting through the same 1,048,576-byte file: buffered characters, characters
// locked one at a time, and a whole-file copy. All three take their input from sample_file, set
// the same share flag first and report throughput from this size, so their figures can be set side
// by side.
constexpr int file_size = 1 << 20;

// The static's initialiser runs once, so the file is written on the first call and later calls
// only return its path.
const std::string& sample_file()
{
    static std::string path = [] {
        // mkdtemp replaces the X's in place, so this has to be a writable array.
        char dir[] = "/tmp/vesk-reader-XXXXXX";
        std::string made = mkdtemp(dir) ? dir : "/tmp";
        std::string file = made + "/TEXT.TXT";
        FILE* out = std::fopen(file.c_str(), "wb");
        // Makes 16,384 lines of 64 bytes: 62 letters, then CR at offset 62 and LF at 63.
        for (int i = 0; i < file_size; ++i) std::fputc(i % 64 == 63 ? '\n' : (i % 64 == 62 ? '\r' : 'a' + i % 26), out);
        std::fclose(out);
        return file;
    }();
    return path;
}

void BM_ReaderGetc(benchmark::State& state)
{
    bbs_share_active = 1;
    for (auto _ : state) {
        // Opening and closing are inside the loop, so their cost is part of each pass.
        BufferedReader* reader = bbs_reader_open(sample_file().c_str());
        long n = 0;
        while (bbs_reader_getc(reader) >= 0) ++n;
        benchmark::DoNotOptimize(n);
        bbs_reader_close(reader);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * file_size);
}
BENCHMARK(BM_ReaderGetc)->Unit(benchmark::kMillisecond);

void BM_LockedGetc(benchmark::State& state)
{
    bbs_share_active = 1;
    for (auto _ : state) {
        DosStream* s = dos_fopen(sample_file().c_str(), "rb", dos_deny_none);
        long n = 0;
        while (bbs_locked_getc(s) >= 0) ++n;
        benchmark::DoNotOptimize(n);
        dos_fclose(s);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * file_size);
}
BENCHMARK(BM_LockedGetc)->Unit(benchmark::kMillisecond);

void BM_CopyFile(benchmark::State& state)
{
    bbs_share_active = 1;
    // Built ahead of the loop; every pass copies to this same path.
    std::string copy = sample_file() + ".COPY";
    for (auto _ : state) benchmark::DoNotOptimize(bbs_copy_file(sample_file().c_str(), copy.c_str()));
    state.SetBytesProcessed(int64_t(state.iterations()) * file_size);
}
BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
