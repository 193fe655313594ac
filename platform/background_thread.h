// Threads for work no caller waits for, owned by one object that main holds.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace zorvan {

/// Work for a background thread: it checks `stopAsked` where it can stop
/// early and returns once it is set.
using BackgroundWork = std::function<void(const std::atomic<bool>& stopAsked)>;

/// How long the end of a program waits for background work that does not
/// stop when asked (a name lookup, which the system's resolver does not give
/// up), before leaving it to end with the process.
inline constexpr std::chrono::milliseconds kBackgroundWaitAtEnd{3000};

/// The owner of the threads a program starts for work that no caller waits
/// for (name lookups that outlive their timeout, loads of a file the window
/// abandoned). main holds one, so that every such thread is stopped or
/// waited for before main returns: never after it, where waiting for a
/// thread hangs under Windows. While it lives it is the one
/// StartBackgroundThread starts threads on; owners nest, the innermost
/// taking the threads, and each ends before the one it was made within.
class BackgroundThreads {
public:
    /// `waitAtEnd`: how long Finish waits for work still going.
    explicit BackgroundThreads(std::chrono::milliseconds waitAtEnd = kBackgroundWaitAtEnd);
    /// Finishes, unless Finish has done so already, and hands
    /// StartBackgroundThread back to the owner this one was made within.
    ~BackgroundThreads();
    BackgroundThreads(const BackgroundThreads&) = delete;
    BackgroundThreads& operator=(const BackgroundThreads&) = delete;

    /// Runs `work` on a thread of its own; what it throws ends only its
    /// thread. Threads whose work has ended are joined as new ones start.
    /// Throws std::system_error when no thread can be started, and
    /// std::logic_error once Finish has begun.
    void Start(BackgroundWork work);

    /// How many threads have work that has not ended.
    std::size_t Running() const;

    /// Takes no more work, asks all of it to stop, waits up to `waitAtEnd`
    /// for it to end and joins every thread whose work has ended. A thread
    /// still going then is let go to end with the process: its work holds
    /// only what it shares with its starter, and its end reaches no one.
    /// Returns how many threads were let go; a second call returns 0.
    std::size_t Finish();

private:
    struct Shared;
    struct Thread;
    void JoinEnded();

    std::chrono::milliseconds waitAtEnd_;
    BackgroundThreads* outer_;
    std::shared_ptr<Shared> shared_;
    std::vector<Thread> threads_;  ///< guarded by shared_->mutex
};

/// Runs `work` on a thread of the innermost BackgroundThreads alive
/// (BackgroundThreads::Start). Throws std::logic_error when none is, or it
/// is finishing, and std::system_error when no thread can be started.
void StartBackgroundThread(BackgroundWork work);

}  // namespace zorvan
