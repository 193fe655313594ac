// Registering the logo, icons and layout compiled into the program.
#pragma once

namespace zorvan {

/// Registers the compiled-in logo, icons and layout resources; safe to call
/// more than once. The window does it itself; start-up calls it earlier to
/// set the application icon.
void LoadWindowResources();

}  // namespace zorvan
