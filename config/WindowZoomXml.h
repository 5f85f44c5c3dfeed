#pragma once

// The zoom of a camera window's picture as attributes of the element that
// holds the window's other remembered settings: Zoom, ZoomX and ZoomY. They
// are written only while the picture is zoomed in, so a window showing the
// whole picture is written as before; an element without them reads as the
// whole picture.

class TiXmlElement;
struct CameraWindowSettings;

namespace window_zoom_xml {

// Zoom held within 1..8, ZoomX and ZoomY within 0..1; a missing or
// unreadable attribute keeps its field.
void Read(const TiXmlElement* e, CameraWindowSettings& window);
void Write(TiXmlElement* e, const CameraWindowSettings& window);

} // namespace window_zoom_xml
