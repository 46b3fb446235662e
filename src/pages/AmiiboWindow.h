#pragma once

#include <optional>

#include <QString>
#include <QWidget>

#include "collection/CollectionFile.h"
#include "collection/HiddenSortedList.h"
#include "collection/ShownList.h"
#include "pages/CollectionView.h"

class QCheckBox;
class QImage;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QPlainTextEdit;
class QTimer;

namespace hoardlin {

class CatalogueCombo;
class TypedTextKeeper;
struct ListInView;

// The amiibo window ("Amiibo"): its own catalogue, one condition box, its
// collection "Amiibo.txt" and the sorted list of it.
class AmiiboWindow : public QWidget {
    Q_OBJECT
public:
    explicit AmiiboWindow(QWidget *parent = nullptr);

    // The console window's load: fills the view, the sorted list and the
    // count from "Amiibo.txt" and colours the view.
    void loadCollection();

    // The opening controls of the platform windows' home tabs: reload the
    // view from the file (when it holds text typed and not saved, only if the
    // user says so), colour it, bring the window forward. A window made anew
    // (after the user closed the last one) first takes its collection from
    // the file, as the console window's load would.
    void openFrom(QWidget *caller);

    // Whether the view holds text that "Amiibo.txt" does not: typed since the
    // file was shown there or written from it, or typed while it could not
    // be read.
    bool viewHoldsUnsavedText() const;
    // What keeps the text typed into the view until it is saved (see
    // TypedTextKeeper).
    TypedTextKeeper *keeper() const { return m_keeper; }
    // Text kept for the view by an earlier run, shown there again, not saved:
    // only the user's Save puts it into the file. The keeper takes the kept
    // file over. The view counts as showing the file as it was when the text
    // was typed (`shown`, where known), so that a save over a file written
    // since asks first.
    void showKeptText(const QString &text, const QString &keptName, const std::optional<FileStamp> &shown);

    // The sorted amiibo collection ("ListAmiibo").
    const HiddenSortedList &listAmiibo() const { return m_shownList.list(); }

    // The amiibo collection line of a combo text, a note and the sealed box.
    static QString collectionLine(const QString &comboText, const QString &note, bool sealed);

public slots:
    void addToCollection();
    void saveChanges();
    void createBackup();
    void restoreBackup();
    void printCollection();
    void saveToPhoneOrPc();
    // One step of the feedback after an add or a save.
    void feedbackTick();

private:
    void buildControls();
    // The list, the view and the count from the file, the view coloured.
    // Where the file cannot be read, the view stays as it is and the user is
    // told so, `lead` first.
    void fillFromFile(const QString &lead = kCannotReadLead);
    void showFigure(const QImage &image);
    inline static const QString kCannotReadLead = QStringLiteral("Your amiibo collection could not be read.\n\n");
    // Shows the file in the view; where it cannot be read, the view stays as
    // it is and the user is told so, `lead` first (false).
    bool showFromFile(const QString &lead = kCannotReadLead);
    // The amiibo list as the view shows it, for the add and the save.
    ListInView listInView();
    // Shows in the view what a written add or save gives it, colours it and
    // puts the caret at the start.
    void showWritten(const ShownList::Change &change);
    // The view shows what the file holds, or was just written with.
    void noteViewShowsFile();
    void colourView();
    void caretToLastSealed();
    // Tells the user how an add or a save went where there is something to
    // tell (`unreadableLead` first where the list could not be read); true
    // where it was written.
    bool tellHowWritten(const ShownList::Change &change, const QString &unreadableLead);
    void startFeedback();
    void showCount(const QString &prefix);

    // "Amiibo.txt" as the window holds and the view shows it.
    ShownList m_shownList;
    TypedTextKeeper *m_keeper = nullptr;

    QWidget *m_canvas = nullptr;
    QLabel *m_logo = nullptr;
    QLabel *m_picture = nullptr;
    CatalogueCombo *m_combo = nullptr;
    QLineEdit *m_note = nullptr;
    QPushButton *m_nothing = nullptr;
    QLineEdit *m_sealedLabel = nullptr;
    QCheckBox *m_sealed = nullptr;
    QPushButton *m_add = nullptr;
    QPlainTextEdit *m_view = nullptr;
    QLineEdit *m_count = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_backup = nullptr;
    QPushButton *m_restore = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_saveTo = nullptr;
    QProgressBar *m_progress = nullptr;
    QTimer *m_timer = nullptr;
};

} // namespace hoardlin
