// Many nodes at once: separate processes share one main directory and mix
// who's-on queue puts and gets between pairs of nodes, counter changes,
// index inserts and finds, and node set-ups. At the end no change is lost:
// no queue byte is lost or repeated, every counter is the sum of its
// changes, every name is found with its number, and no two nodes share a
// number.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bbsdata/node.h"
#include "bbsdata/sysdat1.h"
#include "bbsdata/users.h"
#include "bbsdata/whoson.h"
#include "platform/host/little_endian.h"
#include "tests/bbsdata/bbs_fixture.h"

using namespace vesk;

namespace {

// Must stay even, because partner() pairs the processes two by two.
constexpr int processes = 8;
constexpr int operations = 500;
constexpr int base_users = 8;

std::string base_name(int user) { return "Base User " + std::to_string(user + 1); }
// Process and operation together make each name unique, so no two inserts ever compete for the
// same name.
std::string inserted_name(int process, int op) { return "P" + std::to_string(process) + " op " + std::to_string(op); }
// Process 2 at operation 14 gives 1000 + 1000 + 14 = 2014. Operations stay below 500, so the
// ranges of two processes never meet. The highest number, 4999, fits the int16_t that lookups are
// compared with, and all lie above the base users' 1 to 8.
uint16_t inserted_number(int process, int op) { return uint16_t(1000 + process * operations + op); }

// What operation op of a process does; the parent replays it for the sums.
enum class Op { adjust, bump, insert, find, node_setup, queue_put, queue_get };
// Depends on op alone, so that the parent can work out afterwards what every child did. In 500
// operations a process makes 150 adjustments, 50 bumps, 150 inserts, 50 puts, 50 gets, 10 node
// set-ups (at 9, 59, 109 and so on) and 40 finds.
Op op_kind(int op)
{
    switch (op % 10) {
    case 0: case 1: case 2: return Op::adjust;
    case 3: return Op::bump;
    case 4: case 5: case 6: return Op::insert;
    case 7: return Op::queue_put;
    case 8: return Op::queue_get;
    case 9: return op % 50 == 9 ? Op::node_setup : Op::find;
    default: return Op::find;
    }
}
// Stays the same for ten operations, then moves on by one: process 3 at operation 57 gives (5 + 3)
// % 8 = 0. Every process therefore changes every base user's counters in turn.
int op_user(int process, int op) { return (op / 10 + process) % base_users; }
// Cycles through 1, 2 and 3, so three adjustments in a row always add 6.
int16_t op_amount(int op) { return int16_t(1 + op % 3); }

// Each node puts a known run of bytes into its partner's who's-on record and
// takes its partner's run out of its own.
int partner(int process) { return process ^ 1; }
// Queue records are numbered from 1, so process 0 owns record 1.
int32_t queue_record(int process) { return process + 1; }
// Values run from 1 to 255 and step by 7, so process 1 sends 2, 9, 16 and so on. A run repeats
// only after 255 bytes and a process puts at most 50, so a lost, doubled or swapped byte never
// matches the expected one.
uint8_t sent_byte(int process, int i) { return uint8_t(1 + (i * 7 + process) % 255); }

// What a node tells the parent at its end.
struct QueueCounts {
    // sent counts only the puts that were accepted, and received the bytes taken. Both also serve
    // as the index of the next byte in sent_byte.
    int process, sent, received;
};

// One node's run; returns a failure text or "".
std::string run_node(const NodeDir& dirs, int process, int write_fd, int counts_fd)
{
    QueueCounts counts{process, 0, 0};
    bbs_users_open();
    bbs_users_spm_open();
    bbs_index_open(0);
    bbs_index_open(1);
    std::vector<int> inserted;
    for (int op = 0; op < operations; ++op) {
        int user = op_user(process, op);
        switch (op_kind(op)) {
        case Op::adjust:
            // The parent's sum takes every adjustment as done, so a refused one has to end the
            // run.
            if (!bbs_adjust_conf_counter(base_name(user).c_str(), 1, op_amount(op)))
                return "adjust failed at " + std::to_string(op);
            break;
        case Op::bump:
            bbs_bump_counters(base_name(user).c_str(), "", 1);
            break;
        case Op::insert:
            if (bbs_index_insert(bbs_users_idx, inserted_name(process, op).c_str(),
                                 inserted_number(process, op)) <= 0)
                return "insert failed at " + std::to_string(op);
            inserted.push_back(op);
            break;
        case Op::find: {
            // Keeps the modulo below from dividing by zero.
            if (inserted.empty()) break;
            // Picks from all earlier inserts, not just the latest. At operation 19 six names are
            // in (4, 5, 6, 14, 15, 16), and 19 % 6 = 1 looks up the name of operation 5.
            int earlier = inserted[size_t(op) % inserted.size()];
            if (bbs_find_user(inserted_name(process, earlier).c_str()) !=
                int16_t(inserted_number(process, earlier)))
                return "lost " + inserted_name(process, earlier);
            break;
        }
        case Op::node_setup: {
            // Process and operation in the name give each set-up a directory of its own without a
            // NODE.DAT, so each one must draw a new number.
            std::string node = dirs.path("N" + std::to_string(process) + "_" + std::to_string(op));
            std::filesystem::create_directory(node);
            text_copy(bbs_node_dir, node.c_str());
            uint16_t number = bbs_node_default();
            // A write this small to a pipe is not split, so the numbers of eight writers cannot
            // mix.
            if (number == 0 || write(write_fd, &number, sizeof number) != sizeof number)
                return "node set-up failed at " + std::to_string(op);
            break;
        }
        case Op::queue_put:
            // After a refused put the count stays, and the same byte is offered again next time.
            // The run in the queue therefore has no gaps.
            if (bbs_queue_put(queue_record(partner(process)), sent_byte(process, counts.sent)))
                ++counts.sent;
            break;
        case Op::queue_get: {
            int byte = bbs_queue_get(queue_record(process));
            // An empty queue is no failure here: the partner may simply not have put anything yet.
            if (byte < 0) break;
            // The partner is this queue's only writer, so the bytes must come out exactly in the
            // order of its run.
            if (uint8_t(byte) != sent_byte(partner(process), counts.received))
                return "queue byte " + std::to_string(counts.received) + " out of order";
            ++counts.received;
            break;
        }
        }
    }
    // Sent only by a run that got this far; for a node that failed earlier the parent keeps zero
    // counts.
    if (write(counts_fd, &counts, sizeof counts) != sizeof counts) return "counts not sent";
    return "";
}

}  // namespace

