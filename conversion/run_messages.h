// The messages a conversion shows the user, written once for every front end.
#pragma once

#include <string_view>

namespace zorvan {

/// The messages a conversion shows the user, exactly as they stand; front
/// ends that react to one of them compare with these.
inline constexpr std::string_view kFailedMessage = "Error!";
inline constexpr std::string_view kNoDataMessage = "El Fichero no contiene datos adecuados";
inline constexpr std::string_view kNothingWrittenMessage =
    "No se ha generado el fichero por no encontrar datos de importación válidos";

}  // namespace zorvan
