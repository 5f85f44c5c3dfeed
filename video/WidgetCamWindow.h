#pragma once

#include "serverlink/DisplayScale.h"
#include "video/PictureZoom.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <mutex>

// Paints a camera's frames scaled to the widget at the picture's display
// aspect, rotated and mirrored, with the camera's title, the frame's state
// and time and a bottom text on top. In live mode a picture that no newer
// one has followed for kStaleMs is drawn dimmed, with the time it came from
// on the bottom line; before the first picture the area shows what the
// window is waiting for. A bottom text may be an alert, painted in red.
class WidgetCamWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kStaleMs = 3000;

    explicit WidgetCamWindow(QWidget* parent = nullptr);

    // Any thread. A live frame takes the image lock only when it is free
    // (otherwise the frame is dropped); an archive frame waits for it (a
    // paused archive sends one picture only). With copy the caller's pixels (not owned) are
    // copied: a 24-bit image (blue-green-red pixels) with red and blue
    // exchanged, shrunk to the size it is shown at; a 32-bit one
    // (QImage::Format_RGB32, the link's display pixels, which come reduced
    // to about the shown size already) row by row as it is. Without copy,
    // the images are swapped and the caller gets the previous one.
    void SetFrame(QImage& image, int camera, int state, double time, bool copy);
    void SetTransform(int rotate, bool mirrorH, bool mirrorV);
    double ImageAspect() const { return m_aspect; }
    // GUI thread. The zoom into the picture (the whole picture unless set):
    // zoomed in, the part shown fills the picture's area and a small view of
    // the whole picture shows where the part lies.
    ZoomView Zoom() const;
    void SetZoom(const ZoomView& view);
    // The zoom with the picture's turn and mirrors, to map window points.
    const PictureZoom& ZoomMapping() const;
    // Where the picture was last painted; empty before the first paint.
    QRect PictureArea() const;
    // GUI thread. How large the window shows its picture, in the picture's
    // own orientation and with the zoom (frame_decoding::ShownPictureSize of
    // the area the picture is painted in; a 4:3 picture before the first).
    frame_decoding::ShownSize ShownSize() const;
    // A text for the bottom line until `expiry` (an OLE date); an alert is
    // painted in red.
    void SetBottomText(const QString& text, double expiry, bool alert = false);
    // What the bottom line shows: "Нет видео с …" while the live picture is
    // stale, else the bottom text while it has not expired, else empty. GUI
    // thread.
    QString BottomText() const;
    // Whether the bottom text shown is an alert (painted in red).
    bool BottomTextIsAlert() const;

    // The rest is for the GUI thread.
    // The clock pictures are timed by (an OLE date); utils::OleNow unless
    // set, as tests do.
    void SetClock(std::function<double()> clock);
    // Live mode (the default) or the archive, played or paused: only a live
    // picture turns stale. Coming back to live starts the count again.
    void SetLive(bool live);
    // The window's play state changed: the top band shows the new state at
    // once, with `time` (the archive cursor, or the last live time) until
    // the next picture brings its own. Between live and archive the picture
    // on the screen is blanked (it keeps its size): it is not what the new
    // mode shows, and the next picture replaces it.
    void ShowState(int state, double time);
    // What the top band shows on its right: the state and the picture's
    // time; empty without either. After a move in the archive whose picture
    // has not come yet, the moment moved to and that its picture is
    // awaited.
    QString StateText();
    // Whether the band's moment is one whose picture has not come yet.
    bool AwaitingPicture();
    // The moment the band names (an OLE date; 0: none).
    double BandTime();
    // Why there is no picture: shown before the first picture
    // ("Подключение…" until set). A fault is also added to the line of a
    // stale picture.
    void SetNoPictureText(const QString& text, bool fault = false);
    // That text while no picture has come, else empty.
    QString NoPictureText() const;
    // True while in live mode the last picture is kStaleMs old or older.
    bool PictureStale() const;
    // Whether something that came at `arrival` (an OLE date on the window's
    // clock) is kStaleMs old or older by now.
    bool StaleSince(double arrival) const;
    // When the last picture came by the window's clock (in live mode back
    // from the archive: the switch, until a live picture comes); 0 before any.
    double LastArrival() const;
    // Whether a picture has come (in either mode).
    bool HasPicture() const;
    // The last picture's own time (an OLE date), else when it came by the
    // window's clock; 0 before any. Back in live mode from the archive, the
    // time of the switch until a live picture comes.
    double LastPictureTime() const;
    // Repaints when the picture turned stale (or fresh) since it was last
    // painted; the window's timer calls it.
    void CheckStale();
    // Whether the last paint marked the picture stale.
    bool PaintedStale() const { return m_paintedStale; }

    // The aspect a picture is shown at: frames wider than 16:9 as 4:3, turned
    // a quarter when rotated by 1 or 3.
    static double DisplayAspect(int width, int height, bool rot90);
    // Where a picture of that aspect is painted in an area of that size:
    // centred, as large as fits.
    static QRect PictureRect(int areaWidth, int areaHeight, double aspect);

    // The picture on the screen at the size it was decoded at (for a 32-bit
    // frame, the reduced size the link decoded it at), unturned,
    // with its time and play state; a null image before the first picture
    // and while the picture is blanked between live and archive. Any thread.
    struct FullPicture
    {
        QImage image;
        double time = 0;
        int state = 0;
        // The picture came reduced to the size it is shown at (a 32-bit
        // frame): the link holds it at its full size.
        bool reduced = false;
        // What the top band names at the same moment (see BandTime and
        // AwaitingPicture), blanked or not.
        double bandTime = 0;
        bool awaiting = false;
    };
    FullPicture TakeFullPicture();

    // The size of the picture the window keeps: a copied 24-bit frame larger
    // than the area it is shown in is kept at the size it is painted at; a
    // 32-bit one at the size it came at.
    QSize KeptPictureSize();

