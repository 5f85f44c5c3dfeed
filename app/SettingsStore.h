#pragma once

#include "config/GeneralSettings.h"

#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class QWidget;

namespace controller {

// settings.xml and what it holds. Read once at start; written after every
// change (a burst of changes at once) and at quit. A file that could not be
// read is kept beside as settings.xml.damaged before it is first replaced.
// A file that cannot be written is said in a message box: while the program
// runs once, until a write succeeds again; at quit always.
class SettingsStore : public QObject
{
    Q_OBJECT

public:
    // Window moves and resizes come in bursts: they are written together.
    static constexpr int kSaveDelayMs = 500;
    // Puts what the running program remembers (the latest map, the open
    // windows and their geometries) into the settings before a write.
    using SessionCollector = std::function<void(GeneralSettings&)>;

    // messageParent: the window failures are said over.
    SettingsStore(const QString& path, QWidget* messageParent);

    // Reads the file into the settings (which keep their defaults where the
    // file says nothing); false when it could not be read.
    bool Read();
    GeneralSettings& Settings() { return m_settings; }
    const GeneralSettings& Settings() const { return m_settings; }
    const QString& Path() const { return m_path; }

    void SetSessionCollector(SessionCollector collector) { m_collect = std::move(collector); }
    // Something settings.xml remembers changed: it is written within
    // kSaveDelayMs. Not put off by further changes, so that a window dragged
    // for long is still written twice a second.
    void RequestSave();
    // Collects the session and writes now.
    bool SaveNow();
    // The last write, as the settings stand (the caller has put the
    // session in); a failure is always said.
    bool SaveAtQuit();
    // No more writes on request (the program is ending).
    void StopSaving();

private:
    bool Write(bool atQuit);
    void KeepDamaged();

    QString m_path;
    QWidget* m_messageParent;
    GeneralSettings m_settings;
    bool m_damaged = false;
    bool m_failureShown = false;
    SessionCollector m_collect;
    QTimer* m_saveTimer;
};

} // namespace controller
