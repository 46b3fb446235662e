#include "pages/AmiiboWindow.h"
#include "pages/PrintAndSave.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QPlainTextEdit>
#include <QTimer>

#include "pages/Accessible.h"
#include "pages/AltCodeTyping.h"
#include "pages/BackupActions.h"
#include "pages/CatalogueCombo.h"
#include "pages/ButtonLook.h"
#include "pages/FeedbackTimer.h"
#include "pages/ListInView.h"
#include "pages/OutsideChange.h"
#include "collection/CollectionFile.h"
#include "collection/ListRecord.h"
#include "collection/ShownList.h"
#include "imaging/DevicePixels.h"
#include "pages/CollectionView.h"
#include "pages/ViewColouring.h"
#include "collection/PageActionTexts.h"
#include "collection/PageSpec.h"
#include "pages/PageTexts.h"
#include "pages/ProgramIcon.h"
#include "pages/ScreenFit.h"
#include "collection/PrintAndExport.h"
#include "pages/WindowHost.h"
#include "pages/Twips.h"
#include "pages/TypedTextKeeper.h"
#include "platform/AppInfo.h"
#include "platform/DataFolder.h"
#include "platform/MessageBox.h"
#include "platform/SoundPlayer.h"

namespace hoardlin {

namespace {

const QString kAmiiboFile = QStringLiteral("Amiibo.txt");
const QString kComboStartText = QStringLiteral("Select Amiibo");
// The one word the view styles.
const QString kStyledWord = QStringLiteral("Sealed");
const QString kSealedWord = QStringLiteral("* Sealed *");
const QString kCountText = QStringLiteral("Total Amiibo ");
const QString kCountTextAfterChange = QStringLiteral(" Total Amiibo ");

template <typename W>
W *place(W *widget, const char *name, const QRect &rect)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(rect);
    return widget;
}

} // namespace

AmiiboWindow::AmiiboWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_shownList(kAmiiboFile)
{
    readAs(this, ReadAs::Window);
    setObjectName(QStringLiteral("Amiibo"));
    setWindowTitle(QStringLiteral("Amiibo Hoardlin"));
    setWindowIcon(programIcon());
    QFont windowFont(QStringLiteral("Tahoma"));
    windowFont.setPointSizeF(textPoints(8));
    setFont(windowFont);
    // The controls stand on a canvas of the designed size, which the window
    // shows whole where the screen has room for it, else scrolled.
    m_canvas = new QWidget(this);
    m_canvas->setFixedSize(twipsRect(0, 0, 6030, 5805).size());
    buildControls();
    holdCanvas(this, m_canvas);
    for (QWidget *field : {static_cast<QWidget *>(m_combo), static_cast<QWidget *>(m_note),
                           static_cast<QWidget *>(m_view)})
        AltCodeTyping::install(field);
    m_keeper = new TypedTextKeeper(
        m_view->document(), kAmiiboFile, [this] { return viewHoldsUnsavedText(); },
        [this] { return fileTextOf(m_view->document()); },
        [this] { return m_shownList.typedAgainst(); }, this);
}

