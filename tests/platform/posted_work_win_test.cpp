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
#include "platform/event_loop.h"
#include "platform/timer.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

constexpr UINT WM_MARKER = WM_APP + 1;

// A window that notes each WM_MARKER it is handed and each paint: a
// message-only one, or a small visible popup.
class MarkerWindow {
public:
    // The class is registered for every window made; once it exists, a further registration fails,
    // which does no harm because the class is still there. The vector must outlive the window,
    // which keeps a plain pointer to it.
    explicit MarkerWindow(std::vector<std::string>& order, bool visible = false) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &MarkerWindow::proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorvanePostedWorkMarker";
        RegisterClassW(&wc);
        hwnd_ = visible ? CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, L"", WS_POPUP, 10, 10,
                                          60, 40, nullptr, nullptr, wc.hInstance, nullptr)
                        : CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          wc.hInstance, nullptr);
        // Messages sent during creation arrive before this pointer is set, which is why proc tests
        // it for null. Showing the window comes after, so that its first paint is noted.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&order));
        if (visible) ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    }
    ~MarkerWindow() { DestroyWindow(hwnd_); }
    HWND hwnd() const { return hwnd_; }

private:
    static LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
        auto* order = reinterpret_cast<std::vector<std::string>*>(GetWindowLongPtrW(h, GWLP_USERDATA));
        if (msg == WM_MARKER) {
            if (order) order->push_back("the message queued meanwhile");
            return 0;
        }
        if (msg == WM_PAINT) {
            PAINTSTRUCT ps;
            // BeginPaint validates the invalid area. Without it Windows would keep producing
            // WM_PAINT and no idle moment would come.
            BeginPaint(h, &ps);
            EndPaint(h, &ps);
            if (order) order->push_back("painted");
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
        // The marker enters the queue before the second function is posted. If the running batch
        // took in new work, "posted while the first ran" would come ahead of it.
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
        // i is captured by value because the loop moves on before the function runs. The vector is
        // touched on the pumping thread alone, so it needs no lock.
        for (int i = 0; i < n; ++i) post_to_ui_thread([&ran, i] { ran.push_back(i); });
    });
    const bool all = pump_until([&] { return static_cast<int>(ran.size()) >= n; }, 60s);
    // Joined before the assertion, which may leave the test: destroying a thread that is still
    // joinable ends the program.
    worker.join();
    ASSERT_TRUE(all) << ran.size() << " of " << n << " ran";
    // One more turn of the loop gives any function run twice a chance to show in the count.
    pump_for(0ms);
    ASSERT_EQ(static_cast<int>(ran.size()), n) << "each runs once";
    for (int i = 0; i < n; ++i) ASSERT_EQ(ran[i], i) << "out of order at " << i;
}

TEST(IdleWork, RunsOnceAfterTheMessagesWaitingAndTheFirstPaint) {
    std::vector<std::string> order;
    MarkerWindow window(order, true);
    PostMessageW(window.hwnd(), WM_MARKER, 0, 0);
    int ran = 0;
    when_idle([&] {
        ++ran;
        order.push_back("idle");
    });
    ASSERT_TRUE(pump_until([&] { return ran > 0; }, 10s));
    // Windows gives out WM_PAINT only when no posted message is waiting, so the marker comes
    // first, then the paint, then the idle work.
    EXPECT_EQ(order, (std::vector<std::string>{"the message queued meanwhile", "painted", "idle"}));
    // A second round of a message and a paint takes the list from three entries to five, and the
    // idle function must not run again.
    InvalidateRect(window.hwnd(), nullptr, FALSE);
    PostMessageW(window.hwnd(), WM_MARKER, 0, 0);
    pump_until([&] { return order.size() >= 5; }, 10s);
    EXPECT_EQ(ran, 1) << "once";
}

}  // namespace
