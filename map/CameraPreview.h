#pragma once

#include <QFont>
#include <QGraphicsItem>
#include <QImage>
#include <QObject>
#include <QString>

#include <mutex>

class QTimer;

// The card shown next to a camera icon while the mouse rests on it: a live
// thumbnail, a title with the camera number, the camera's server and name
// (filled in later by the controller) and the camera's information text.
// Thumbnails arrive on the thread that delivers live frames; painting happens
// in the GUI thread, paced by a timer so that a fast camera costs at most
// about fifteen repaints a second.
class CameraPreview : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)

public:
    static constexpr int kThumbnailWidth = 120;
    static constexpr int kThumbnailHeight = 90;
    static constexpr int kRepaintIntervalMs = 65;

    CameraPreview(int camera, const QString& nameLine, const QString& info, const QString& serverLine,
                  QGraphicsItem* parent = nullptr);
    ~CameraPreview() override;

    int CameraNumber() const { return m_camera; }
    QString NameLine() const;
    QString ServerLine() const;
    // A copy of the last thumbnail (null when there is none).
    QImage Thumbnail() const;
    bool HasNewFrame() const;

    // Safe from any thread. Frame type 3 is blue-green-red rows of width x 3
    // bytes, type 100 (TOrloFrame::kBgrx32) blue-green-red-0xFF rows of
    // width x 4 bytes, type 1 a JPEG picture; the time is not used.
    void SetThumbnailFrame(int camera, double time, int width, int height, int size, int type,
                           const unsigned char* data);
    void ClearThumbnail();

    // Safe from any thread: the name line (the camera's server) and the
    // server line (the camera's name on its server), for this camera only
    // (others are ignored). Applied in the GUI thread on the next pass of
    // its event loop.
    void ShowNameLine(int camera, const QString& name);
    void ShowServerLine(int camera, const QString& serverInfo);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private slots:
    void SlotOnTimerUpdateThumbnail();

private:
    // Sets one of the lines, queued.
    void ShowLine(QString CameraPreview::*line, int camera, const QString& text);

    const int m_camera;
    const QString m_title;
    QString m_nameLine;
    QString m_serverLine;
    const QString m_info;
    QFont m_titleFont;
    QFont m_nameFont;
    QFont m_serverFont;
    QFont m_infoFont;

    mutable std::mutex m_thumbnailLock;
    bool m_newFrame = false;
    QImage m_thumbnail;
    int m_frameCamera = 0;

    QTimer* m_timer;
};
