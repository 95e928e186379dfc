// A fresh node and main directory for the data library's tests, with the
// library's directories pointed at them, sharing active and a fake clock.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "bbsdata/record_file.h"
#include "platform/host/clock.h"
#include "platform/host/fake_clock.h"
#include "platform/host/fixed_text.h"
#include "tests/support/node_dir.h"

using namespace vesk;

class BbsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock_install(&fake);
        text_copy(bbs_node_dir, dirs.node().c_str());
        text_copy(bbs_main_dir, dirs.main().c_str());
        bbs_share_active = 1;
        bbs_conference_count = 0;
        bbs_error_hook = record_error;
        errors = 0;
    }
    void TearDown() override
    {
        bbs_at_exit();
        bbs_error_hook = bbs_default_error;
        clock_install(nullptr);
    }
    // Milliseconds the library has waited through the clock.
    int64_t waited_ms() { return fake.local_ms() - start_ms; }

    static void record_error(const char*, ...) { ++errors; }
    static inline int errors = 0;

    FakeClock fake;
    int64_t start_ms = fake.local_ms();
    NodeDir dirs;
};
