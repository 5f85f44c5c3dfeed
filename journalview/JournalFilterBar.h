#pragma once

#include "journal/JournalStore.h"

#include <QWidget>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

namespace journalview {

// The journal window's filter bar: a time range ("с" / "по", each switched
// on by its box), a camera list ("1-8, 12"), the kinds of event (a menu of
// checkable kinds) and a search by a part of a plate or of a text. A change
// is applied a moment after the last keystroke or at once on Enter; a camera
// list that cannot be read is marked in its field and not applied.
class JournalFilterBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDebounceMs = 400;

    explicit JournalFilterBar(QWidget* parent = nullptr);

    // The filter as the bar shows it, when its camera list can be read.
    bool ReadFilter(journal::Filter* filter) const;

public slots:
    // Applies what is typed now instead of after the pause.
    void ApplyNow();

signals:
    void FilterChanged(const journal::Filter& filter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* MakeTimeRange();
    QWidget* MakeConditions();
    void UpdateKindsButton();
    void ShowCameraListState(const QString& badEntry);
    void FitToWidth(int width);

    QBoxLayout* m_layout;
    QWidget* m_timeRange;
    QWidget* m_conditions;
    QCheckBox* m_fromOn;
    QDateTimeEdit* m_from;
    QCheckBox* m_toOn;
    QDateTimeEdit* m_to;
    QLineEdit* m_cameras;
    QPushButton* m_kindsButton;
    QMenu* m_kinds;
    QComboBox* m_searchIn;
    QLineEdit* m_search;
    QTimer* m_debounce;
};

} // namespace journalview
