#include "pages/PlatformPage.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>

#include "pages/Accessible.h"
#include "pages/ViewColouring.h"
#include "pages/AltCodeTyping.h"
#include "pages/ButtonLook.h"
#include "pages/CatalogueCombo.h"
#include "collection/CollectionFile.h"
#include "collection/ListRecord.h"
#include "collection/ShownList.h"
#include "imaging/DevicePixels.h"
#include "pages/CollectionView.h"
#include "pages/FeedbackTimer.h"
#include "pages/ListInView.h"
#include "pages/OutsideChange.h"
#include "pages/PageActions.h"
#include "pages/PageTexts.h"
#include "pages/Twips.h"
#include "pages/TypedTextKeeper.h"
#include "platform/AppInfo.h"
#include "platform/DataFolder.h"
#include "platform/MessageBox.h"

namespace hoardlin {
namespace {

const QString kAddedCaption = QStringLiteral("Added and Saved!!");
const QString kOneBoxWarning = QStringLiteral("Please Select Only One Check Box At A Time.");
const QString kAlertTitle = QStringLiteral("Dediredo Hoardlin Alert");
const QString kInfoTooltip =
    QStringLiteral("You can add any info in this area you like, such as game condition, value, etc...");
const QString kGamesTabCaption = QStringLiteral("Your Games");
const QString kNotesTabCaption = QStringLiteral("Systems / Accessories");
const QString kWorkInProgressTooltip = QStringLiteral("Note: This list is still a work in progress.");

// The condition boxes' tops, in twips, top to bottom.
constexpr int kBoxTops[kConditionCount] = {800, 1020, 1260, 1500, 1740};

// Twips as whole pixels, cut short, at the desktop's text size.
int pixelsCut(int twips)
{
    return int(twips * layoutScale() / kTwipsPerPixel);
}

// A place in a page, or in an inner tab control's tab, given in window twips.
QRect twips(int x, int y, int w, int h)
{
    return QRect(pixelsCut(x), pixelsCut(y - kPageTopTwips), pixelsCut(w), pixelsCut(h));
}

template <typename T>
T *make(QWidget *parent, const QString &name, const QRect &place)
{
    T *widget = new T(parent);
    widget->setObjectName(name);
    widget->setGeometry(place);
    return widget;
}

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption, const QRect &place,
                        const QColor &colour)
{
    auto *button = make<QPushButton>(parent, name, place);
    button->setText(caption);
    paintButton(button, colour);
    return button;
}

// A borderless help text on the button-face colour, with a scroll bar only
// where its text runs past its place.
// Tab leaves it, as it leaves every text box of the page.
QPlainTextEdit *makeHelpText(QWidget *parent, const QString &name, const QRect &place, const QString &text)
{
    auto *help = make<QPlainTextEdit>(parent, name, place);
    help->setFrameShape(QFrame::NoFrame);
    help->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    help->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    help->setTabChangesFocus(true);
    setBackAndText(help, QPalette::Base, buttonFaceColour());
    help->setPlainText(text);
    QFont font = help->font();
    // Two points smaller than the page's font, at least 6, at the standard
    // text size; as much larger as the desktop's text is.
    const int standardPoints = qRound(font.pointSizeF() / desktopFontFactor());
    font.setPointSizeF(textPoints(qMax(6, standardPoints - 2)));
    help->setFont(font);
    return help;
}

QString notesFileText(const QPlainTextEdit *box)
{
    QString text = box->document()->toRawText();
    text.replace(QChar::LineSeparator, QChar::ParagraphSeparator);
    text.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    return text;
}

// The select area's one caption holds both headings, kept apart by its
// blanks. With a font whose blanks are wider than the design font's, the
// second heading would be pushed past the tab's end: the caption's font is
// then made smaller until the second heading stands over the information box.
void alignSelectHeadings(QTabWidget *area, const QString &caption, int gapPixels)
{
    const qsizetype second = caption.indexOf(QLatin1String("Optional"));
    if (second <= 0)
        return;
    const QString first = caption.left(second);
    QTabBar *bar = area->tabBar();
    QFont font = bar->font();
    if (font.pointSizeF() <= 0)
        return;
    for (int step = 0; step < 8; ++step) {
        const qreal width = QFontMetricsF(font).horizontalAdvance(first);
        if (width <= gapPixels)
            break;
        font.setPointSizeF(qMax(textPoints(5.0), font.pointSizeF() * gapPixels / width - 0.05));
    }
    bar->setFont(font);
}

void tell(const QString &text)
{
    messageBox().show(text, kStyleExclamation, kAppTitle);
}

// A picture drawn by the program for the windows' own button face: it stands
// on that face whatever the colour scheme.
void standOnDrawnFace(QLabel *picture)
{
    picture->setAutoFillBackground(true);
    setBackAndText(picture, QPalette::Window, kDrawnOnFace);
}

// What a write that went through still has to say (its folder could not be
// put on the disk).
void tellIfAny(const QString &warning)
{
    if (!warning.isEmpty())
        tell(warning);
}

const QString kChangesNotSaved = QStringLiteral("The changes could not be saved; the view keeps them.\n\n");
const QString kNotesNotSaved = QStringLiteral("The notes could not be saved; the box keeps them.\n\n");
const QString kGameNotAdded = QStringLiteral("The game could not be added; the view keeps its text.\n\n");
const QString kNothingWrittenUntilRead = QStringLiteral("\n\nNothing will be written over it until it can be read.");

} // namespace

