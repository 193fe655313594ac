// Threads that no caller waits for, joined when the program ends.
#pragma once

#include <functional>

namespace zorvan {

/// Runs `work` on a thread of its own that no caller waits for (a name
/// lookup or a conversion that cannot be cut short). Every such thread is
/// joined when the program ends, after main returns, so that none outlives
/// it; threads that have ended are joined as new ones start. Throws
/// std::system_error when no thread can be started.
void StartBackgroundThread(std::function<void()> work);

}  // namespace zorvan
