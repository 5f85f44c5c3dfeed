/*
 * Lets a test answer menus and modal dialogs whose exec() would otherwise block it. The helpers
 * for menus, dialogs and message boxes return at once and leave a chain of timers behind, which
 * fires inside the nested event loop once the popup is open. They must therefore be called before
 * the action that opens it. RunPostedEvents instead turns the event loop itself until its marker
 * arrives, and the remaining helpers do their work immediately.
 */
#include "GuiTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include <memory>

namespace gui_test {

namespace {

// Polls on the event loop until found() gives true or the deadline passes.
void PollUntil(std::function<bool()> found, int deadlineMs)
{
    // The clock starts here, not at the first check, so time spent before the event loop runs
    // counts against the deadline.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [found, timer, deadlineMs, poll]() {
        if (found() || timer->elapsed() > deadlineMs) {
            *poll = nullptr; // break the cycle
            return;
        }
        // Armed only after found() has returned false, so a handler that runs its own event loop
        // is not entered a second time.
        QTimer::singleShot(10, [poll] {
            if (*poll)
                (*poll)();
        });
    };
    QTimer::singleShot(0, [poll] {
        if (*poll)
            (*poll)();
    });
}

} // namespace

bool RunPostedEvents(int deadlineMs)
{
    // Posted events are delivered in order: once this marker arrives,
    // everything posted before it has been delivered.
    auto arrived = std::make_shared<bool>(false);
    // The flag is shared because this timer can still fire after a timeout has ended the function.
    QTimer::singleShot(0, [arrived] { *arrived = true; });
    QElapsedTimer timer;
    timer.start();
    while (!*arrived && timer.elapsed() < deadlineMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return *arrived;
}

void ChooseFromNextMenu(const QString& actionText)
{
    PollUntil(
        [actionText] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return false;
            for (QAction* action : menu->actions()) {
                if (!actionText.isEmpty() && action->text() == actionText) {
                    // Chosen the way a user does, so exec() reports it.
                    menu->setActiveAction(action);
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QApplication::sendEvent(menu, &press);
                    return true;
                }
            }
            // Reached for an empty text and also when no action matches, so an unknown text closes
            // the menu instead of leaving it open.
            menu->close();
            return true;
        },
        10000);
}

void HandleNextModal(std::function<void(QWidget*)> handler, int deadlineMs)
{
    PollUntil(
        [handler] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return false;
            handler(modal);
            return true;
        },
        deadlineMs);
}

void AnswerNextMessageBox(int standardButton, QString* seenText)
{
    HandleNextModal([standardButton, seenText](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box) {
            widget->close();
            return;
        }
        // Written only when the box appears, so the caller's string must live until then.
        if (seenText)
            *seenText = box->text();
        QAbstractButton* button = box->button(static_cast<QMessageBox::StandardButton>(standardButton));
        if (button)
            button->click();
        else
            box->close();
    });
}

QAbstractButton* ButtonOfActivePopup(const QString& textOrToolTip)
{
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup)
        return nullptr;
    // The search includes nested children, and the first match wins.
    for (QAbstractButton* button : popup->findChildren<QAbstractButton*>())
        if (button->text() == textOrToolTip || button->toolTip() == textOrToolTip)
            return button;
    return nullptr;
}

std::unique_ptr<QMainWindow> MainWindowWithMenus(QWidget* centre)
{
    auto main = std::make_unique<QMainWindow>();
    main->setWindowTitle(QStringLiteral("Loktara"));
    main->menuBar()->addMenu(QStringLiteral("Программа"));
    main->menuBar()->addMenu(QStringLiteral("Окна"));
    const auto addToolBar = [&main](Qt::ToolBarArea area, const QString& action) {
        auto* bar = new QToolBar(main.get());
        bar->addAction(action);
        main->addToolBar(area, bar);
    };
    addToolBar(Qt::TopToolBarArea, QStringLiteral("Закрыть окна"));
    addToolBar(Qt::LeftToolBarArea, QStringLiteral("Этаж 1"));
    // The window takes ownership of the widget, so the caller must not delete it.
    main->setCentralWidget(centre);
    return main;
}

} // namespace gui_test