PlatformPage::PlatformPage(const PageSpec &spec, QWidget *parent)
    : QWidget(parent)
    , m_spec(spec)
    , m_shownList(spec.collectionFile())
    , m_notes(spec.notesFile(), ShownList::Form::Text)
{
    setObjectName(QStringLiteral("page") + spec.code);
    setMinimumSize(pixelsCut(13440), pixelsCut(7200 - kPageTopTwips));
    buildOutside();
    buildSelectArea();
    buildEditArea();
    buildListArea();
    // Each box in the shade its word shows in the list.
    for (int i = 0; i < kConditionCount; ++i)
        paintLegendBox(m_boxes[i], m_spec.boxColour(i), conditionWordColour(i), m_collectionView);
    orderTabStops();
    nameControls();
    // Every field the user types in takes Alt codes (the help text's
    // "ALT + 7 (on number pad) makes a •").
    for (QWidget *field : {static_cast<QWidget *>(m_catalogueCombo), static_cast<QWidget *>(m_infoBox),
                           static_cast<QWidget *>(m_collectionView), static_cast<QWidget *>(m_accessoriesText)})
        AltCodeTyping::install(field);
    m_viewKeeper = new TypedTextKeeper(
        m_collectionView->document(), spec.collectionFile(), [this] { return viewHoldsUnsavedText(); },
        [this] { return fileTextOf(m_collectionView->document()); },
        [this] { return m_shownList.typedAgainst(); }, this);
    m_notesKeeper = new TypedTextKeeper(
        m_accessoriesText->document(), spec.notesFile(), [this] { return notesHoldUnsavedText(); },
        [this] { return notesFileText(m_accessoriesText); },
        [this] { return m_notes.typedAgainst(); }, this);
}

QComboBox *PlatformPage::catalogueCombo() const
{
    return m_catalogueCombo;
}

QString PlatformPage::collectionPath() const
{
    return dataFilePath(m_spec.collectionFile());
}

QString PlatformPage::notesPath() const
{
    return dataFilePath(m_spec.notesFile());
}

void PlatformPage::buildOutside()
{
    const bool gameAndWatch = m_spec.code == QLatin1String("GW");
    // The box art stands beside the logo; Game & Watch has a narrow logo and
    // a wide box.
    const QRect logoPlace = gameAndWatch ? twips(120, 480, 1500, 1500) : twips(120, 480, 4920, 1500);
    const QRect boxPlace = gameAndWatch ? twips(1740, 480, 4995, 1500) : twips(5160, 480, 1575, 1500);

    auto *logo = make<QLabel>(this, m_spec.logo, logoPlace);
    logo->setPixmap(drawLogo(m_spec.tabCaption.trimmed(), logoPlace.size(), logo->devicePixelRatio()));
    standOnDrawnFace(logo);

    m_pictureBox = make<QLabel>(this, m_spec.pictureBox, boxPlace);
    m_pictureBox->setAlignment(Qt::AlignCenter);
    m_pictureBox->setPixmap(drawBoxArtPlaceholder(boxPlace.size(), m_pictureBox->devicePixelRatio()));

    m_printButton = makeButton(this, m_spec.print, QStringLiteral("Print"), twips(6840, 6670, 3260, 285), kSilver);
    m_saveToButton = makeButton(this, m_spec.saveTo, QStringLiteral("Save To Phone / PC"),
                                twips(10080, 6670, 3260, 285), kSilver);
    connect(m_printButton, &QPushButton::clicked, this, [this] { printCollection(*this); });
    connect(m_saveToButton, &QPushButton::clicked, this, [this] { saveToPhoneOrPc(*this); });

    m_feedbackBar = make<QProgressBar>(this, m_spec.feedbackBar, twips(120, m_spec.feedbackBarTopTwips, 13215, 135));
    m_feedbackBar->setRange(0, 100);
    m_feedbackBar->setValue(0);
    m_feedbackBar->setTextVisible(false);
}