void AmiiboWindow::buildControls()
{
    // Created in tab order; a later control lies over an earlier one.
    m_logo = place(new QLabel(m_canvas), "logo(7)", twipsRect(0, 0, 4590, 1260));
    m_logo->setFrameShape(QFrame::Box);
    m_logo->setPixmap(drawLogo(QStringLiteral("amiibo"), m_logo->size(), m_logo->devicePixelRatio()));
    // Drawn for the window's own button face, on which it stands whatever
    // the colour scheme.
    m_logo->setAutoFillBackground(true);
    setBackAndText(m_logo, QPalette::Window, kDrawnOnFace);
    m_logo->setAccessibleName(QStringLiteral("amiibo logo"));

    m_picture = place(new QLabel(m_canvas), "PictureAmiibo", twipsRect(4570, 0, 1455, 1260));
    m_picture->setAutoFillBackground(true);
    setBackAndText(m_picture, QPalette::Window, Qt::white);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setPixmap(drawBoxArtPlaceholder(m_picture->size(), m_picture->devicePixelRatio()));
    m_picture->setAccessibleName(QStringLiteral("Amiibo picture"));

    m_combo = place(new CatalogueCombo(QStringLiteral("Amiibo"), kComboStartText, m_canvas), "ComboAmiibo",
                    twipsRect(0, 1320, 4085, 315));
    connect(m_combo, &CatalogueCombo::boxArtPicked, this, &AmiiboWindow::showFigure);
    connect(m_combo, &CatalogueCombo::boxArtPicked, this, [this] {
        m_picture->setAccessibleName(QStringLiteral("Picture of ") + rowTitle(m_combo->currentText()));
    });
    m_combo->setAccessibleName(QStringLiteral("Select your amiibo"));

    m_note = place(new QLineEdit(m_canvas), "txtAmiibo", twipsRect(4060, 1320, 1980, 315));
    m_note->setToolTip(QStringLiteral("You can add any info in this area you like, such as  condition, value, etc..."));
    setBackAndText(m_note, QPalette::Base, kSilver);
    m_note->setAccessibleName(QStringLiteral("Optional information"));
    tellFocusBeforeSelection(m_note);

    m_add = place(new QPushButton(kAddCaption, m_canvas), "cmdAmiibo", twipsRect(2150, 1680, 3880, 360));
    setBackAndText(m_add, QPalette::Button, kSilver);
    connect(m_add, &QPushButton::clicked, this, &AmiiboWindow::addToCollection);

    m_nothing = place(new QPushButton(m_canvas), "cmdNothing", twipsRect(0, 1680, 2175, 360));
    m_nothing->setEnabled(false);
    setBackAndText(m_nothing, QPalette::Button, kSilver);
    // The backdrop of the sealed label and box.
    m_nothing->setAccessibleName(QStringLiteral("Condition"));

    m_sealedLabel = place(new QLineEdit(m_canvas), "txtSealed", twipsRect(200, 1760, 1455, 260));
    readAs(m_sealedLabel, ReadAs::Label, QStringLiteral("Sealed"));
    m_sealedLabel->setFrame(false);
    // "Sealed -----------------", with as many dashes as the font fits: a
    // line edit keeps 2 pixels free on either side of its text and one for
    // the caret after it, and cuts what runs past that at its edge.
    m_sealedLabel->setText(
        dashedLabel(QStringLiteral("Sealed"), m_sealedLabel->font(), m_sealedLabel->contentsRect().width() - 4 - 1));
    m_sealedLabel->setCursorPosition(0);
    setBackAndText(m_sealedLabel, QPalette::Base, kSilver);

    // Only the box's square, as on the pages: the designer's caption
    // ("Check25") never had room beside it, and would show its first
    // letter once the box grows with the desktop's text.
    m_sealed = place(new QCheckBox(m_canvas), "chkAmiibo", twipsRect(1800, 1760, 255, 195));
    m_sealed->setAccessibleName(spokenConditionWord(kSealedWord));

    m_view = place(new StyledTextView(m_canvas), "RichTextBoxAmiibo", twipsRect(0, 2040, 6030, 3165));
    // Tab moves on: the list never takes a tab from the Tab key.
    m_view->setTabChangesFocus(true);
    m_view->setAccessibleName(QStringLiteral("Your amiibo"));
    colourView();
    // Drawn like the pages' condition boxes: the box itself in the shade its
    // word shows in the view.
    paintLegendBox(m_sealed, kWordOrange, kWordOrange, m_view);

    m_count = place(new QLineEdit(QStringLiteral("Total Amiibo"), m_canvas), "txtAmiiboCount",
                    twipsRect(0, 5170, 2180, 340));
    m_count->setAlignment(Qt::AlignCenter);
    QFont countFont(QStringLiteral("Tahoma"));
    countFont.setPointSizeF(textPoints(9));
    m_count->setFont(countFont);
    setBackAndText(m_count, QPalette::Base, kSilver, kTextRed);
    m_count->setAccessibleName(QStringLiteral("Total amiibo"));

    m_save = place(new QPushButton(kSaveCaption, m_canvas), "cmdAmiibo2", twipsRect(2150, 5160, 3880, 340));
    setBackAndText(m_save, QPalette::Button, kSilver);
    connect(m_save, &QPushButton::clicked, this, &AmiiboWindow::saveChanges);

    m_backup = place(new QPushButton(QStringLiteral("Create Backup"), m_canvas), "cmdAmiiboBAK",
                     twipsRect(0, 5500, 1335, 300));
    connect(m_backup, &QPushButton::clicked, this, &AmiiboWindow::createBackup);
    m_restore = place(new QPushButton(QStringLiteral("Restore Backup"), m_canvas), "cmdAmiiboRES",
                      twipsRect(1320, 5500, 1350, 300));
    connect(m_restore, &QPushButton::clicked, this, &AmiiboWindow::restoreBackup);
    m_print = place(new QPushButton(QStringLiteral("Print"), m_canvas), "cmdAmiiboPrint", twipsRect(2640, 5500, 1335, 300));
    connect(m_print, &QPushButton::clicked, this, &AmiiboWindow::printCollection);
    m_saveTo = place(new QPushButton(QStringLiteral("Save To Phone/PC"), m_canvas), "cmdAmiiboSave",
                     twipsRect(3960, 5500, 2070, 300));
    connect(m_saveTo, &QPushButton::clicked, this, &AmiiboWindow::saveToPhoneOrPc);

    m_progress = place(new QProgressBar(m_canvas), "ProgressBarAmiibo", twipsRect(0, 5600, 6000, 135));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Progress"));
    m_progress->hide();

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("TimerAmiibo"));
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &AmiiboWindow::feedbackTick);
}

