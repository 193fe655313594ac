// The owner of the threads for work no caller waits for, which ends them before main returns.
#include "background_thread.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace zorvan {
namespace {

/// The owner StartBackgroundThread starts threads on. The mutex is held
/// while a thread starts, so that its owner cannot go in between.
std::mutex g_currentMutex;
BackgroundThreads* g_current = nullptr;

}  // namespace

/// What an owner shares with its threads: a thread let go may end after
/// its owner has.
struct BackgroundThreads::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t running = 0;
    bool finishing = false;
    std::atomic<bool> stop{false};
};

struct BackgroundThreads::Thread {
    std::thread thread;
    std::shared_ptr<bool> ended;  ///< guarded by Shared::mutex
};

BackgroundThreads::BackgroundThreads(std::chrono::milliseconds waitAtEnd)
    : waitAtEnd_(waitAtEnd), shared_(std::make_shared<Shared>()) {
    const std::lock_guard lock(g_currentMutex);
    outer_ = g_current;
    g_current = this;
}

BackgroundThreads::~BackgroundThreads() {
    Finish();
    const std::lock_guard lock(g_currentMutex);
    if (g_current == this) g_current = outer_;
}

void BackgroundThreads::Start(BackgroundWork work) {
    JoinEnded();
    const std::lock_guard lock(shared_->mutex);
    if (shared_->finishing) throw std::logic_error("the program is ending: no work is started any more");
    threads_.reserve(threads_.size() + 1);
    auto ended = std::make_shared<bool>(false);
    std::thread thread([shared = shared_, ended, work = std::move(work)]() mutable {
        {
            // Dropped before the end is told, so that an ended work holds nothing.
            const BackgroundWork run = std::move(work);
            try {
                run(shared->stop);
            } catch (...) {
                // What the work throws is the work's to say; here it only ends the thread.
            }
        }
        const std::lock_guard ending(shared->mutex);
        *ended = true;
        --shared->running;
        shared->changed.notify_all();
    });
    ++shared_->running;
    threads_.push_back({std::move(thread), std::move(ended)});
}

std::size_t BackgroundThreads::Running() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->running;
}

void BackgroundThreads::JoinEnded() {
    std::vector<std::thread> ended;
    {
        const std::lock_guard lock(shared_->mutex);
        for (auto it = threads_.begin(); it != threads_.end();) {
            if (*it->ended) {
                ended.push_back(std::move(it->thread));
                it = threads_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& thread : ended) thread.join();
}

std::size_t BackgroundThreads::Finish() {
    std::vector<Thread> threads;
    {
        std::unique_lock lock(shared_->mutex);
        if (shared_->finishing) return 0;
        shared_->finishing = true;
        shared_->stop = true;
        shared_->changed.wait_for(lock, waitAtEnd_, [&] { return shared_->running == 0; });
        threads.swap(threads_);
        for (auto& one : threads) {
            // Let go under the lock, where whether its work has ended is known.
            if (!*one.ended) one.thread.detach();
        }
    }
    std::size_t letGo = 0;
    for (auto& one : threads) {
        if (one.thread.joinable()) {
            one.thread.join();
        } else {
            ++letGo;
        }
    }
    return letGo;
}

void StartBackgroundThread(BackgroundWork work) {
    const std::lock_guard lock(g_currentMutex);
    if (g_current == nullptr) throw std::logic_error("no owner of background threads: the program holds none");
    g_current->Start(std::move(work));
}

}  // namespace zorvan