void PlatformPage::buildSelectArea()
{
    auto *area = make<QTabWidget>(this, m_spec.selectArea, twips(120, 2040, 6615, 2535));
    area->setUsesScrollButtons(false);
    auto *tab = new QWidget;
    area->addTab(tab, selectAreaCaption());
    alignSelectHeadings(area, selectAreaCaption(), pixelsCut(4540 - 120));

    const int comboWidth = m_spec.isConsole() ? 4420 : 4455;
    m_catalogueCombo = new CatalogueCombo(m_spec.code, m_spec.comboText, tab);
    m_catalogueCombo->setObjectName(m_spec.combo);
    m_catalogueCombo->setGeometry(twips(120, 360, comboWidth, 315));
    if (m_spec.comboWorkInProgress)
        m_catalogueCombo->setToolTip(kWorkInProgressTooltip);
    connect(m_catalogueCombo, &CatalogueCombo::boxArtPicked, this, [this](const QImage &image) {
        m_pictureBox->setPixmap(
            pictureFor(image, m_pictureBox->size(), m_pictureBox->devicePixelRatio(), Qt::KeepAspectRatio));
    });

    m_infoBox = make<QLineEdit>(tab, m_spec.info, twips(4540, 360, 1965, 315));
    setBackAndText(m_infoBox, QPalette::Base, kSilver);
    if (m_spec.isConsole())
        m_infoBox->setToolTip(kInfoTooltip);

    makeHelpText(tab, m_spec.selectHelp, twips(120, 800, 4290, 1455), selectHelp(m_spec.selectHelpText));

    const QRect labelPlace = twips(4560, 800, 1440, 1110);
    QList<int> centres;
    for (int top : kBoxTops)
        centres << pixelsCut(top - 800) + pixelsCut(195) / 2;
    auto *label = make<QLabel>(tab, m_spec.labelPicture, labelPlace);
    QFont lettering(QGuiApplication::font().family());
    lettering.setPixelSize(layoutPixels(10));
    lettering.setBold(true);
    label->setFont(lettering);
    label->setPixmap(
        drawLabelPicture(m_spec.labelLines(), centres, labelPlace.size(), label->font(), label->devicePixelRatio()));
    standOnDrawnFace(label);

    for (int i = 0; i < kConditionCount; ++i) {
        auto *box = make<QCheckBox>(tab, m_spec.boxes[i], twips(6220, kBoxTops[i], 255, 195));
        // Its caption is the label picture's row beside it, dashes and all.
        const int rowHeight = QFontMetrics(label->font()).height();
        captionBeside(box, label, QRect(0, centres[i] - rowHeight / 2, labelPlace.width(), rowHeight));
        // Found before the picture at a point of its caption (the two do
        // not meet on the screen).
        box->stackUnder(label);
        // The word the box adds to a line, as its data; a screen reader
        // names the box (which shows no caption of its own) by that word.
        box->setProperty("conditionWord", m_spec.conditionWord(i));
        box->setAccessibleName(spokenConditionWord(m_spec.conditionWord(i)));
        m_boxes[i] = box;
    }

    m_addButton = makeButton(tab, m_spec.addButton, kAddCaption, twips(120, 2040, 6360, 375), buttonFaceColour());
    connect(m_addButton, &QPushButton::clicked, this, &PlatformPage::addToCollection);
}

