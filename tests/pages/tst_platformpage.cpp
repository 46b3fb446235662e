// The platform pages as built: every control by its name, the catalogue
// combos, the condition boxes and the stored texts.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "ConditionBoxes.h"
#include "TestSupport.h"
#include "pages/FeedbackTimer.h"
#include "collection/PageSpec.h"
#include "pages/PlatformPage.h"
#include "pages/ButtonLook.h"
#include "pages/ViewColouring.h"
#include "pages/WindowPages.h"

using namespace hoardlin;

namespace {
// The colours the list gives the words the five boxes add.
const QColor kWordColours[] = {QColor(0xFF, 0x00, 0x00), QColor(0x00, 0x00, 0xFF), QColor(0xFF, 0xFF, 0x00),
                               QColor(0x00, 0x80, 0x00), QColor(0xFF, 0x80, 0x00)};
} // namespace

// Each slot builds its own pages on its own window; the only member is the TempDataHome, which
// lives as long as the test object.
class TestPlatformPage : public QObject {
    Q_OBJECT
private slots:
    void everyControlByName_data();
    void everyControlByName();
    // Reuses the same rows, one per page code, so the label test covers every page.
    void conditionLabelsRunUpToTheirEdge_data() { everyControlByName_data(); }
    void conditionLabelsRunUpToTheirEdge();
    void comboIgnoresTypedRowsAndKeepsItsText();
    void storedTextsAndColours();
    void accessorsAreTheNamedControls();
    void windowPagesInTabAndWindowOrder();
    void aBoxStandsOverItsCaption_data();
    void aBoxStandsOverItsCaption();

private:
    test::TempDataHome m_home;
};

// One row per page spec, named by its code.
void TestPlatformPage::everyControlByName_data()
{
    QTest::addColumn<QString>("code");
    for (const PageSpec &spec : pageSpecs())
        QTest::newRow(qPrintable(spec.code)) << spec.code;
}

void TestPlatformPage::everyControlByName()
{
    QFETCH(QString, code);
    // The code comes from pageSpecs, so the lookup is dereferenced without a null check.
    const PageSpec &spec = *pageSpec(code);
    QWidget window;
    // The page is declared after the window, so it is destroyed first and leaves its parent before
    // the window could delete it.
    PlatformPage page(spec, &window);

    // Finds a child of any type by object name and then checks its class with inherits, so a
    // control with the right name but the wrong type also fails. It warns with the page code, the
    // name and the expected type before the QVERIFY, so a failure says which control is missing.
    const auto has = [&page](const char *type, const QString &name) {
        QObject *found = page.findChild<QObject *>(name);
        if (!found || !found->inherits(type))
            qWarning("%s: %s not found as %s", qPrintable(page.spec().code), qPrintable(name), type);
        return found && found->inherits(type);
    };
    QVERIFY(has("QTabWidget", spec.selectArea));
    QVERIFY(has("QComboBox", spec.combo));
    QVERIFY(has("QLineEdit", spec.info));
    QVERIFY(has("QPlainTextEdit", spec.selectHelp));
    QVERIFY(has("QLabel", spec.labelPicture));
    QVERIFY(has("QPushButton", spec.addButton));
    for (const QString &box : spec.boxes)
        QVERIFY(has("QCheckBox", box));
    QVERIFY(has("QTabWidget", spec.editArea));
    QVERIFY(has("QPlainTextEdit", spec.customEditHelp));
    QVERIFY(has("QPushButton", spec.createBackup));
    QVERIFY(has("QPushButton", spec.restoreBackup));
    QVERIFY(has("QTabWidget", spec.listArea));
    QVERIFY(has("QPlainTextEdit", spec.view));
    QVERIFY(has("QLineEdit", spec.countBox));
    QVERIFY(has("QPushButton", spec.saveList));
    QVERIFY(has("QPlainTextEdit", spec.notesBox));
    QVERIFY(has("QPushButton", spec.saveNotes));
    QVERIFY(has("QPushButton", spec.print));
    QVERIFY(has("QPushButton", spec.saveTo));
    QVERIFY(has("QLabel", spec.pictureBox));
    QVERIFY(has("QLabel", spec.logo));
    QVERIFY(has("QProgressBar", spec.feedbackBar));
    QVERIFY(has("QLabel", spec.funFactsPicture));
    // The fun-facts picture must sit inside the Fun Facts tab, not just anywhere on the page.
    QVERIFY(page.funFactsTab()->isAncestorOf(page.findChild<QLabel *>(spec.funFactsPicture)));

    // The tabs of the three inner areas.
    auto *select = page.findChild<QTabWidget *>(spec.selectArea);
    QCOMPARE(select->count(), 1);
    // One tab whose caption is both headings joined by 71 spaces.
    QCOMPARE(select->tabText(0),
             QStringLiteral("Select Your Game") + QString(71, u' ') + QStringLiteral("Optional Information"));
    // Both headings show: the one caption fits its area, the second heading
    // over the information box.
    QVERIFY(select->tabBar()->tabRect(0).right() < select->width());
    auto *edit = page.findChild<QTabWidget *>(spec.editArea);
    QCOMPARE(edit->count(), 2);
    QCOMPARE(edit->tabText(0), QStringLiteral("Custom Edit - Add, Remove, Customize!"));
    QCOMPARE(edit->tabText(1), QStringLiteral("Resources"));
    QCOMPARE(edit->widget(1), page.resourcesTab());
    auto *list = page.findChild<QTabWidget *>(spec.listArea);
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->tabText(0), QStringLiteral("Your Games"));
    QCOMPARE(list->tabText(1), QStringLiteral("Systems / Accessories"));
    QCOMPARE(list->tabText(2), QStringLiteral("Fun Facts"));
    QCOMPARE(list->widget(2), page.funFactsTab());

    // Places from the twips tables: the Add button, the feedback bar and Print.
    QCOMPARE(page.feedbackBar()->geometry(),
             QRect(8, (spec.feedbackBarTopTwips - 360) / 15, 13215 / 15, 135 / 15));
    QCOMPARE(page.printButton()->geometry(), QRect(6840 / 15, (6670 - 360) / 15, 3260 / 15, 285 / 15));
    QCOMPARE(page.addButton()->geometry(), QRect(8, (2040 - 360) / 15, 6360 / 15, 375 / 15));
    // The feedback bar starts empty on a scale of 0 to 100.
    QCOMPARE(page.feedbackBar()->value(), 0);
    QCOMPARE(page.feedbackBar()->maximum(), 100);
}