using StressTest = BbsTest;

TEST_F(StressTest, EightNodesLoseNothing)
{
    clock_install(nullptr);  // contention is real; the guards wait in short steps
    bbs_conference_count = 1;
    bbs_sysdat1_default();
    // Records of 1,024 and 13 bytes, all zero, so every counter starts at 0 and its end value is
    // the plain sum of the changes.
    dirs.write_file("MAIN/MWORK/USERS.DAT", std::string(base_users * 1024, '\0'));
    dirs.write_file("MAIN/MWORK/USERS.SPM", std::string(base_users * 13, '\0'));
    bbs_index_open(0);
    bbs_index_open(1);
    ASSERT_TRUE(bbs_index_prepare(bbs_users_idx));
    ASSERT_TRUE(bbs_index_prepare(bbs_alias_idx));
    for (int user = 0; user < base_users; ++user)
        ASSERT_GT(bbs_index_insert(bbs_users_idx, base_name(user).c_str(), uint16_t(user + 1)), 0);
    // Makes a record for every queue before the children start, so none of them has to lengthen
    // the file.
    ASSERT_TRUE(bbs_whoson_extend(processes));
    bbs_at_exit();  // children open their own descriptions: inherited ones share locks

    int numbers[2], queue_counts[2];
    ASSERT_EQ(pipe(numbers), 0);
    ASSERT_EQ(pipe(queue_counts), 0);
    std::vector<pid_t> children;
    for (int process = 0; process < processes; ++process) {
        pid_t pid = fork();
        if (pid == 0) {
            close(numbers[0]);
            close(queue_counts[0]);
            std::string failure = run_node(dirs, process, numbers[1], queue_counts[1]);
            if (!failure.empty()) std::fprintf(stderr, "node %d: %s\n", process, failure.c_str());
            // Leaves without running destructors or exit handlers, so a child does not take down
            // the test's directories while the others still work in them.
            _exit(failure.empty() ? 0 : 1);
        }
        children.push_back(pid);
    }
    // The reads below end only when no process holds the write end, so the parent's own copies
    // have to go first.
    close(numbers[1]);
    close(queue_counts[1]);
    std::vector<uint16_t> nodes;
    uint16_t number;
    while (read(numbers[0], &number, sizeof number) == sizeof number) nodes.push_back(number);
    close(numbers[0]);
    // Children finish in any order, so each message is filed under the process number it carries.
    std::vector<QueueCounts> counts(processes);
    QueueCounts one;
    while (read(queue_counts[0], &one, sizeof one) == sizeof one) counts[size_t(one.process)] = one;
    close(queue_counts[0]);
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // Replays every child's plan without touching the files. Each block of ten operations gives
    // each base user one process, which adds 6 and bumps once, so 50 blocks make 300 and 50 per
    // user. The node set-ups come to 8 * 10 = 80.
    int32_t conf[base_users] = {}, bumps[base_users] = {};
    int expected_nodes = 0;
    for (int process = 0; process < processes; ++process)
        for (int op = 0; op < operations; ++op) {
            Op kind = op_kind(op);
            if (kind == Op::adjust) conf[op_user(process, op)] += op_amount(op);
            if (kind == Op::bump) ++bumps[op_user(process, op)];
            if (kind == Op::node_setup) ++expected_nodes;
        }
    std::string spm = dirs.read_file("MAIN/MWORK/USERS.SPM");
    std::string users = dirs.read_file("MAIN/MWORK/USERS.DAT");
    for (int user = 0; user < base_users; ++user) {
        EXPECT_EQ(le_get_i16(reinterpret_cast<const uint8_t*>(spm.data()) + user * 13 + 8), conf[user]);
        EXPECT_EQ(le_get_u32(reinterpret_cast<const uint8_t*>(users.data()) + user * 1024 + 448),
                  uint32_t(bumps[user]));
    }
    // A number handed out twice would be in the set once but in the list twice, so equal sizes
    // mean that all are distinct.
    std::set<uint16_t> distinct(nodes.begin(), nodes.end());
    EXPECT_EQ(int(nodes.size()), expected_nodes);
    EXPECT_EQ(distinct.size(), nodes.size());
    std::string sys = dirs.read_file("MAIN/SYSDAT1.DAT");
    EXPECT_EQ(le_get_u16(reinterpret_cast<const uint8_t*>(sys.data()) + 1427), expected_nodes);

    // What a node did not take still waits in its queue, in order, and
    // nothing more: every byte its partner stored arrives exactly once.
    for (int process = 0; process < processes; ++process) {
        // Goes on where the child stopped: with 50 bytes sent and 45 taken, the drain has to yield
        // bytes 45 to 49 of the run and then end.
        int received = counts[size_t(process)].received;
        for (int byte; (byte = bbs_queue_get(queue_record(process))) >= 0; ++received)
            ASSERT_EQ(uint8_t(byte), sent_byte(partner(process), received)) << process;
        EXPECT_EQ(received, counts[size_t(partner(process))].sent) << process;
        // Without this the check above could pass as 0 == 0, with queues that were never used.
        EXPECT_GT(counts[size_t(partner(process))].sent, 0);
    }

    bbs_index_open(0);
    for (int process = 0; process < processes; ++process)
        for (int op = 0; op < operations; ++op)
            if (op_kind(op) == Op::insert) {
                ASSERT_EQ(bbs_find_user(inserted_name(process, op).c_str()),
                          int16_t(inserted_number(process, op)));
            }
}