void PlatformPage::buildEditArea()
{
    auto *area = make<QTabWidget>(this, m_spec.editArea, twips(120, 4680, 6615, 2295));
    auto *customEdit = new QWidget;
    area->addTab(customEdit, QStringLiteral("Custom Edit - Add, Remove, Customize!"));
    makeHelpText(customEdit, m_spec.customEditHelp, twips(120, 480, 6440, 1695),
                 customEditHelp(m_spec.customEditHelpText));

    m_resourcesTab = new QWidget;
    m_resourcesTab->setObjectName(QStringLiteral("resources") + m_spec.code);
    area->addTab(m_resourcesTab, QStringLiteral("Resources"));
    m_createBackupButton = makeButton(m_resourcesTab, m_spec.createBackup, QStringLiteral("Create Backup!"),
                                      twips(4560, 480, 1965, 375), buttonFaceColour());
    const int restoreLeft = m_spec.isConsole() ? 4560 : 4540;
    auto *restore = makeButton(m_resourcesTab, m_spec.restoreBackup, QStringLiteral("Restore Backup!"),
                               twips(restoreLeft, 960, 1965, 375), buttonFaceColour());
    m_restoreBackupButton = restore;
    connect(m_createBackupButton, &QPushButton::clicked, this, [this] { createBackup(*this); });
    connect(restore, &QPushButton::clicked, this, [this] { restoreBackup(*this); });
}

void PlatformPage::buildListArea()
{
    auto *area = make<QTabWidget>(this, m_spec.listArea, twips(6840, 480, 6480, 6225));

    auto *games = new QWidget;
    area->addTab(games, kGamesTabCaption);
    m_collectionView = make<StyledTextView>(games, m_spec.view, twips(75, 360, 6315, 5460));
    // Tab moves on: the list never takes a tab from the Tab key.
    m_collectionView->setTabChangesFocus(true);
    setBackAndText(m_collectionView, QPalette::Base, kSilver);
    // Styled from the start, so that every text it is given is styled as it
    // goes in.
    colourView();
    m_countBox = make<QLineEdit>(games, m_spec.countBox, twips(75, 5800, 2100, 360));
    m_countBox->setAlignment(Qt::AlignCenter);
    QFont countFont(QStringLiteral("Tahoma"));
    countFont.setPointSizeF(textPoints(9));
    m_countBox->setFont(countFont);
    setBackAndText(m_countBox, QPalette::Base, kSilver, kTextRed);
    m_countBox->setText(m_spec.storedCountText);
    m_saveListButton =
        makeButton(games, m_spec.saveList, kSaveCaption, twips(2190, 5800, 4190, 360), buttonFaceColour());
    connect(m_saveListButton, &QPushButton::clicked, this, &PlatformPage::saveChanges);

    auto *notes = new QWidget;
    area->addTab(notes, kNotesTabCaption);
    m_accessoriesText = make<QPlainTextEdit>(notes, m_spec.notesBox, twips(60, 360, 6360, 5420));
    m_accessoriesText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_accessoriesText->setTabChangesFocus(true);
    setBackAndText(m_accessoriesText, QPalette::Base, kSilver);
    m_saveNotesButton = makeButton(notes, m_spec.saveNotes, kSaveCaption, twips(60, 5740, 6360, 360), kSilver);
    connect(m_saveNotesButton, &QPushButton::clicked, this, &PlatformPage::saveNotes);

    m_funFactsTab = new QWidget;
    m_funFactsTab->setObjectName(QStringLiteral("funFacts") + m_spec.code);
    area->addTab(m_funFactsTab, QStringLiteral("Fun Facts"));
    // The platform's picture, below the counter and the facts.
    const QRect factsPicturePlace = twips(1740, 3720, 3000, 2000);
    auto *factsPicture = make<QLabel>(m_funFactsTab, m_spec.funFactsPicture, factsPicturePlace);
    factsPicture->setPixmap(
        drawLogo(m_spec.tabCaption.trimmed(), factsPicturePlace.size(), factsPicture->devicePixelRatio()));
    standOnDrawnFace(factsPicture);
}

void PlatformPage::orderTabStops()
{
    // Print and Save To Phone / PC come last, after the list area, as they
    // stand at the page's foot.
    QWidget::setTabOrder(m_saveNotesButton, m_printButton);
    QWidget::setTabOrder(m_printButton, m_saveToButton);
}

