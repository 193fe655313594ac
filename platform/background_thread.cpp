// The threads no caller waits for, and their joining at the end.
#include "background_thread.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zorvan {
namespace {

/// The threads started and not joined yet.
class BackgroundThreads {
public:
    ~BackgroundThreads() {
        // Joined without the lock, so that a thread's work may still start
        // another, which the next round joins.
        for (;;) {
            std::vector<Running> running;
            {
                const std::lock_guard lock(mutex_);
                running.swap(running_);
            }
            if (running.empty()) return;
            for (auto& one : running) one.thread.join();
        }
    }

    void Start(std::function<void()> work) {
        const std::lock_guard lock(mutex_);
        std::erase_if(running_, [](Running& running) {
            if (!running.ended->load()) return false;
            running.thread.join();
            return true;
        });
        auto ended = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([work = std::move(work), ended] {
            // What the work throws is the work's to say; here it only ends the thread.
            try {
                work();
            } catch (...) {
            }
            *ended = true;
        });
        running_.push_back({std::move(thread), std::move(ended)});
    }

private:
    struct Running {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::mutex mutex_;
    std::vector<Running> running_;
};

BackgroundThreads& Threads() {
    static BackgroundThreads threads;
    return threads;
}

}  // namespace

void StartBackgroundThread(std::function<void()> work) { Threads().Start(std::move(work)); }

}  // namespace zorvan
