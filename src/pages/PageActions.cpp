#include "pages/PageActions.h"
#include "pages/PrintAndSave.h"

#include <optional>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include "pages/BackupActions.h"
#include "collection/CollectionFile.h"
#include "pages/CollectionView.h"
#include "collection/PageActionTexts.h"
#include "pages/PlatformPage.h"
#include "collection/PrintAndExport.h"
#include "pages/WindowHost.h"
#include "platform/AppInfo.h"
#include "platform/DataFolder.h"
#include "platform/MessageBox.h"

namespace hoardlin {

namespace {

QString notesOf(const PlatformPage &page)
{
    // The raw text: a no-break space stays one.
    return page.accessoriesText() ? page.accessoriesText()->document()->toRawText() : QString();
}

// The page's words for a printout or an export and, on the pages that carry
// one, the amiibo section: the amiibo collection as last saved. Nothing when
// that file cannot be read (the user has been told).
const PageActionTexts *wordsAndAmiiboSection(const PlatformPage &page, std::optional<QString> &section)
{
    const PageActionTexts *texts = pageActionTexts(page.spec().code);
    section.reset();
    if (!texts || !texts->amiiboSection)
        return texts;
    QString error;
    section = ReadAmiiboSection(&error);
    if (!section) {
        messageBox().show(QStringLiteral("Your amiibo collection could not be read.\n\n") + error,
                          kStyleExclamation, kAppTitle);
        return nullptr;
    }
    return texts;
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
    WindowHost *host = windowHost();
    const QStringList unsaved = host ? host->unsavedTextsLostByReload(spec.window) : QStringList();
    const RestoreRun run = runRestoreFiles(spec.code, page.restoreBackupButton(), unsaved);
    if (run.filesChanged && host)
        host->reloadPlatformWindow(spec.window, spec.tab);
    if (run.succeeded && texts)
        messageBox().show(texts->restoredMessage, kStyleInformation, kAppTitle);
}

void printCollection(PlatformPage &page)
{
    std::optional<QString> amiibo;
    if (const PageActionTexts *texts = wordsAndAmiiboSection(page, amiibo))
        runPrint(&page, page.spec().code, printedList(*texts, page.sortedList().items(), notesOf(page), amiibo));
}

void saveToPhoneOrPc(PlatformPage &page)
{
    std::optional<QString> amiibo;
    if (const PageActionTexts *texts = wordsAndAmiiboSection(page, amiibo)) {
        const QString view = page.collectionView() ? fileTextOf(page.collectionView()->document()) : QString();
        runExport(&page, page.spec().code + QStringLiteral(".txt"),
                  exportText(*texts, view, notesOf(page), amiibo));
    }
}

} // namespace hoardlin
