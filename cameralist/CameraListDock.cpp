/*
 * Shows the filtered camera tree and turns what the user does in it into two signals, one to open
 * a camera and one for a change of the current camera. Indexes from the tree belong to the filter
 * model and are mapped to the source model before a server is looked up. Resets and filter changes
 * raise m_layingOut, which mutes the tree's passing changes of current row; LaidOut then lowers it
 * and brings the remembered camera's row back, or reports 0.
 */
#include "CameraListDock.h"

#include "cameralist/CameraFilterModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace cameralist {

CameraListDock::CameraListDock(QWidget* parent)
    : QDockWidget(parent), m_model(new CameraListModel(this)), m_filtered(new CameraFilterModel(this))
{
    setObjectName(QStringLiteral("dockCameras"));
    setWindowTitle(tr("Камеры"));
    m_filtered->setSourceModel(m_model);

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    m_filter = new QLineEdit(body);
    m_filter->setObjectName(QStringLiteral("lineEditCameraFilter"));
    m_filter->setPlaceholderText(tr("Номер или название"));
    m_filter->setClearButtonEnabled(true);
    layout->addWidget(m_filter);
    m_tree = new QTreeView(body);
    m_tree->setObjectName(QStringLiteral("treeViewCameras"));
    m_tree->setModel(m_filtered);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->header()->setSectionResizeMode(CameraListModel::kNumberColumn, QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(true);
    layout->addWidget(m_tree);
    setWidget(body);
    setFocusProxy(m_filter);

    connect(m_filter, &QLineEdit::textChanged, this, &CameraListDock::FilterChanged);
    // Double-click and Enter both choose a camera (whatever the style makes
    // of activating a row).
    connect(m_tree, &QTreeView::doubleClicked, this, &CameraListDock::OnActivated);
    m_tree->installEventFilter(this);
    // Connected after setModel, which gives the tree the selection model used here.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { OnCurrentChanged(current); });
    // The tree loses its current row in a reset. The flag keeps that from overwriting m_current,
    // which LaidOut needs to find the camera again.
    connect(m_filtered, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_layingOut = true; });
    connect(m_filtered, &QAbstractItemModel::modelReset, this, &CameraListDock::LaidOut);
}

bool CameraListDock::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true keeps the key from the tree's own handling, so one press opens one
        // window. With no current row the key goes on as usual.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_tree->currentIndex().isValid()) {
            OnActivated(m_tree->currentIndex());
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

void CameraListDock::SetServers(std::vector<ListedServer> servers)
{
    m_model->SetServers(std::move(servers));
}

void CameraListDock::OnActivated(const QModelIndex& index)
{
    const QModelIndex source = m_filtered->mapToSource(index);
    const ServerRecord* server = m_model->ServerOf(source);
    // Null for a server row: activating one opens nothing.
    if (!server)
        return;
    const int camera = source.data(CameraListModel::CameraRole).toInt();
    // A copy: the slots may lay the list out anew.
    const ServerRecord record = *server;
    emit SignalOpenCamera(camera, record);
}

void CameraListDock::OnCurrentChanged(const QModelIndex& current)
{
    if (m_layingOut)
        return;
    // A server row answers 0 for CameraRole, so it counts as no camera.
    const int camera = current.isValid() ? current.data(CameraListModel::CameraRole).toInt() : 0;
    // Setting the same camera's row current again, as LaidOut does, sends no second signal.
    if (camera == m_current)
        return;
    m_current = camera;
    emit SignalCurrentCamera(camera);
}

void CameraListDock::FilterChanged(const QString& text)
{
    // Filtering out the current row can make the tree pick another one; the flag hides that choice
    // until LaidOut has decided.
    m_layingOut = true;
    m_filtered->SetFilterText(text);
    LaidOut();
}

void CameraListDock::LaidOut()
{
    // Lowered first, or the OnCurrentChanged call at the end would return without reporting the
    // loss.
    m_layingOut = false;
    m_tree->expandAll();
    // A server's text lies in the number column alone, which is sized to its contents; spanning
    // lets it run across the whole row.
    for (int row = 0; row < m_filtered->rowCount(); ++row)
        m_tree->setFirstColumnSpanned(row, QModelIndex(), true);
    // The current camera stays current while the filter lets it through.
    const QModelIndex current = m_filtered->mapFromSource(m_model->CameraIndex(m_current));
    if (current.isValid()) {
        if (m_tree->currentIndex() != current)
            m_tree->setCurrentIndex(current);
        return;
    }
    m_tree->selectionModel()->clearCurrentIndex();
    m_tree->clearSelection();
    // Called directly because clearing an index that a reset has already cleared signals nothing.
    // If the clearing did signal, m_current is 0 by now and this call does nothing.
    OnCurrentChanged(QModelIndex());
}

} // namespace cameralist
