/*
 * Turns the link's server states into the texts and the indicator of the status bar.
 * SummariseServers decides which servers work, counts them and puts the others first;
 * ServerSummaryButton::Show only draws that result, so the number, the colours and the order
 * agree. ServerStatusText goes its own way from the same states: one line in the link's order,
 * with no sorting or counting.
 */
#include "ServerSummary.h"

#include "app/CameraWindowNotes.h"
#include "config/LocalText.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace controller {

namespace {

const QColor kWorkingColor(0x2e, 0x9e, 0x3e);
const QColor kFaultColor(0xc0, 0x00, 0x00);

// The status text keeps the translation context it was first written in.
const char* const kStatusContext = "controller::ServerCoordinator";
// The macro only marks the text for translation; ServerStatusText looks it up at run time. The
// context here must equal kStatusContext, or the lookup finds nothing and the Russian text stays.
const char* const kUndecodable = QT_TRANSLATE_NOOP(
    "controller::ServerCoordinator", "Сжатое видео не показывается: не загружена библиотека декодера OrloAVCDec2");

QIcon Dot(const QColor& color)
{
    // A new pixmap's contents are undefined, hence the transparent fill. The circle is 9 wide with
    // a margin of 1.5 on both sides, which makes 12.
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    return QIcon(pixmap);
}

} // namespace

ServerSummary SummariseServers(const std::vector<ServerStateInfo>& states)
{
    ServerSummary summary;
    for (const ServerStateInfo& s : states) {
        ServerLine line;
        line.name = QStringLiteral("%1:%2").arg(FromLocal8Bit(s.host)).arg(s.port);
        line.state = ServerStateText(s);
        // A connected state alone is not enough: a refused password, an unanswered login or a
        // stall makes the server count as not working.
        line.working = s.state == kStateConnected && !s.loginRefused && !s.loginUnanswered && !s.stalled;
        summary.working += line.working ? 1 : 0;
        summary.servers.push_back(line);
    }
    summary.total = int(summary.servers.size());
    // The predicate is true for servers that do not work, so these move to the front. The
    // partition must be stable to keep the link's order inside each group: with B and D down, A B
    // C D becomes B D A C.
    std::stable_partition(summary.servers.begin(), summary.servers.end(),
                          [](const ServerLine& line) { return !line.working; });
    return summary;
}

QString ServerStatusText(const std::vector<ServerStateInfo>& states, bool compressedVideoUndecodable)
{
    QString text;
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (i > 0)
            text += " | ";
        text += QString("%1:%2 - ").arg(FromLocal8Bit(states[i].host)).arg(states[i].port);
        text += ServerStateText(states[i]);
    }
    if (compressedVideoUndecodable)
        text += " | " + QCoreApplication::translate(kStatusContext, kUndecodable);
    return text;
}

ServerSummaryButton::ServerSummaryButton(QWidget* parent) : QToolButton(parent), m_list(new QMenu(this))
{
    setObjectName(QStringLiteral("buttonServerSummary"));
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The list opens above the button, which sits on the window's bottom
    // edge; no menu arrow takes room from the text.
    connect(this, &QToolButton::clicked, this, [this] {
        const QSize size = m_list->sizeHint();
        // Lines up the right edges and puts the list's bottom at the button's top: for a button 80
        // wide and a list of 200 by 150 the corner is at (-120, -150). The size is asked at each
        // click because Show refills the list.
        m_list->popup(mapToGlobal(QPoint(width() - size.width(), -size.height())));
    });
    hide();
}

void ServerSummaryButton::Show(const ServerSummary& summary)
{
    setVisible(summary.total > 0);
    // With no servers 0 equals 0, so AllWorking() is true while the button is hidden.
    m_allWorking = summary.working == summary.total;
    setText(tr("Серверы: %1/%2").arg(summary.working).arg(summary.total));
    setStyleSheet(m_allWorking ? QString() : QStringLiteral("QToolButton { color: %1; }").arg(kFaultColor.name()));

    QStringList lines;
    // Clearing also deletes the old actions, which the menu owns, so repeated calls do not pile
    // them up.
    m_list->clear();
    for (const ServerLine& server : summary.servers) {
        // Both texts go in with one call, so a "%2" inside a name is not taken for a place marker.
        const QString line = QStringLiteral("%1 — %2").arg(server.name, server.state);
        lines << line;
        m_list->addAction(Dot(server.working ? kWorkingColor : kFaultColor), line);
    }
    setToolTip(lines.join(QLatin1Char('\n')));
}

} // namespace controller
