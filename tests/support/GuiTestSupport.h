#pragma once

// Helpers for GUI tests: answering modal dialogs and popup menus that a test
// opens through the user's own actions.

#include <QString>

#include <functional>
#include <memory>

class QAbstractButton;
class QMainWindow;
class QWidget;

namespace gui_test {

// When the next popup menu opens, triggers its action with that text (or
// closes the menu when the text is empty).
void ChooseFromNextMenu(const QString& actionText);

// When the next modal dialog opens, calls the handler with it (the handler
// usually clicks a button); gives up after the deadline.
void HandleNextModal(std::function<void(QWidget*)> handler, int deadlineMs = 10000);

// Lets the event loop run everything posted before this call (queued slots,
// zero-time timers): false when that did not happen within the deadline. A
// test that asserts that something did not happen calls it first, to show
// that the code which might have done it has run.
bool RunPostedEvents(int deadlineMs = 5000);

// Clicks the given standard button (QMessageBox::Yes, ...) of the next
// message box and stores the box's text in *seenText.
void AnswerNextMessageBox(int standardButton, QString* seenText = nullptr);

// The button of the open popup window (not a menu's action) whose text or
// tooltip is the given one; null when no popup is open or it has no such
// button.
QAbstractButton* ButtonOfActivePopup(const QString& textOrToolTip);

// A main window laid out as the program's: a menu bar ("Программа",
// "Окна"), a toolbar at the top and one at the left, and `centre` (a
// stand-in for the map, taken over) in the middle; not shown yet.
std::unique_ptr<QMainWindow> MainWindowWithMenus(QWidget* centre);

} // namespace gui_test