void AmiiboWindow::showFigure(const QImage &image)
{
    m_picture->setPixmap(pictureFor(image, m_picture->size(), m_picture->devicePixelRatio(), Qt::KeepAspectRatio));
}

QString AmiiboWindow::collectionLine(const QString &comboText, const QString &note, bool sealed)
{
    const QString bar = QStringLiteral(" | ");
    if (sealed && note.isEmpty())
        return comboText + bar + kSealedWord;
    if (sealed)
        return comboText + bar + note + bar + kSealedWord;
    return comboText + bar + note;
}

void AmiiboWindow::loadCollection()
{
    fillFromFile();
    m_view->moveCursor(QTextCursor::Start);
}

void AmiiboWindow::fillFromFile(const QString &lead)
{
    showFromFile(lead);
    showCount(kCountText);
    colourView();
}

bool AmiiboWindow::showFromFile(const QString &lead)
{
    // A file that cannot be read shows nothing in place of what the view
    // holds, which may be what the user typed.
    const ShownList::Loaded loaded = m_shownList.load(ShownList::MissingFile::Unreadable);
    if (loaded.read != ListRead::Read) {
        messageBox().show(lead + loaded.error, kStyleExclamation, kAppTitle);
        return false;
    }
    showCollectionText(m_view, loaded.text);
    noteViewShowsFile();
    return true;
}

void AmiiboWindow::openFrom(QWidget *caller)
{
    Q_UNUSED(caller);
    show();
    // The view is shown afresh from the file; text typed into it and not
    // saved goes only if the user says so. The caret stays where the
    // colouring of an opening leaves it: at the last "Sealed".
    if (!viewHoldsUnsavedText() || showFileOverTypedText(kAmiiboFile)) {
        if (!m_shownList.inStep()) {
            fillFromFile();
            caretToLastSealed();
        } else if (showFromFile()) {
            colourView();
            caretToLastSealed();
        }
    }
    raise();
    activateWindow();
}

ListInView AmiiboWindow::listInView()
{
    return {m_shownList, kAmiiboFile, [this](QString *reason) { return m_keeper->setAside(reason); },
            [this] { loadCollection(); }, this};
}

void AmiiboWindow::showWritten(const ShownList::Change &change)
{
    // Should the file not read back, the list gives the same text, so the
    // view never shows less than was saved.
    if (!change.readBackError.isEmpty())
        messageBox().show(kCannotReadLead + change.readBackError, kStyleExclamation, kAppTitle);
    showChange(m_view, change);
    noteViewShowsFile();
    colourView();
    m_view->moveCursor(QTextCursor::Start);
}

void AmiiboWindow::noteViewShowsFile()
{
    m_shownList.viewShows(shownTextOf(m_view->document()));
    m_keeper->settle();
}

void AmiiboWindow::showKeptText(const QString &text, const QString &keptName, const std::optional<FileStamp> &shown)
{
    showCollectionText(m_view, text);
    colourView();
    // Shown as it was typed against (see PlatformPage::showKeptText).
    m_shownList.showsKeptText(shown);
    m_keeper->adopt(keptName);
}

bool AmiiboWindow::viewHoldsUnsavedText() const
{
    return m_shownList.typedSince(shownTextOf(m_view->document()));
}

void AmiiboWindow::colourView()
{
    hoardlin::colourView(m_view, {{kStyledWord, kWordOrange}});
}