TEST_F(StressTest, NodesSettingUpAFreshSystemAtOnceGetNumbersOneToEight)
{
    clock_install(nullptr);
    for (int round = 0; round < 5; ++round) {
        // Each round starts without a system record, so all eight processes compete to create it.
        dirs.remove("MAIN/SYSDAT1.DAT");
        int start[2], numbers[2];
        ASSERT_EQ(pipe(start), 0);
        ASSERT_EQ(pipe(numbers), 0);
        std::vector<pid_t> children;
        for (int process = 0; process < processes; ++process) {
            pid_t pid = fork();
            if (pid == 0) {
                // A copy of the write end left open in any child would keep the others from ever
                // seeing the end of the pipe.
                close(start[1]);
                char byte;
                // Nothing is ever written to this pipe. The read returns 0 once the last write end
                // is closed, which cannot happen before the parent closes its own, after all the
                // forks.
                bool released = read(start[0], &byte, 1) == 0;  // all start together
                // Every process asks for the default. If a late one wrote it over a record already
                // in use, the count would start again and numbers would repeat.
                bbs_sysdat1_default();
                uint16_t number = bbs_raise_node_count();
                _exit(released && write(numbers[1], &number, sizeof number) == sizeof number ? 0 : 1);
            }
            children.push_back(pid);
        }
        close(start[0]);
        close(numbers[1]);
        // This is the starting signal for the waiting children.
        close(start[1]);
        // A repeated number collapses in the set and leaves another one missing, so the comparison
        // with 1 to 8 catches both.
        std::set<uint16_t> got;
        uint16_t number;
        while (read(numbers[0], &number, sizeof number) == sizeof number) got.insert(number);
        close(numbers[0]);
        for (pid_t pid : children) waitpid(pid, nullptr, 0);
        std::set<uint16_t> expected;
        for (uint16_t n = 1; n <= processes; ++n) expected.insert(n);
        EXPECT_EQ(got, expected) << "round " << round;
        std::string sys = dirs.read_file("MAIN/SYSDAT1.DAT");
        ASSERT_EQ(sys.size(), 4096u);
        EXPECT_EQ(le_get_u16(reinterpret_cast<const uint8_t*>(sys.data()) + 1427), processes);
        // Raising the count must leave the default texts of the same record in place.
        EXPECT_STREQ(sys.c_str() + 81, "Unnamed BBS");
    }
}
