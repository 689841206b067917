// Starts the port holder stand-in: another program that holds the RCON port
// and answers the console with the same password, as another server or
// another game could.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/process.h"
#include "platform/text.h"
#include "platform/timer.h"
#include "test_support.h"

namespace quorvane_test {

struct PortHolder {
    PortHolder(const std::string& records_dir, const std::string& port, const std::string& password)
        : port_env("QUORVANE_HOLDER_PORT", port), password_env("QUORVANE_HOLDER_PASSWORD", password) {
        auto started = platform::start_process(helper_path("port_holder.exe"), {"port_holder.exe"}, {"", true});
        EXPECT_TRUE(started.ok());
        if (started.failed()) return;
        process = std::move(started).value();
        const bool up = platform::pump_until(
            [&] {
                for (const auto& r : read_records(records_dir, "holder"))
                    if (r.pid == process.id()) return true;
                return false;
            },
            std::chrono::milliseconds(20000));
        EXPECT_TRUE(up) << "the port holder did not come up";
        log_path = records_dir + "\\holder-" + platform::decimal(process.id()) + ".log";
    }
    ~PortHolder() {
        (void)process.terminate();
        (void)process.wait(5000);
    }
    // What it was sent: its log-ins and commands, one a line.
    std::string received() const {
        std::string bytes;
        read_whole(w(log_path), bytes);
        return bytes;
    }
    ScopedEnv port_env;
    ScopedEnv password_env;
    platform::Process process;
    std::string log_path;
};

}  // namespace quorvane_test
