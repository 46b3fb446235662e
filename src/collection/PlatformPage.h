#pragma once

#include <QWidget>

#include "collection/HiddenSortedList.h"
#include "collection/PageSpec.h"

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;

namespace hoardlin {

// Places in the platform windows are given in twips, 15 to a pixel, measured
// in the window. A page fills the tab strip below its tabs, so a control at
// window position (x, y) twips stands at (x / 15, (y - kPageTopTwips) / 15) in
// the page.
inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kPageTopTwips = 360;

// One platform page (tabs 1 to 7 of a platform window), built from its row.
class PlatformPage : public QWidget {
    Q_OBJECT
public:
    explicit PlatformPage(const PageSpec &spec, QWidget *parent = nullptr);

    const PageSpec &spec() const { return m_spec; }

    // The edit area's "Resources" tab: the links and the backup and restore
    // controls sit here.
    QWidget *resourcesTab() const { return m_resourcesTab; }
    // The list area's "Fun Facts" tab: the launch counter and facts sit here.
    QWidget *funFactsTab() const { return m_funFactsTab; }

    // The page's controls and data, for the commands that act on the page.
    QTextEdit *collectionView() const { return m_collectionView; }
    QPlainTextEdit *accessoriesText() const { return m_accessoriesText; }
    QLineEdit *countBox() const { return m_countBox; }
    QComboBox *catalogueCombo() const { return m_catalogueCombo; }
    QPushButton *createBackupButton() const { return m_createBackupButton; }
    QAbstractButton *restoreBackupButton() const { return m_restoreBackupButton; }
    QPushButton *printButton() const { return m_printButton; }
    QPushButton *saveToButton() const { return m_saveToButton; }
    HiddenSortedList &sortedList() { return m_sortedList; }
    const HiddenSortedList &sortedList() const { return m_sortedList; }

private:
    const PageSpec &m_spec;
    QWidget *m_resourcesTab = nullptr;
    QWidget *m_funFactsTab = nullptr;
    QTextEdit *m_collectionView = nullptr;
    QPlainTextEdit *m_accessoriesText = nullptr;
    QLineEdit *m_countBox = nullptr;
    QComboBox *m_catalogueCombo = nullptr;
    QPushButton *m_createBackupButton = nullptr;
    QAbstractButton *m_restoreBackupButton = nullptr;
    QPushButton *m_printButton = nullptr;
    QPushButton *m_saveToButton = nullptr;
    HiddenSortedList m_sortedList;
};

} // namespace hoardlin
