#pragma once
// The window's icon, cut from the show's own title art.
#include "platform/system.h"

// Sets the main window's icon from the "G" of the title picture
// (vtl_logo.png, found like every data file). Nothing when the picture
// cannot be read: the window keeps the system's icon.
void SetIconFromTitleArt(sys::WindowHandle window);