void PlatformPage::nameControls()
{
    const QString &platform = m_spec.name;
    const auto name = [this](const QString &objectName, const QString &spoken) {
        if (auto *widget = findChild<QWidget *>(objectName))
            widget->setAccessibleName(spoken);
    };
    name(m_spec.logo, platform + QStringLiteral(" logo"));
    name(m_spec.funFactsPicture, platform + QStringLiteral(" logo"));
    name(m_spec.labelPicture, m_spec.labelLines().join(QStringLiteral(", ")));
    name(m_spec.selectHelp, QStringLiteral("How to add a game"));
    name(m_spec.customEditHelp, QStringLiteral("How to edit your list"));
    m_pictureBox->setAccessibleName(QStringLiteral("Box art preview"));
    connect(m_catalogueCombo, &CatalogueCombo::boxArtPicked, this, [this] {
        m_pictureBox->setAccessibleName(QStringLiteral("Box art of ") + rowTitle(m_catalogueCombo->currentText()));
    });
    m_catalogueCombo->setAccessibleName(QStringLiteral("Select your game"));
    m_infoBox->setAccessibleName(QStringLiteral("Optional information"));
    tellFocusBeforeSelection(m_infoBox);
    m_collectionView->setAccessibleName(QStringLiteral("Your ") + platform + QStringLiteral(" games"));
    m_countBox->setAccessibleName(QStringLiteral("Total ") + platform + QStringLiteral(" games"));
    m_accessoriesText->setAccessibleName(platform + QStringLiteral(" systems and accessories"));
    m_feedbackBar->setAccessibleName(QStringLiteral("Progress"));
    for (auto *area : findChildren<QTabWidget *>())
        nameTabsForScreenReaders(area);
}

// ---------------------------------------------------------------------------
// Loading

void PlatformPage::loadViewFromFile()
{
    // The file is read once: the view shows it, and the page holds it as its
    // list. A file that cannot be read shows nothing in place of what the
    // view holds, which may be what the user typed; the list's step tells.
    const ShownList::Loaded loaded = m_shownList.load();
    m_unreadReason = loaded.error;
    if (loaded.read == ListRead::Unreadable)
        return;
    showCollectionText(m_collectionView, loaded.text);
    noteViewShowsFile();
}

void PlatformPage::tellIfListUnread(const QString &lead)
{
    if (!m_shownList.inStep())
        tell(lead + m_unreadReason + kNothingWrittenUntilRead);
}

void PlatformPage::showLoadCount()
{
    showCount(m_spec.loadCountText);
}

void PlatformPage::colourView()
{
    hoardlin::colourView(m_collectionView, m_spec.viewWords());
}

void PlatformPage::reloadFromFiles()
{
    loadViewFromFile();
    tellIfListUnread();
    showLoadCount();
    colourView();
}

void PlatformPage::readNotes(const QString &lead)
{
    const ShownList::Loaded loaded = m_notes.load();
    switch (loaded.read) {
    case ListRead::Missing:
        break;
    case ListRead::Read:
        m_accessoriesText->setPlainText(loaded.text);
        noteNotesShowFile();
        break;
    case ListRead::Unreadable:
        tell(lead + loaded.error + kNothingWrittenUntilRead);
        break;
    }
}

// ---------------------------------------------------------------------------
// Add, Save Changes, notes

void PlatformPage::addToCollection()
{
    // The button says "Added and Saved!!" only once the add has gone
    // through: while a warning or a question is open, and after an add that
    // did not go through, it reads as it always does (also where an earlier
    // add had just turned it).
    paintButton(m_addButton, buttonFaceColour());
    m_addButton->setText(kAddCaption);

    int ticked = -1;
    int tickedCount = 0;
    for (int i = 0; i < kConditionCount; ++i) {
        if (m_boxes[i]->isChecked()) {
            ticked = i;
            ++tickedCount;
        }
    }
    if (tickedCount > 1) {
        messageBox().show(kOneBoxWarning, kStyleExclamation, kAlertTitle);
        return;
    }

    QString line = m_catalogueCombo->currentText();
    const QString note = m_infoBox->text();
    if (!note.isEmpty())
        line += QStringLiteral(" | ") + note;
    if (ticked >= 0)
        line += QStringLiteral(" | ") + m_spec.conditionWord(ticked);
    // Text typed into the view and not saved goes only if the user says so.
    const ShownList::Change change =
        AddToListInView(listInView(), line, viewNowOf(m_collectionView), QStringLiteral("the new game"));
    if (change.outcome != SaveOutcome::Written) {
        if (change.outcome == SaveOutcome::Failed)
            tell(kGameNotAdded + change.error + (change.unreadable && !m_shownList.inStep() ? kNothingWrittenUntilRead
                                                                                            : QString()));
        return;
    }
    m_addButton->setText(kAddedCaption);
    paintButton(m_addButton, kFeedbackGreen);
    showWritten(change);
    startFeedback();
    showCount(m_spec.addCountText);
    for (QCheckBox *box : m_boxes)
        box->setChecked(false);
    tellIfAny(change.error);
}

