#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

#include <mutex>

// Paints a camera's frames scaled to the widget at the picture's display
// aspect, rotated and mirrored, with the camera's title, the frame's state
// and time and a bottom text on top.
class WidgetCamWindow : public QWidget
{
    Q_OBJECT

public:
    explicit WidgetCamWindow(QWidget* parent = nullptr);

    // Any thread. Takes the image lock only when it is free (otherwise the
    // frame is dropped). With copy the image is taken with red and blue
    // exchanged (the caller's pixels are blue-green-red and not owned);
    // without, the images are swapped and the caller gets the previous one.
    void SetFrame(QImage& image, int camera, int state, double time, bool copy);
    void SetTransform(int rotate, bool mirrorH, bool mirrorV);
    double ImageAspect() const { return m_aspect; }
    void SetBottomText(const QString& text, double expiry);
    // The bottom text while it has not expired, else empty.
    QString BottomText() const;

    // The aspect a picture is shown at: frames wider than 16:9 as 4:3, turned
    // a quarter when rotated by 1 or 3.
    static double DisplayAspect(int width, int height, bool rot90);

signals:
    void SignalNewImage();

private slots:
    void SlotOnNewImage();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void CopyBgrFrame(const QImage& image);

    QImage m_image;
    std::mutex m_imageLock;
    mutable std::mutex m_textLock;
    double m_time = 0;
    int m_camera = 0;
    int m_state = 0;
    QString m_bottomText;
    double m_bottomExpiry = 0;
    QFont m_font;
    int m_rotate = 0;
    bool m_mirrorH = false;
    bool m_mirrorV = false;
    double m_aspect = 0;
};
