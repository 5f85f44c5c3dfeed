/*
 * Turns keys into actions on a camera window and its archive panel through shortcuts. An event
 * filter lets a control reached with Tab take Space, Left and Right first: it remembers that
 * control on FocusIn and consults it on ShortcutOverride, which Qt sends before a shortcut fires.
 */
#include "CameraWindowKeys.h"

#include "video/ArchiveNavigationBar.h"
#include "video/CameraArchivePanel.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QWidget>

CameraWindowKeys::CameraWindowKeys(QWidget* window, CameraArchivePanel& panel)
    : QObject(window), m_window(window), m_panel(panel)
{
    AddKey(Qt::Key_Space, &CameraWindowKeys::TogglePlay);
    AddKey(Qt::Key_Left, &CameraWindowKeys::StepBack);
    AddKey(Qt::Key_Right, &CameraWindowKeys::StepForward);
    AddKey(Qt::SHIFT | Qt::Key_Left, &CameraWindowKeys::ShiftBack);
    AddKey(Qt::SHIFT | Qt::Key_Right, &CameraWindowKeys::ShiftForward);
    AddKey(Qt::Key_F11, &CameraWindowKeys::ToggleFullScreen);
    AddKey(Qt::CTRL | Qt::Key_W, &CameraWindowKeys::Close);
    m_window->installEventFilter(this);
    // The search is recursive but done once, so a control added later is not watched. StrongFocus
    // and WheelFocus contain the TabFocus bit and pass the test too.
    for (QWidget* control : m_window->findChildren<QWidget*>())
        if (control->focusPolicy() & Qt::TabFocus)
            control->installEventFilter(this);
}

void CameraWindowKeys::AddKey(int key, void (CameraWindowKeys::*action)())
{
    auto* shortcut = new QShortcut(QKeySequence(key), m_window);
    connect(shortcut, &QShortcut::activated, this, action);
}

bool CameraWindowKeys::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus gained in another way, by a click for example, clears the mark, and Space then
        // goes to the archive again. Focus on the window itself leaves the mark as it was.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            m_tabbedTo = watched;
        else if (watched != m_window)
            m_tabbedTo = nullptr;
        break;
    }
    case QEvent::ShortcutOverride:
        // Accepting the override hands the key to the control.
        if (watched == m_tabbedTo) {
            auto* key = static_cast<QKeyEvent*>(event);
            const int k = key->key();
            if (key->modifiers() == Qt::NoModifier && (k == Qt::Key_Space || k == Qt::Key_Left || k == Qt::Key_Right))
                event->accept();
        }
        break;
    case QEvent::WindowStateChange:
        // Full screen left some other way (Escape, a double click).
        if (watched == m_window && !m_window->isFullScreen())
            m_normalGeometry = QRect();
        break;
    default: break;
    }
    // The filter only observes: even an accepted override goes on to the control.
    return false;
}

void CameraWindowKeys::ToggleFullScreen()
{
    if (!m_window->isFullScreen()) {
        m_normalGeometry = m_window->geometry();
        m_window->showFullScreen();
        return;
    }
    // Copied first, because showNormal can deliver WindowStateChange at once, and the filter then
    // clears m_normalGeometry.
    const QRect normal = m_normalGeometry;
    m_window->showNormal();
    if (!normal.isNull())
        m_window->setGeometry(normal);
}

void CameraWindowKeys::TogglePlay()
{
    m_panel.TogglePlay();
}

void CameraWindowKeys::StepBack()
{
    m_panel.Step(false);
}

void CameraWindowKeys::StepForward()
{
    m_panel.Step(true);
}

void CameraWindowKeys::ShiftBack()
{
    m_panel.Shift(-ArchiveNavigationBar::kShiftSeconds);
}

void CameraWindowKeys::ShiftForward()
{
    m_panel.Shift(ArchiveNavigationBar::kShiftSeconds);
}

void CameraWindowKeys::Close()
{
    m_window->close();
}
