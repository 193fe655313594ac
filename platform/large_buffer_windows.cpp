// Asking for huge pages behind a large buffer on Windows, where there is nothing to ask for.
#include "large_buffer.h"

namespace zorvan {

// Windows gives large pages only to processes holding a privilege that users
// lack, so the hint has nothing to ask for there.
void AdviseLargeBuffer(const void* /*data*/, std::size_t /*size*/) {}

}  // namespace zorvan
