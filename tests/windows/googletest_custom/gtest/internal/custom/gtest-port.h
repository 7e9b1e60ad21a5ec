// googletest's customisation point, for the win32 thread model: its compiler has no std::mutex
// or std::condition_variable, which googletest's stock Notification is made of. Everything else
// googletest needs of threads it takes from Win32 directly.
#pragma once
#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

// Only googletest's own thread helpers use it; a spin on an atomic flag is enough there.
class Notification {
   public:
    Notification() : notified_(false) {}
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;
    void Notify() { notified_.store(true); }
    void WaitForNotification()
    {
        while (!notified_.load()) {
        }
    }

   private:
    std::atomic<bool> notified_;
};

}  // namespace internal
}  // namespace testing