void PlatformPage::saveChanges()
{
    const ShownList::Change change = SaveListInView(listInView(), viewNowOf(m_collectionView));
    if (change.outcome == SaveOutcome::Declined)
        return;
    if (change.outcome == SaveOutcome::Failed) {
        tell(kChangesNotSaved + change.error + (change.unreadable ? kNothingWrittenUntilRead : QString()));
        return;
    }
    showWritten(change);
    showCount(m_spec.saveCountText);
    m_saveListButton->setText(kSavedCaption);
    paintButton(m_saveListButton, kFeedbackGreen);
    startFeedback();
    tellIfAny(change.error);
}

void PlatformPage::saveNotes()
{
    const ShownList::ViewNow now{shownTextOf(m_accessoriesText->document()), [this] {
                                     ShownList::ViewContent content;
                                     content.text = notesFileText(m_accessoriesText);
                                     return content;
                                 }};
    const ShownList::Change change = SaveListInView(
        {m_notes, m_spec.notesFile(), [this](QString *reason) { return m_notesKeeper->setAside(reason); },
         [this] { readNotes(); }, this},
        now);
    if (change.outcome == SaveOutcome::Declined)
        return;
    if (change.outcome == SaveOutcome::Failed) {
        tell(kNotesNotSaved + change.error + (change.unreadable ? kNothingWrittenUntilRead : QString()));
        return;
    }
    noteNotesShowFile();
    m_saveNotesButton->setText(kSavedCaption);
    paintButton(m_saveNotesButton, kFeedbackGreen);
    startFeedback();
    tellIfAny(change.error);
}

ListInView PlatformPage::listInView()
{
    return {m_shownList, m_spec.collectionFile(), [this](QString *reason) { return m_viewKeeper->setAside(reason); },
            [this] { reloadFromFiles(); }, this};
}

void PlatformPage::showWritten(const ShownList::Change &change)
{
    showChange(m_collectionView, change);
    noteViewShowsFile();
    colourView();
}

void PlatformPage::noteViewShowsFile()
{
    m_shownList.viewShows(shownTextOf(m_collectionView->document()));
    m_viewKeeper->settle();
}

bool PlatformPage::viewHoldsUnsavedText() const
{
    return m_shownList.typedSince(shownTextOf(m_collectionView->document()));
}

void PlatformPage::noteNotesShowFile()
{
    m_notes.viewShows(shownTextOf(m_accessoriesText->document()));
    m_notesKeeper->settle();
}

bool PlatformPage::notesHoldUnsavedText() const
{
    return m_notes.typedSince(shownTextOf(m_accessoriesText->document()));
}

QStringList PlatformPage::tabsHoldingUnsavedText() const
{
    QStringList tabs;
    if (viewHoldsUnsavedText())
        tabs << kGamesTabCaption;
    if (notesHoldUnsavedText())
        tabs << kNotesTabCaption;
    return tabs;
}

QList<TypedTextKeeper *> PlatformPage::keepers() const
{
    return {m_viewKeeper, m_notesKeeper};
}

QString PlatformPage::placeOf(const QString &file) const
{
    const QString page = m_spec.tabCaption.trimmed() + QStringLiteral(": ");
    if (file == m_spec.collectionFile())
        return page + kGamesTabCaption;
    if (file == m_spec.notesFile())
        return page + kNotesTabCaption;
    return {};
}

void PlatformPage::showKeptText(const QString &file, const QString &text, const QString &keptName,
                                const std::optional<FileStamp> &shown)
{
    // Shown as it was typed against: a file written since is then written
    // over only once the user says so.
    if (file == m_spec.collectionFile()) {
        showCollectionText(m_collectionView, text);
        colourView();
        m_shownList.showsKeptText(shown);
        m_viewKeeper->adopt(keptName);
    } else if (file == m_spec.notesFile()) {
        m_accessoriesText->setPlainText(text);
        m_notes.showsKeptText(shown);
        m_notesKeeper->adopt(keptName);
    }
}

void PlatformPage::showCount(const QString &text)
{
    m_countBox->setText(text + QString::number(m_shownList.list().count()));
}

void PlatformPage::startFeedback()
{
    if (m_feedback)
        m_feedback->start();
}

} // namespace hoardlin