void AmiiboWindow::caretToLastSealed()
{
    const qsizetype last = m_view->document()->toRawText().lastIndexOf(kStyledWord);
    if (last < 0)
        return;
    QTextCursor caret(m_view->document());
    caret.setPosition(int(last));
    m_view->setTextCursor(caret);
}

bool AmiiboWindow::tellHowWritten(const ShownList::Change &change, const QString &unreadableLead)
{
    if (change.outcome == SaveOutcome::Written) {
        // Written, but perhaps not yet safe from a power cut.
        if (!change.error.isEmpty())
            messageBox().show(change.error, kStyleExclamation, kAppTitle);
        return true;
    }
    if (change.outcome == SaveOutcome::Failed && change.unreadable)
        messageBox().show(unreadableLead + change.error, kStyleExclamation, kAppTitle);
    else if (change.outcome == SaveOutcome::Failed)
        messageBox().show(QStringLiteral("Your amiibo collection could not be saved; the file keeps its last saved "
                                         "content.\n\n") +
                              change.error,
                          kStyleExclamation, kAppTitle);
    return false;
}

void AmiiboWindow::addToCollection()
{
    // The button says it was added only once the add has gone through.
    setButtonLook(m_add, kAddCaption, kSilver);
    // Text typed into the view and not saved goes only if the user says so.
    const QString line = collectionLine(m_combo->currentText(), m_note->text(), m_sealed->isChecked());
    const ShownList::Change change =
        AddToListInView(listInView(), line, viewNowOf(m_view), QStringLiteral("the new amiibo"));
    if (!tellHowWritten(change, QStringLiteral("Your amiibo collection could not be read, so nothing was added; the "
                                               "view keeps its text.\n\n")))
        return;
    setButtonLook(m_add, kSavedCaption, kFeedbackGreen);
    showWritten(change);
    startFeedback();
    m_sealed->setChecked(false);
    showCount(kCountTextAfterChange);
}

void AmiiboWindow::saveChanges()
{
    // Where the view never showed the file, or another program has changed
    // it since, what is shown is written over it only if the user says so.
    const ShownList::Change change = SaveListInView(listInView(), viewNowOf(m_view));
    if (!tellHowWritten(change, QStringLiteral("Your amiibo collection could not be read, so nothing was saved; the "
                                               "view keeps its text.\n\n")))
        return;
    showWritten(change);
    setButtonLook(m_save, kSavedCaption, kFeedbackGreen);
    startFeedback();
    showCount(kCountTextAfterChange);
}

void AmiiboWindow::startFeedback()
{
    m_progress->show();
    m_backup->hide();
    m_restore->hide();
    m_print->hide();
    m_saveTo->hide();
    m_timer->start(200);
}

void AmiiboWindow::feedbackTick()
{
    if (m_progress->value() <= 90) {
        m_progress->setValue(m_progress->value() + 10);
        return;
    }
    m_progress->setValue(0);
    soundPlayer().play(buttonSoundPath());
    setButtonLook(m_add, kAddCaption, kSilver);
    setButtonLook(m_save, kSaveCaption, kSilver);
    m_backup->show();
    m_restore->show();
    m_print->show();
    m_saveTo->show();
    m_progress->hide();
    m_timer->stop();
}

void AmiiboWindow::showCount(const QString &prefix)
{
    m_count->setText(prefix + QString::number(m_shownList.list().count()));
}

void AmiiboWindow::createBackup()
{
    runCreateBackup(QStringLiteral("Amiibo"), m_backup);
}

void AmiiboWindow::restoreBackup()
{
    // The restore reloads the console window and this one.
    WindowHost *host = windowHost();
    const QStringList unsaved = host ? host->unsavedTextsLostByReload(WindowKind::Consoles) : QStringList();
    const RestoreRun run = runRestoreFiles(QStringLiteral("Amiibo"), m_restore, unsaved);
    // The reload rebuilds this window: nothing of it is used afterwards.
    if (run.filesChanged && host)
        host->reloadConsolesAndAmiibo();
    if (run.succeeded)
        messageBox().show(restoredMessageFor(QStringLiteral("Amiibo")), kStyleInformation, kAppTitle);
}

void AmiiboWindow::printCollection()
{
    runPrint(this, QStringLiteral("Amiibo"), amiiboPrintedText(fileTextOf(m_view->document())));
}

void AmiiboWindow::saveToPhoneOrPc()
{
    runExport(this, kAmiiboFile, amiiboExportText(fileTextOf(m_view->document())));
}

} // namespace hoardlin
