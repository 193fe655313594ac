// The threads no caller waits for.
#include "background_thread.h"

#include <thread>

namespace zorvan {

void StartBackgroundThread(std::function<void()> work) {
    // Not joined at the program's end: joining, or waiting for, such a thread
    // after main returns hangs the program under Windows.
    std::thread([work = std::move(work)] {
        // What the work throws is the work's to say; here it only ends the thread.
        try {
            work();
        } catch (...) {
        }
    }).detach();
}

}  // namespace zorvan
