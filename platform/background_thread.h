// Threads that no caller waits for.
#pragma once

#include <functional>

namespace zorvan {

/// Runs `work` on a thread of its own that no caller waits for (a name
/// lookup or a conversion that cannot be cut short). The thread is not
/// joined: its work holds only what it shares with its starter. Throws
/// std::system_error when no thread can be started.
void StartBackgroundThread(std::function<void()> work);

}  // namespace zorvan
