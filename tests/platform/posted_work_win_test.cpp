// Functions posted to the interface thread: each message runs the batch
// that was there when it came, so a worker that keeps posting cannot keep
// the event loop from its other messages.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/background.h"
#include "platform/timer.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

constexpr UINT WM_MARKER = WM_APP + 1;

// A message-only window that notes each WM_MARKER it is handed.
class MarkerWindow {
public:
    explicit MarkerWindow(std::vector<std::string>& order) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &MarkerWindow::proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorvanePostedWorkMarker";
        RegisterClassW(&wc);
        hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&order));
    }
    ~MarkerWindow() { DestroyWindow(hwnd_); }
    HWND hwnd() const { return hwnd_; }

private:
    static LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_MARKER) {
            if (auto* order = reinterpret_cast<std::vector<std::string>*>(GetWindowLongPtrW(h, GWLP_USERDATA)))
                order->push_back("the message queued meanwhile");
            return 0;
        }
        return DefWindowProcW(h, msg, wp, lp);
    }
    HWND hwnd_ = nullptr;
};

TEST(PostedWork, WorkPostedWhileABatchRunsWaitsForTheMessagesQueuedBeforeIt) {
    enable_posts_to_ui_thread();
    std::vector<std::string> order;
    MarkerWindow marker(order);
    post_to_ui_thread([&] {
        order.push_back("first");
        PostMessageW(marker.hwnd(), WM_MARKER, 0, 0);
        post_to_ui_thread([&] { order.push_back("posted while the first ran"); });
    });
    ASSERT_TRUE(pump_until([&] { return order.size() >= 3; }, 10s));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "the message queued meanwhile", "posted while the first ran"}));
}

TEST(PostedWork, AFloodFromAWorkerRunsWholeAndInOrder) {
    enable_posts_to_ui_thread();
    constexpr int n = 20000;
    std::vector<int> ran;
    ran.reserve(n);
    std::thread worker([&] {
        for (int i = 0; i < n; ++i) post_to_ui_thread([&ran, i] { ran.push_back(i); });
    });
    const bool all = pump_until([&] { return static_cast<int>(ran.size()) >= n; }, 60s);
    worker.join();
    ASSERT_TRUE(all) << ran.size() << " of " << n << " ran";
    pump_for(0ms);
    ASSERT_EQ(static_cast<int>(ran.size()), n) << "each runs once";
    for (int i = 0; i < n; ++i) ASSERT_EQ(ran[i], i) << "out of order at " << i;
}

}  // namespace