void TestPlatformPage::conditionLabelsRunUpToTheirEdge()
{
    // Whatever font the system gives: each line's words, then dashes that
    // end at the picture's right edge, the same on every line.
    QFETCH(QString, code);
    const PageSpec &spec = *pageSpec(code);
    QWidget window;
    PlatformPage page(spec, &window);
    auto *label = page.findChild<QLabel *>(spec.labelPicture);
    const QImage picture = label->pixmap().toImage();
    // The pixmap matches the label's size, so pixel columns in the picture are label columns.
    QCOMPARE(picture.size(), label->size());
    const QFontMetrics metrics(label->font());
    // One dash width is the margin allowed between the last ink and the right edge.
    const int dash = metrics.horizontalAdvance(u'-');
    QList<int> ends;
    for (int i = 0; i < kConditionCount; ++i) {
        const QString words = spec.labelLines().at(i);
        // The words followed by a space and one dash must fit in the width, so at least one dash
        // can follow every line.
        QVERIFY2(metrics.horizontalAdvance(words + QStringLiteral(" -")) <= label->width(), qPrintable(words));
        // The line drawn level with its box, 16 pixels from the next.
        const int middle = page.conditionBox(i)->geometry().center().y() - label->y();
        int first = picture.width();
        int last = -1;
        for (int y = qMax(0, middle - 7); y <= qMin(picture.height() - 1, middle + 7); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // Only pixels with alpha above 96 count as ink, so faint smoothing at glyph edges
                // is ignored.
                if (qAlpha(picture.pixel(x, y)) > 96) {
                    first = qMin(first, x);
                    last = qMax(last, x);
                }
            }
        }
        // Ink must start within 2 pixels of the left edge and end within one dash of the right
        // edge. For example, at width 200 with a 6-pixel dash, the last ink must be at 194 or
        // beyond.
        QVERIFY2(first <= 2, qPrintable(words));
        QVERIFY2(last >= picture.width() - dash, qPrintable(words));
        ends << last;
    }
    // Even, to the pixel that smoothing adds or takes away.
    const auto [shortest, longest] = std::minmax_element(ends.begin(), ends.end());
    QVERIFY(*longest - *shortest <= 1);
}

