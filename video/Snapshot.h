#pragma once

#include <QImage>
#include <QString>

#include <functional>

struct TOrloFrame;

// Snapshots of a camera window: the picture on the screen at its full
// decoded size, turned and mirrored as shown, written as PNG.
namespace snapshot {

// What a snapshot shows, written into the PNG and its manifest.
struct Facts
{
    int camera = 0;
    QString server;  // "host:port", empty when the window was not told
    double time = 0; // the picture's own time: an OLE date of the server's wall clock
    bool live = true;
};

struct Saved
{
    bool saved = false;
    QString path;  // where it was written
    QString error; // why not, in plain words
};

// Called with each snapshot written; returns why its manifest could not be
// signed, or an empty text when it was.
using Recorder = std::function<QString(const QString& path, const Facts& facts)>;

// Where a window saves its snapshots and who records them.
struct Target
{
    QString folder;
    Recorder recorder; // may be empty: no manifest
};

// A picture of the link at its full size (24-bit pixels, format 3) as a
// 32-bit picture; a null image for another format or pixels shorter than
// the picture.
QImage FromLinkFrame(const TOrloFrame& frame);

// "camera<N>_<YYYY-MM-DD_HH-MM-SS.mmm>.png": the picture's own time as its
// wall clock reads, without a zone. Empty for no time.
QString FileName(int camera, double time);

// The picture as the window shows it: turned by `rotate` quarters
// clockwise, then mirrored.
QImage Transformed(const QImage& image, int rotate, bool mirrorH, bool mirrorV);

// Writes the picture into the folder (made when missing) under FileName,
// atomically, with the facts as PNG text chunks: Camera, Server, Time, Mode.
Saved Save(const QImage& image, const QString& folder, const Facts& facts);

// The bottom-line text after a snapshot: where it went; that it was saved
// without a signed manifest, and why ("не удалось открыть ключ подписи …");
// or why it was not saved.
QString ResultText(const Saved& saved, const QString& manifestError);

} // namespace snapshot
