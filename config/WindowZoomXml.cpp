/*
 * Stores a camera window's zoom and the centre of the part shown as XML attributes, with Read and
 * Write agreeing on the names.
 */
#include "WindowZoomXml.h"

#include "config/GeneralSettings.h"
#include "config/XmlValues.h"

#include <tinyxml.h>

namespace window_zoom_xml {

namespace {

constexpr double kWhole = 1;
constexpr double kDeepest = 8;

} // namespace

void Read(const TiXmlElement* e, CameraWindowSettings& window)
{
    xml_values::ReadRealInRange(e, "Zoom", window.Zoom, kWhole, kDeepest);
    xml_values::ReadRealInRange(e, "ZoomX", window.ZoomX, 0, 1);
    xml_values::ReadRealInRange(e, "ZoomY", window.ZoomY, 0, 1);
}

void Write(TiXmlElement* e, const CameraWindowSettings& window)
{
    // The negated comparison also leaves out a NaN zoom, which a plain test for 1 or less would
    // let through.
    if (!(window.Zoom > kWhole))
        return;
    xml_values::WriteReal(e, "Zoom", window.Zoom);
    xml_values::WriteReal(e, "ZoomX", window.ZoomX);
    xml_values::WriteReal(e, "ZoomY", window.ZoomY);
}

} // namespace window_zoom_xml