// The combo is editable, but with NoInsert and no completer, typed text and Enter keep the row
// count unchanged while the text stays in the field.
void TestPlatformPage::comboIgnoresTypedRowsAndKeepsItsText()
{
    QWidget window;
    PlatformPage nes(*pageSpec("NES"), &window);
    QComboBox *combo = nes.catalogueCombo();
    QVERIFY(combo->isEditable());
    QCOMPARE(combo->insertPolicy(), QComboBox::NoInsert);
    QVERIFY(combo->completer() == nullptr);
    QCOMPARE(combo->currentText(), QStringLiteral("\u2022 "));
    const int rows = combo->count();
    combo->setFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("Typed game"));
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QCOMPARE(combo->count(), rows);
    QCOMPARE(combo->currentText(), QStringLiteral("Typed game"));

    PlatformPage vb(*pageSpec("VB"), &window);
    // The VB placeholder is the bullet alone, without the trailing space that NES has.
    QCOMPARE(vb.catalogueCombo()->currentText(), QStringLiteral("\u2022"));

    // A pick without a box-art entry leaves the picture box as it is; a row
    // with one replaces the placeholder.
    const qint64 placeholder = nes.pictureBox()->pixmap().cacheKey();
    emit combo->activated(-1);
    QCOMPARE(nes.pictureBox()->pixmap().cacheKey(), placeholder);
    QVERIFY(!nes.pictureBox()->pixmap().isNull());
    emit combo->activated(1);
    QVERIFY(nes.pictureBox()->pixmap().cacheKey() != placeholder);
    QVERIFY(!nes.pictureBox()->pixmap().isNull());
}

