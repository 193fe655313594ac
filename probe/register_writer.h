// Writing to one Modbus unit, beside reading from it.
#pragma once

#include "register_reader.h"
#include "scada/scada_write.h"

namespace zorvan {

/// Writes to one Modbus unit, beside the RegisterReader of the same unit.
class RegisterWriter {
public:
    virtual ~RegisterWriter() = default;

    /// Sends `request` and waits for its answer: Read (no words) when the
    /// device echoed it, an Exception with its code, or why no answer came.
    /// While it waits it asks `stop` (when set). Nothing is retried.
    virtual ReadOutcome Write(const ScadaWriteRequest& request, const StopCheck& stop) = 0;
};

}  // namespace zorvan
