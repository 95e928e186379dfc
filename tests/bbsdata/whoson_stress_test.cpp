// Many nodes at once on the who's-on queues: eight processes in four pairs,
// each putting a known run of bytes into its partner's record and taking
// its partner's bytes out of its own, all in one file. Afterwards every
// byte stored arrived once, in order, or still waits in its queue.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bbsdata/whoson.h"
#include "tests/bbsdata/bbs_fixture.h"

using namespace vesk;

namespace {

constexpr int processes = 8;
constexpr int operations = 400;

// Byte i that process p sends; never 0, so that texts can carry it.
char sent_byte(int p, int i) { return char(1 + (i * 7 + p) % 255); }
int partner(int p) { return p ^ 1; }
int32_t own_record(int p) { return p + 1; }

struct Counts {
    int sent = 0;
    int received = 0;
};

// Takes one byte from the node's own record; false when none waits, a
// failure text when it is out of order.
bool take_one(int p, Counts& counts, std::string& failure)
{
    int byte = bbs_queue_get(own_record(p));
    if (byte < 0) return false;
    if (char(byte) != sent_byte(partner(p), counts.received))
        failure = "byte " + std::to_string(counts.received) + " out of order";
    else
        ++counts.received;
    return true;
}

// One node's run; a failure text or "".
std::string run_node(int p, Counts& counts)
{
    std::string failure;
    for (int op = 0; op < operations; ++op) {
        if (op % 5 == 4) {
            char text[4] = {sent_byte(p, counts.sent), sent_byte(p, counts.sent + 1),
                            sent_byte(p, counts.sent + 2), 0};
            int stored = bbs_queue_put_text(own_record(partner(p)), text);
            if (stored < 0) return "put_text failed at " + std::to_string(op);
            counts.sent += stored;
        } else if (bbs_queue_put(own_record(partner(p)), uint8_t(sent_byte(p, counts.sent)))) {
            ++counts.sent;
        }
        if (take_one(p, counts, failure) && !failure.empty()) return failure + " at " + std::to_string(op);
    }
    // However the processes were scheduled, every node takes part in the
    // exchange: one whose partner had not started yet waits for its first
    // byte (the partner's first put always finds room).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (counts.received == 0) {
        if (take_one(p, counts, failure)) {
            if (!failure.empty()) return failure + " after the run";
        } else if (std::chrono::steady_clock::now() > deadline) {
            return "no byte from the partner";
        } else {
            sched_yield();
        }
    }
    return "";
}

}  // namespace

using WhosOnStressTest = BbsTest;

TEST_F(WhosOnStressTest, PairsOfNodesLoseAndRepeatNoByte)
{
    clock_install(nullptr);  // contention is real; the guards wait in short steps
    dirs.write_file("MAIN/MWORK/WHOSON.DAT", std::string(processes * whoson_record_size, '\0'));
    bbs_at_exit();  // children open their own descriptions

    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        pid_t pid = fork();
        if (pid == 0) {
            Counts counts;
            std::string failure = run_node(p, counts);
            if (!failure.empty()) std::fprintf(stderr, "node %d: %s\n", p, failure.c_str());
            std::string result = std::to_string(counts.sent) + " " + std::to_string(counts.received);
            dirs.write_file("counts" + std::to_string(p), result);
            _exit(failure.empty() ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    Counts counts[processes];
    for (int p = 0; p < processes; ++p)
        ASSERT_EQ(std::sscanf(dirs.read_file("counts" + std::to_string(p)).c_str(), "%d %d",
                              &counts[p].sent, &counts[p].received), 2);
    for (int p = 0; p < processes; ++p) {
        int from = partner(p);
        int arrived = counts[p].received;
        for (int c; (c = bbs_queue_get(own_record(p))) >= 0; ++arrived)
            ASSERT_EQ(char(c), sent_byte(from, arrived)) << "record " << own_record(p);
        EXPECT_EQ(arrived, counts[from].sent) << "record " << own_record(p);
        EXPECT_GT(counts[p].received, 0);
    }
}
