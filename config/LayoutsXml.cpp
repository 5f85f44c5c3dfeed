/*
 * Converts window layouts between settings.xml elements and WindowLayout values. Reading goes from
 * the Layouts list through each Layout to its Window elements, and writing builds the same tree
 * under Common. Optional values, the archive time and the zoom, are written only when they are
 * set.
 */
#include "LayoutsXml.h"

#include "config/XmlValues.h"

#include <tinyxml.h>

#include <charconv>

using namespace xml_values;

namespace layouts_xml {

namespace {

constexpr const char* kLive = "live";
constexpr const char* kArchive = "archive";
// OLE dates from 1900 to 9999.
constexpr double kEarliestTime = 1;
constexpr double kLatestTime = 2958465;

// An OLE date to the millisecond and finer, whatever the locale.
void WriteTime(TiXmlElement* e, const char* name, double value)
{
    // Nine decimals of a day are steps of 86.4 microseconds, so 45000.5 is written as
    // 45000.500000000. One byte is held back for the terminator, which to_chars does not write.
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 9);
    *written.ptr = '\0';
    e->SetAttribute(name, text);
}

TiXmlElement* AddChild(TiXmlNode* parent, const char* name)
{
    // LinkEndChild makes the parent the owner of the new element, so the returned pointer must not
    // be deleted.
    return parent->LinkEndChild(new TiXmlElement(name))->ToElement();
}

LayoutWindow ReadWindow(const TiXmlElement* e)
{
    LayoutWindow w;
    ReadInt(e, "Camera", w.Camera);
    ReadText(e, "Address", w.Address);
    ReadIntInRange(e, "Port", w.Port, 1, 65535);
    ReadInt(e, "X", w.X);
    ReadInt(e, "Y", w.Y);
    ReadInt(e, "Width", w.Width);
    ReadInt(e, "Height", w.Height);
    std::string mode;
    ReadText(e, "Mode", mode);
    // Only the exact text "archive" selects the archive; any other text falls back to live.
    w.Mode = mode == kArchive ? LayoutMode::Archive : LayoutMode::Live;
    // Zero lies below the accepted range and so stands for no time. A time on a live window is
    // dropped.
    double time = 0;
    ReadRealInRange(e, "ArchiveTime", time, kEarliestTime, kLatestTime);
    if (w.Mode == LayoutMode::Archive && time > 0)
        w.ArchiveTime = time;
    // The centre is read only along with a zoom, as WriteLayouts writes the three together.
    if (e->Attribute("Zoom")) {
        double zoom = 0;
        ReadRealInRange(e, "Zoom", zoom, 0.01, 1000);
        if (zoom > 0)
            w.Zoom = zoom;
        ReadRealInRange(e, "ZoomX", w.ZoomX, 0, 1);
        ReadRealInRange(e, "ZoomY", w.ZoomY, 0, 1);
    }
    return w;
}

} // namespace

void ReadLayouts(const TiXmlElement* common, std::vector<WindowLayout>& layouts)
{
    const TiXmlElement* list = common ? common->FirstChildElement("Layouts") : nullptr;
    if (!list)
        return;
    // From here the file's list replaces the caller's, so an empty Layouts element leaves no
    // layouts.
    layouts.clear();
    for (const TiXmlElement* l = list->FirstChildElement("Layout"); l; l = l->NextSiblingElement("Layout")) {
        WindowLayout layout;
        ReadText(l, "Name", layout.Name);
        if (layout.Name.empty())
            continue;
        for (const TiXmlElement* e = l->FirstChildElement("Window"); e; e = e->NextSiblingElement("Window")) {
            const LayoutWindow w = ReadWindow(e);
            // A window without a positive camera number is dropped, but its layout stays, even
            // with no windows left.
            if (w.Camera > 0)
                layout.Windows.push_back(w);
        }
        layouts.push_back(layout);
    }
}

void WriteLayouts(TiXmlElement* common, const std::vector<WindowLayout>& layouts)
{
    if (layouts.empty())
        return;
    // This appends a new list without looking for an existing one, while ReadLayouts takes the
    // first. Common should therefore hold none yet, and must not be null when there are layouts.
    TiXmlElement* list = AddChild(common, "Layouts");
    for (const WindowLayout& layout : layouts) {
        TiXmlElement* l = AddChild(list, "Layout");
        WriteText(l, "Name", layout.Name);
        for (const LayoutWindow& w : layout.Windows) {
            TiXmlElement* e = AddChild(l, "Window");
            WriteInt(e, "Camera", w.Camera);
            WriteText(e, "Address", w.Address);
            WriteInt(e, "Port", w.Port);
            WriteInt(e, "X", w.X);
            WriteInt(e, "Y", w.Y);
            WriteInt(e, "Width", w.Width);
            WriteInt(e, "Height", w.Height);
            WriteText(e, "Mode", w.Mode == LayoutMode::Archive ? kArchive : kLive);
            if (w.Mode == LayoutMode::Archive && w.ArchiveTime)
                WriteTime(e, "ArchiveTime", *w.ArchiveTime);
            if (w.Zoom) {
                WriteReal(e, "Zoom", *w.Zoom);
                WriteReal(e, "ZoomX", w.ZoomX);
                WriteReal(e, "ZoomY", w.ZoomY);
            }
        }
    }
}

} // namespace layouts_xml
