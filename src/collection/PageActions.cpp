#include "collection/PageActions.h"

#include <optional>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include "collection/BackupStore.h"
#include "collection/CollectionFile.h"
#include "collection/PageActionTexts.h"
#include "collection/PlatformPage.h"
#include "collection/PrintAndExport.h"
#include "collection/WindowHost.h"
#include "platform/AppInfo.h"
#include "platform/DataFolder.h"
#include "platform/MessageBox.h"

namespace hoardlin {

namespace {

QString notesOf(const PlatformPage &page)
{
    return page.accessoriesText() ? page.accessoriesText()->toPlainText() : QString();
}

// The amiibo section of the pages that carry one: the amiibo collection as
// last saved. Nothing when the page has none; false when the file cannot be
// read (the user has been told).
bool amiiboSectionFor(const PageActionTexts &texts, std::optional<QString> &section)
{
    section.reset();
    if (!texts.amiiboSection)
        return true;
    QString error;
    section = ReadCollectionText(dataFilePath(QStringLiteral("Amiibo.txt")), &error);
    if (!section) {
        messageBox().show(QStringLiteral("Your amiibo collection could not be read.\n\n") + error, kStyleExclamation,
                          kAppTitle);
        return false;
    }
    return true;
}

} // namespace

void createBackup(PlatformPage &page)
{
    runCreateBackup(page.spec().code, page.createBackupButton());
}

void restoreBackup(PlatformPage &page)
{
    // The reload rebuilds the page's window, this page included: take what is
    // needed afterwards now.
    const PageSpec spec = page.spec();
    const PageActionTexts *texts = pageActionTexts(spec.code);
    const RestoreRun run = runRestoreFiles(spec.code, page.restoreBackupButton());
    if (run.filesChanged) {
        if (WindowHost *host = windowHost())
            host->reloadPlatformWindow(spec.window, spec.tab);
    }
    if (run.succeeded && texts)
        messageBox().show(texts->restoredMessage, kStyleInformation, kAppTitle);
}

void printCollection(PlatformPage &page)
{
    const PageActionTexts *texts = pageActionTexts(page.spec().code);
    if (!texts)
        return;
    std::optional<QString> amiibo;
    if (!amiiboSectionFor(*texts, amiibo))
        return;
    runPrint(&page, printedList(*texts, page.sortedList().items(), notesOf(page), amiibo));
}

void saveToPhoneOrPc(PlatformPage &page)
{
    const PageActionTexts *texts = pageActionTexts(page.spec().code);
    if (!texts)
        return;
    std::optional<QString> amiibo;
    if (!amiiboSectionFor(*texts, amiibo))
        return;
    const QString view = page.collectionView() ? page.collectionView()->toPlainText() : QString();
    runExport(&page, page.spec().code + QStringLiteral(".txt"), exportText(*texts, view, notesOf(page), amiibo));
}

} // namespace hoardlin
