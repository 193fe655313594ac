// The owner of background threads: its end stops, waits for or lets go each thread it started.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "platform/background_thread.h"

namespace zorvan {
namespace {

using std::chrono::milliseconds;

/// A flag a test raises and a work waits for, shared so that a work let go
/// may outlive the test's scope.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool stopSeen = false;  ///< the work saw its stop asked
    bool ended = false;     ///< the work returned

    void Open() {
        const std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    void End(bool sawStop) {
        const std::lock_guard lock(mutex);
        stopSeen = sawStop;
        ended = true;
        changed.notify_all();
    }
    /// Waits until the work has returned; the limit only keeps a broken test from hanging.
    bool WaitForEnd() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return ended; });
    }
};

/// Waits until its stop is asked, as a load checking between its steps.
BackgroundWork Stoppable(std::shared_ptr<Gate> gate) {
    return [gate](const std::atomic<bool>& stopAsked) {
        while (!stopAsked) std::this_thread::sleep_for(milliseconds(1));
        gate->End(true);
    };
}

/// Deaf to its stop, as a name lookup: waits until the gate opens.
BackgroundWork Deaf(std::shared_ptr<Gate> gate) {
    return [gate](const std::atomic<bool>& stopAsked) {
        std::unique_lock lock(gate->mutex);
        gate->changed.wait(lock, [&] { return gate->open; });
        lock.unlock();
        gate->End(stopAsked);
    };
}

TEST(BackgroundThreads, FinishAsksEveryWorkToStopAndJoinsThoseThatEnd) {
    auto first = std::make_shared<Gate>();
    auto second = std::make_shared<Gate>();
    auto throwing = std::make_shared<Gate>();
    BackgroundThreads threads(std::chrono::seconds(30));
    threads.Start(Stoppable(first));
    threads.Start(Stoppable(second));
    threads.Start([throwing](const std::atomic<bool>&) {
        throwing->End(false);
        throw std::runtime_error("ends only its own thread");
    });
    ASSERT_TRUE(throwing->WaitForEnd());
    EXPECT_GE(threads.Running(), 2u);
    EXPECT_EQ(threads.Finish(), 0u) << "none let go";
    EXPECT_EQ(threads.Running(), 0u);
    EXPECT_TRUE(first->ended && first->stopSeen);
    EXPECT_TRUE(second->ended && second->stopSeen);
    EXPECT_EQ(threads.Finish(), 0u) << "a second Finish has nothing to do";
    EXPECT_THROW(threads.Start(Stoppable(first)), std::logic_error) << "no work once finishing";
}

TEST(BackgroundThreads, AWorkDeafToItsStopIsWaitedForAWhileThenLetGoAndEndsOnItsOwn) {
    auto deaf = std::make_shared<Gate>();
    auto answered = std::make_shared<Gate>();
    {
        BackgroundThreads threads(milliseconds(50));
        threads.Start(Deaf(deaf));
        threads.Start(Deaf(answered));
        answered->Open();
        ASSERT_TRUE(answered->WaitForEnd());
        EXPECT_EQ(threads.Finish(), 1u) << "the deaf one is let go";
        EXPECT_EQ(threads.Running(), 1u);
    }
    // Its owner is gone; the thread still ends cleanly once its work returns.
    deaf->Open();
    ASSERT_TRUE(deaf->WaitForEnd());
    EXPECT_TRUE(deaf->stopSeen) << "it was asked to stop, though it could not";
}

TEST(BackgroundThreads, StartBackgroundThreadTakesTheInnermostOwnerAndNeedsOne) {
    EXPECT_THROW(StartBackgroundThread([](const std::atomic<bool>&) {}), std::logic_error);
    auto outerWork = std::make_shared<Gate>();
    auto innerWork = std::make_shared<Gate>();
    BackgroundThreads outer(std::chrono::seconds(30));
    {
        BackgroundThreads inner(std::chrono::seconds(30));
        StartBackgroundThread(Stoppable(innerWork));
        EXPECT_EQ(inner.Running(), 1u);
        EXPECT_EQ(outer.Running(), 0u);
    }
    EXPECT_TRUE(innerWork->ended) << "the inner owner's end waited for its work";
    StartBackgroundThread(Stoppable(outerWork));
    EXPECT_EQ(outer.Running(), 1u) << "the outer owner takes the threads again";
    EXPECT_EQ(outer.Finish(), 0u);
    EXPECT_TRUE(outerWork->ended);
    EXPECT_THROW(StartBackgroundThread([](const std::atomic<bool>&) {}), std::logic_error)
        << "a finishing owner starts nothing";
}

}  // namespace
}  // namespace zorvan
