/*
 * Passes PTZ commands and speeds to the server link, translating the window manager's command and
 * axis numbers into link calls. Command, SetSpeed and GetSpeed call the link on the caller's
 * thread, while PostCheck sends its probe from a pool thread and reports through the Answer
 * callback. The link may be null, so each path tests it first.
 */
#include "CameraTelemetry.h"

#include "serverlink/IOrloServerManager.h"
#include "utils/ThreadPool.h"
#include "video/IDialogCameraViewManager.h"

#include <QDebug>

CameraTelemetry::CameraTelemetry(std::shared_ptr<IOrloServerManager> link, utils::ThreadPool& pool, Answer answer)
    : m_link(std::move(link)), m_pool(pool), m_answer(std::move(answer))
{
}

void CameraTelemetry::PostCheck(int camera)
{
    // The task holds a bare `this`, so the object must live until the pool has run or dropped it.
    // Without a link the answer still comes, as not available.
    m_pool.Post([this, camera] {
        int result = link_result::kFailed;
        if (m_link)
            result = m_link->CameraTeleDefault(camera, kTeleProbe);
        m_answer(camera, result == link_result::kOk);
    });
}

int CameraTelemetry::Command(int camera, int command)
{
    if (!m_link)
        return 0;
    switch (command) {
    case kPtzUp: return m_link->CameraTeleDefault(camera, kTeleUp);
    case kPtzDown: return m_link->CameraTeleDefault(camera, kTeleDown);
    case kPtzLeft: return m_link->CameraTeleDefault(camera, kTeleLeft);
    case kPtzRight: return m_link->CameraTeleDefault(camera, kTeleRight);
    case kPtzStop: return m_link->CameraTeleDefault(camera, kTeleStop);
    // The same probe as PostCheck, but made on the caller's thread, with the link's own result
    // returned.
    case kPtzCheck: {
        const int result = m_link->CameraTeleDefault(camera, kTeleProbe);
        qDebug().nospace() << "TeleTest " << camera << "   = " << result;
        return result;
    }
    default: return 0;
    }
}

int CameraTelemetry::SetSpeed(int camera, int axis, int value)
{
    if (!m_link)
        return 0;
    if (axis == kPtzHorizontal)
        m_link->SetHorizontalSpeed(camera, value);
    else if (axis == kPtzVertical)
        m_link->SetVerticalSpeed(camera, value);
    return 0;
}

// Writes through `value` only by way of the link: with no link or another axis it stays untouched,
// so the caller should set it beforehand.
int CameraTelemetry::GetSpeed(int camera, int axis, int* value)
{
    if (!m_link)
        return 0;
    if (axis == kPtzHorizontal)
        m_link->GetHorizontalSpeed(camera, value);
    else if (axis == kPtzVertical)
        m_link->GetVerticalSpeed(camera, value);
    return 0;
}
