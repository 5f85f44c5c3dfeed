#pragma once

#include "serverlink/IOrloServerManager.h"

#include <QMetaType>
#include <QString>
#include <QToolButton>

#include <vector>

class QMenu;

namespace controller {

// One server as the status bar's summary lists it.
struct ServerLine
{
    QString name;  // "host:port"
    QString state; // as the status bar's text says it
    bool working = false;
};

// The servers at a glance: how many of them work (connected, password
// accepted, answering), and every server with its state, the ones that do
// not work first, each group in the link's order.
struct ServerSummary
{
    int working = 0;
    int total = 0;
    std::vector<ServerLine> servers;
};

ServerSummary SummariseServers(const std::vector<ServerStateInfo>& states);

// The status bar's text of the servers: "host:port - state" of each, joined
// by " | ", and a word when compressed video cannot be shown.
QString ServerStatusText(const std::vector<ServerStateInfo>& states, bool compressedVideoUndecodable);

// The permanent indicator at the right of the status bar: "Серверы: 28/31",
// red while any server does not work. Its tooltip lists the servers, and a
// click opens the same list. Hidden while there are no servers.
class ServerSummaryButton : public QToolButton
{
    Q_OBJECT

public:
    explicit ServerSummaryButton(QWidget* parent = nullptr);

    void Show(const ServerSummary& summary);
    bool AllWorking() const { return m_allWorking; }
    // The list the click opens.
    QMenu* List() const { return m_list; }

private:
    QMenu* m_list;
    bool m_allWorking = true;
};

} // namespace controller

Q_DECLARE_METATYPE(controller::ServerSummary)
