// Asking for huge pages behind a large buffer, so that filling one costs fewer page faults.
#pragma once

#include <cstddef>

namespace zorvan {

/// Asks the kernel to back the large buffer at [data, data + size) with huge
/// pages, so that filling hundreds of megabytes costs a few hundred page
/// faults instead of tens of thousands. A hint only: it does nothing where
/// the system does not support it or the buffer is small.
void AdviseLargeBuffer(const void* data, std::size_t size);

}  // namespace zorvan