signals:
    // Every frame taken, with its time.
    void SignalNewImage(double time);
    // What ShownSize gives may have changed: the widget was resized, the
    // picture turned or zoomed, or a frame of another shape came. GUI thread.
    void SignalShownSizeChanged();

private slots:
    void SlotOnNewImage(double time);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CopyBgrFrame(const QImage& image);
    void CopyDisplayFrame(const QImage& image);
    // The unturned size a frame is painted at, when smaller than the frame.
    QSize ShrunkSize(int frameWidth, int frameHeight) const;
    QString StaleText() const;
    // StateText with the image lock held.
    QString StateTextLocked() const;
    // The band's state texts, the most complete first (see
    // camera_band::StateTexts).
    QStringList StateTextsLocked() const;
    void PaintNoPicture();

    QImage m_image;
    // The frame at its full size while m_image is a shrunk copy, else null.
    QImage m_fullImage;
    // Blanked between live and archive until the next picture.
    bool m_blanked = false;
    // The band names a moment in the archive whose picture has not come.
    bool m_awaiting = false;
    // The time and play state the picture came with (m_time and m_state
    // follow the window's state between pictures).
    double m_frameTime = 0;
    int m_frameState = 0;
    // The size of the frame m_image was made from, which sets the aspect.
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    // m_image came as a 32-bit frame, reduced by the link.
    bool m_reduced = false;
    std::mutex m_imageLock;
    // Read by the thread that delivers frames.
    std::atomic<int> m_areaWidth{0};
    std::atomic<int> m_areaHeight{0};
    std::atomic<bool> m_quarterTurned{false};
    mutable std::mutex m_textLock;
    double m_time = 0;
    int m_camera = 0;
    int m_state = 0;
    QString m_bottomText;
    double m_bottomExpiry = 0;
    bool m_bottomAlert = false;
    QFont m_font;
    int m_rotate = 0;
    bool m_mirrorH = false;
    bool m_mirrorV = false;
    double m_aspect = 0;
    PictureZoom m_zoom; // GUI thread only

    // GUI thread only.
    std::function<double()> m_clock;
    bool m_live = true;
    bool m_hasPicture = false;
    double m_lastArrival = 0;     // by m_clock, when the last picture came
    double m_lastPictureTime = 0; // that picture's own time (0: none given)
    QString m_noPictureText;
    bool m_noPictureFault = false;
    bool m_paintedStale = false;
    // The frame whose shape ShownSize takes.
    QSize m_shownFrameSize;
};
