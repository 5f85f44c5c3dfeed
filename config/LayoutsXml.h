#pragma once

// The saved window layouts in settings.xml: a Layouts element under Common,
// a Layout element (Name) per layout and a Window element per window
// (Camera, Address, Port, X, Y, Width, Height, Mode "live" or "archive",
// Zoom when known). Attributes it does not know are ignored; a layout
// without a name and a window without a camera are skipped.

#include "config/WindowLayout.h"

#include <vector>

class TiXmlElement;

namespace layouts_xml {

// Leaves the layouts as they are when Common has no Layouts element.
void ReadLayouts(const TiXmlElement* common, std::vector<WindowLayout>& layouts);
// Nothing without layouts: the file stays as programs before them wrote it.
void WriteLayouts(TiXmlElement* common, const std::vector<WindowLayout>& layouts);

} // namespace layouts_xml
