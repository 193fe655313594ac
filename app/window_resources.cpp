// Registering the logo, icons and layout compiled into the program.
#include "window_resources.h"

#include <QtGlobal>

// Resources compiled into a static library are not registered on their own.
static void RegisterAssets() { Q_INIT_RESOURCE(assets); }

namespace zorvan {

void LoadWindowResources() {
    static const bool registered = (RegisterAssets(), true);
    static_cast<void>(registered);
}

}  // namespace zorvan