void TestPlatformPage::storedTextsAndColours()
{
    QWidget window;
    const QString wip = QStringLiteral("Note: This list is still a work in progress.");
    const QString info =
        QStringLiteral("You can add any info in this area you like, such as game condition, value, etc...");
    // Every page is built and checked in turn on the same parent window.
    for (const PageSpec &spec : pageSpecs()) {
        PlatformPage page(spec, &window);
        // The work-in-progress tooltip appears only on these three pages; every other combo has an
        // empty tooltip.
        const bool wantsWip = spec.code == "Wiiu" || spec.code == "SW" || spec.code == "3DS";
        QCOMPARE(page.catalogueCombo()->toolTip(), wantsWip ? wip : QString());
        // Only console pages carry the information tooltip.
        QCOMPARE(page.infoBox()->toolTip(), spec.isConsole() ? info : QString());
        QCOMPARE(page.addButton()->text(), QStringLiteral("Add To Collection"));
        QCOMPARE(page.saveListButton()->text(), QStringLiteral("Save Changes"));
        QCOMPARE(page.saveNotesButton()->text(), QStringLiteral("Save Changes"));
        // The notes save button is expected to show the grey C0C0C0.
        QCOMPARE(buttonColour(page.saveNotesButton()), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(page.createBackupButton()->text(), QStringLiteral("Create Backup!"));
        QCOMPARE(page.restoreBackupButton()->text(), QStringLiteral("Restore Backup!"));
        QCOMPARE(page.printButton()->text(), QStringLiteral("Print"));
        QCOMPARE(page.saveToButton()->text(), QStringLiteral("Save To Phone / PC"));
        // conditionBoxesOf holds the expected colours and words for each page; a null result means
        // the page has no entry in it.
        const test::ConditionBoxesOfPage *boxes = test::conditionBoxesOf(spec.code);
        QVERIFY2(boxes, qPrintable(spec.code));
        for (int i = 0; i < kConditionCount; ++i) {
            // The boxes carry no text of their own; their words come from the label picture.
            QCOMPARE(page.conditionBox(i)->text(), QString());
            // Its own colour where that reads on the list's back; else the
            // shade its word shows in there (olive for yellow, brown for
            // orange).
            const QColor back = page.collectionView()->palette().color(QPalette::Base);
            const QColor shown = page.conditionBox(i)->palette().color(QPalette::Window);
            if (contrastRatio(boxes->colours.at(i), back) >= kReadableContrast)
                QCOMPARE(shown, boxes->colours.at(i));
            else
                QCOMPARE(shown, readableShade(kWordColours[i], back));
            // The word a box adds is stored in its conditionWord property, since its text is
            // empty.
            QCOMPARE(page.conditionBox(i)->property("conditionWord").toString(), boxes->words.at(i));
        }
    }
    // The page rows that differ.
    QCOMPARE(pageSpec("SW")->conditionWord(kBoxOrCase), QStringLiteral("Cart & Case"));
    QCOMPARE(pageSpec("DS")->conditionWord(kBoxOrCase), QStringLiteral("Cart & Box"));
    QCOMPARE(pageSpec("DS")->labelLines().at(2), QStringLiteral("Cart + Case"));
    QCOMPARE(pageSpec("GW")->labelLines(),
             (QStringList{"Game Only", "Game+Manual", "Game+Box", "Complete", "Sealed"}));
    QCOMPARE(pageSpec("Wii")->labelLines(),
             (QStringList{"Disc Only", "Disc + Manual", "Disc + Case", "Complete", "Sealed"}));
    QCOMPARE(pageSpec("NES")->conditionWord(kSealed), QStringLiteral("* Sealed *"));
    QCOMPARE(pageSpec("N64")->boxColour(kSealed), QColor(0xF4, 0x8F, 0x3E));
    QCOMPARE(pageSpec("SNES")->boxColour(kManual), QColor(0x00, 0x00, 0xC0));

    PlatformPage wiiu(*pageSpec("Wiiu"), &window);
    QCOMPARE(wiiu.countBox()->text(), QStringLiteral("Total Wii U Games"));
    PlatformPage sw(*pageSpec("SW"), &window);
    QCOMPARE(sw.countBox()->text(), QStringLiteral("Total NS Games"));
    // Masking with AlignHCenter checks horizontal centring whatever vertical flag is also set.
    QCOMPARE(sw.countBox()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);

    // Help texts, stored as written, every line ended.
    PlatformPage vb(*pageSpec("VB"), &window);
    // Compared exactly, including the spaces before some line ends and the final newline.
    QCOMPARE(vb.findChild<QPlainTextEdit *>("txtSelectGame(6)")->toPlainText(),
             QStringLiteral("This area allows you to select a game from the drop down\n"
                            "list above. It contains a list of all officially released \n"
                            "US and Japan Virtual Boy games. Select a game then click \n"
                            "the \"Add To Collection\" button to add and save the game \n"
                            "to your list. You may use the custom edit area below to\n"
                            "remove games or customize your games information, etc..\n"));
    const QString wiiuHelp = wiiu.findChild<QPlainTextEdit *>("txtCusEdit(5)")->toPlainText();
    // The leading newline makes the phrase start a line; the ending check makes the last line end
    // with a newline.
    QVERIFY(wiiuHelp.contains(
        QStringLiteral("\nlist will automatically alphabetize it'self. Use the\"Save Changes\" button in those areas\n")));
    QVERIFY(wiiuHelp.endsWith(QStringLiteral("makes a \u2022 \n")));
}

// Each accessor must return the very control carrying that page's name, and both backup buttons
// must sit in the Resources tab.
void TestPlatformPage::accessorsAreTheNamedControls()
{
    QWidget window;
    PlatformPage page(*pageSpec("GW"), &window);
    QCOMPARE(page.collectionView(), page.findChild<QPlainTextEdit *>("RichTextBoxGW"));
    QCOMPARE(page.accessoriesText(), page.findChild<QPlainTextEdit *>("stuffTextGW"));
    QCOMPARE(page.countBox(), page.findChild<QLineEdit *>("TextGWcount"));
    QCOMPARE(page.catalogueCombo(), page.findChild<QComboBox *>("ComboGW"));
    QCOMPARE(page.createBackupButton(), page.findChild<QPushButton *>("cmdCreateGW"));
    QCOMPARE(page.restoreBackupButton(), page.findChild<QAbstractButton *>("chkRestoreGW"));
    QCOMPARE(page.printButton(), page.findChild<QPushButton *>("cmdPrintGW"));
    QCOMPARE(page.saveToButton(), page.findChild<QPushButton *>("cmdSaveToGW"));
    QVERIFY(page.resourcesTab()->isAncestorOf(page.createBackupButton()));
    QVERIFY(page.resourcesTab()->isAncestorOf(page.restoreBackupButton()));
}

// pages() gives tab order, read through each tab caption; pagesInWindowOrder gives another order,
// read by code.
void TestPlatformPage::windowPagesInTabAndWindowOrder()
{
    QWidget consoles;
    WindowPages hoardlin(WindowKind::Consoles, &consoles);
    QStringList tabs;
    for (PlatformPage *p : hoardlin.pages())
        tabs << p->spec().tabCaption;
    // The trailing spaces in "Wii " and "Wii U " are part of the captions.
    QCOMPARE(tabs, (QStringList{"NES", "SNES", "N64", "Gamecube", "Wii ", "Wii U ", "Switch"}));

    QWidget handhelds;
    WindowPages handheld(WindowKind::Handhelds, &handhelds);
    tabs.clear();
    QStringList order;
    for (PlatformPage *p : handheld.pages())
        tabs << p->spec().tabCaption;
    for (PlatformPage *p : handheld.pagesInWindowOrder())
        order << p->spec().code;
    QCOMPARE(tabs, (QStringList{"GameBoy", "GameBoy Color", "GameBoy Advance", "Dediredo DS", "Dediredo 3DS",
                                "Virtual Boy", "Game / Watch"}));
    // In window order VB comes first, although it is the sixth tab.
    QCOMPARE(order, (QStringList{"VB", "GB", "GBC", "GBA", "DS", "3DS", "GW"}));
}

void TestPlatformPage::aBoxStandsOverItsCaption_data()
{
    // The rows name boxes 1 to 5 but carry indexes 0 to 4.
    QTest::addColumn<int>("box");
    for (int box = 0; box < 5; ++box)
        QTest::addRow("box %d", box + 1) << box;
}

// A condition box shows no caption of its own: its caption is the row of
// the label picture beside it. A screen reader is told the box stands over
// that row too, finds the box at a point of it, and a click there ticks the
// box, as on a check box's own caption.
void TestPlatformPage::aBoxStandsOverItsCaption()
{
    QFETCH(int, box);
    QWidget window;
    window.resize(1000, 800);
    PlatformPage page(*pageSpec("NES"), &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QList<QCheckBox *> boxes = page.findChildren<QCheckBox *>();
    QCheckBox *check = nullptr;
    // Scans every check box on the page for the one that the spec names for this index.
    for (QCheckBox *candidate : boxes) {
        if (candidate->objectName() == pageSpec("NES")->boxes[box])
            check = candidate;
    }
    QVERIFY(check);
    auto *picture = page.findChild<QLabel *>(pageSpec("NES")->labelPicture);
    QVERIFY(picture);
    // The caption's start: the picture's left, level with the box.
    const QPoint caption(picture->mapToGlobal(QPoint(2, 0)).x(), check->mapToGlobal(check->rect().center()).y());
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(check);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::CheckBox);
    // The accessible rectangle must cover both the box itself and the caption point.
    QVERIFY(face->rect().contains(QRect(check->mapToGlobal(QPoint(0, 0)), check->size())));
    QVERIFY(face->rect().contains(caption));
    QAccessibleInterface *parent = face->parent();
    QVERIFY(parent);
    // Hit-testing from the parent at the caption point must resolve to this box.
    QAccessibleInterface *found = parent->childAt(caption.x(), caption.y());
    QVERIFY(found);
    QCOMPARE(found->object(), check);

    QVERIFY(!check->isChecked());
    // A click on the picture at the caption point ticks the box, and the accessible state follows.
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->mapFromGlobal(caption));
    QVERIFY(check->isChecked());
    QVERIFY(face->state().checked);
    // Another box's caption is that box's alone.
    QCheckBox *other = page.findChild<QCheckBox *>(pageSpec("NES")->boxes[(box + 1) % 5]);
    QVERIFY(other && !other->isChecked());
    // The same x, but level with the other box's centre.
    const QPoint beside(caption.x(), other->mapToGlobal(other->rect().center()).y());
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->mapFromGlobal(beside));
    QVERIFY(other->isChecked());
    // The second click ticks only the other box; the first stays ticked.
    QVERIFY(check->isChecked());
}

QTEST_MAIN(TestPlatformPage)
#include "tst_platformpage.moc"
