/*
 * Keeps the settings in memory and writes them to one file, either after a delay or at once.
 * Requests start a single-shot timer that ends in SaveNow, which lets the collector update the
 * settings first; SaveAtQuit skips the collector. Both go through Write, which sets an unreadable
 * old file aside before replacing it and decides whether a failure is shown.
 */
#include "SettingsStore.h"

#include "config/SettingsManager.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

namespace controller {

SettingsStore::SettingsStore(const QString& path, QWidget* messageParent)
    : m_path(path), m_messageParent(messageParent), m_saveTimer(new QTimer(this))
{
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(kSaveDelayMs);
    connect(m_saveTimer, &QTimer::timeout, this, &SettingsStore::SaveNow);
}

bool SettingsStore::Read()
{
    // A missing file also gives false here, but it is not damaged: there is nothing to keep.
    const bool read = SettingsManager::ReadSettings(m_path, m_settings);
    // A file that exists but cannot be read is kept aside before it is
    // written over.
    m_damaged = !read && QFileInfo::exists(m_path);
    return read;
}

void SettingsStore::RequestSave()
{
    // A running timer is not restarted: changes at 0 and 400 ms are both written at 500 ms.
    if (!m_saveTimer->isActive())
        m_saveTimer->start();
}

bool SettingsStore::SaveNow()
{
    m_saveTimer->stop();
    // The collector is optional; without one the settings are written as they stand.
    if (m_collect)
        m_collect(m_settings);
    return Write(false);
}

bool SettingsStore::SaveAtQuit()
{
    StopSaving();
    return Write(true);
}

void SettingsStore::StopSaving()
{
    m_saveTimer->stop();
    // A later RequestSave can still start the timer, but its timeout no longer reaches SaveNow.
    disconnect(m_saveTimer, nullptr, this, nullptr);
}

bool SettingsStore::Write(bool atQuit)
{
    KeepDamaged();
    if (SettingsManager::WriteSettings(m_path, m_settings)) {
        m_failureShown = false;
        return true;
    }
    qWarning().noquote() << "Controller: settings could not be written to" << m_path;
    if (atQuit || !m_failureShown) {
        // Set before the box opens: the box runs an event loop in which the save timer can fire,
        // and another failure would otherwise open a second box over the first.
        m_failureShown = true;
        QMessageBox::warning(m_messageParent, "Loktara",
                             tr("Не удалось сохранить настройки в файл %1").arg(m_path), QMessageBox::Ok);
    }
    return false;
}

void SettingsStore::KeepDamaged()
{
    if (!m_damaged)
        return;
    const QString copy = m_path + ".damaged";
    // QFile::rename does not replace an existing file, so an earlier copy has to go first.
    QFile::remove(copy);
    if (QFile::rename(m_path, copy))
        qDebug().noquote() << "Controller: settings.xml could not be read; kept as" << copy;
    else
        qDebug().noquote() << "Controller: settings.xml could not be read and could not be kept as" << copy;
    m_damaged = false;
}

} // namespace controller
