#pragma once

#include <array>

#include <QWidget>

#include "collection/CollectionFile.h"
#include "collection/HiddenSortedList.h"
#include "collection/PageSpec.h"
#include "collection/ShownList.h"
#include "pages/CollectionView.h"
#include "pages/Twips.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace hoardlin {

class CatalogueCombo;
class FeedbackTimer;
class TypedTextKeeper;
struct ListInView;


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
    QPlainTextEdit *collectionView() const { return m_collectionView; }
    QPlainTextEdit *accessoriesText() const { return m_accessoriesText; }
    QLineEdit *countBox() const { return m_countBox; }
    QComboBox *catalogueCombo() const;
    QPushButton *createBackupButton() const { return m_createBackupButton; }
    QAbstractButton *restoreBackupButton() const { return m_restoreBackupButton; }
    QPushButton *printButton() const { return m_printButton; }
    QPushButton *saveToButton() const { return m_saveToButton; }
    const HiddenSortedList &sortedList() const { return m_shownList.list(); }

    QLineEdit *infoBox() const { return m_infoBox; }
    QCheckBox *conditionBox(int index) const { return m_boxes.at(index); }
    QPushButton *addButton() const { return m_addButton; }
    QPushButton *saveListButton() const { return m_saveListButton; }
    QPushButton *saveNotesButton() const { return m_saveNotesButton; }
    QProgressBar *feedbackBar() const { return m_feedbackBar; }
    QLabel *pictureBox() const { return m_pictureBox; }

    // Full paths of the page's collection and notes files.
    QString collectionPath() const;
    QString notesPath() const;

    // The window's feedback timer, which the page's add and saves start. A
    // page without one gives no feedback run.
    void setFeedbackTimer(FeedbackTimer *timer) { m_feedback = timer; }

    // The steps of the window load for this page, in the order the load runs
    // them across its pages. A file that cannot be read leaves the view as it
    // is (loadViewFromFile reads it, the view and the list at once); the
    // list's step tells the user so, `lead` first, and that nothing will be
    // written over the file until it can be read.
    void loadViewFromFile();
    void tellIfListUnread(const QString &lead = QString());
    void showLoadCount();
    void colourView();
    // All four in a row.
    void reloadFromFiles();
    // Puts the notes file's exact text into the notes box; a missing file,
    // or one that cannot be read, leaves the box as it is.
    void readNotes(const QString &lead = QString());

    // Whether the view holds text that its file does not: typed since the
    // file was shown there or written from it, or typed while the file could
    // not be read. The same for the notes box.
    bool viewHoldsUnsavedText() const;
    bool notesHoldUnsavedText() const;
    // The captions of the list area's tabs whose text that is ("Your Games",
    // "Systems / Accessories").
    QStringList tabsHoldingUnsavedText() const;

    // What keeps the text typed into the view and into the notes box until it
    // is saved (see TypedTextKeeper), in that order.
    QList<TypedTextKeeper *> keepers() const;
    // The view's or the notes box's place as the user knows it, by the file
    // it saves to: "SNES: Your Games", "SNES: Systems / Accessories"; empty
    // for another file.
    QString placeOf(const QString &file) const;
    // Text kept for the view or the notes box (by its file) by an earlier
    // run, shown there again, not saved: only the user's Save puts it into
    // the file. Its keeper takes the kept file over. The view counts as
    // showing its file as it was when the text was typed (`shown`, where
    // known), so that a save over a file written since asks first.
    void showKeptText(const QString &file, const QString &text, const QString &keptName,
                      const std::optional<FileStamp> &shown);

public slots:
    // "Add To Collection".
    void addToCollection();
    // "Save Changes" under the collection view.
    void saveChanges();
    // "Save Changes" under the notes.
    void saveNotes();

private:
    void buildSelectArea();
    void buildEditArea();
    void buildListArea();
    void buildOutside();
    // The order in which Tab walks the page, and what a screen reader calls
    // its controls.
    void orderTabStops();
    void nameControls();
    // The page's list as its view shows it, for the add and the save.
    ListInView listInView();
    // Shows in the view what a written add or save gives it, colours it and
    // puts the caret at the start.
    void showWritten(const ShownList::Change &change);
    // The view (the notes box) shows what its file holds, or was just
    // written with.
    void noteViewShowsFile();
    void noteNotesShowFile();
    void showCount(const QString &text);
    void startFeedback();

    const PageSpec &m_spec;
    QWidget *m_resourcesTab = nullptr;
    QWidget *m_funFactsTab = nullptr;
    QPlainTextEdit *m_collectionView = nullptr;
    QPlainTextEdit *m_accessoriesText = nullptr;
    QLineEdit *m_countBox = nullptr;
    CatalogueCombo *m_catalogueCombo = nullptr;
    QPushButton *m_createBackupButton = nullptr;
    QAbstractButton *m_restoreBackupButton = nullptr;
    QPushButton *m_printButton = nullptr;
    QPushButton *m_saveToButton = nullptr;

    QLineEdit *m_infoBox = nullptr;
    std::array<QCheckBox *, kConditionCount> m_boxes{};
    QPushButton *m_addButton = nullptr;
    QPushButton *m_saveListButton = nullptr;
    QPushButton *m_saveNotesButton = nullptr;
    QProgressBar *m_feedbackBar = nullptr;
    QLabel *m_pictureBox = nullptr;
    FeedbackTimer *m_feedback = nullptr;
    TypedTextKeeper *m_viewKeeper = nullptr;
    TypedTextKeeper *m_notesKeeper = nullptr;
    // The collection file as the page holds it (the sorted list) and the
    // view shows it; the notes file as the box shows it.
    ShownList m_shownList;
    ShownList m_notes;
    // Why the load could not read the collection file, told at the load's
    // list step.
    QString m_unreadReason;
};

} // namespace hoardlin
