/*
 * Builds Restore Backup's confirmation question from the lists as they stand: a fixed warning, the
 * places whose unsaved text is lost, then, when the plan is ready, the lines each replaced list
 * holds that its backup lacks, and on a repeated ask the list that changed. Each call reads every
 * target list once and records its stamp in m_decidedOn, which the next call compares against.
 */
#include "collection/RestoreQuestion.h"

#include "collection/BackupStore.h"
#include "collection/CollectionFile.h"
#include "collection/LinesLacking.h"
#include "collection/ShownList.h"

namespace hoardlin {

RestoreQuestion::RestoreQuestion(QString folder, QString code, QStringList unsaved)
    : m_folder(std::move(folder))
    , m_code(std::move(code))
    , m_unsaved(std::move(unsaved))
{
}

QString RestoreQuestion::textNowTakingListsAsDecided(int again)
{
    QString question = QStringLiteral("You're about to delete your lists and replace them with your backups.\r\n\r\n"
                                      "Dediredo Hoardlin will now restore your backups.");
    if (!m_unsaved.isEmpty())
        question += QStringLiteral("\r\n\r\nThese hold changes that are not saved, which will be lost: the "
                                   "restore shows them afresh from their files.\r\n") +
                    m_unsaved.join(QStringLiteral("\r\n"));
    // The list that changed while the last question stood.
    QString changed;
    QHash<QString, ListNow> lists;
    for (const QList<FileCopy> &set : restoreCases(m_code)) {
        for (const FileCopy &copy : set) {
            // A list named by several restore cases is read once; its first reading stands.
            if (lists.contains(copy.to))
                continue;
            const ListNow now = ListAsItStands(m_folder + copy.to);
            // Only the first list found changed since the last ask is named.
            if (again && changed.isEmpty() && listChangedSince(m_decidedOn.value(copy.to), now.seen))
                changed = copy.to;
            lists.insert(copy.to, now);
            // The stamp is overwritten on every call, so a later call compares with this one.
            m_decidedOn.insert(copy.to, now.seen);
        }
    }
    // Each list the restore would replace, as it stands, names the lines
    // its backup lacks.
    QString words;
    const RestorePlan planned = planRestore(m_folder, m_code);
    if (planned.kind == RestorePlan::Ready) {
        for (const FileCopy &copy : planned.copies) {
            const std::optional<QString> &list = lists.value(copy.to).text;
            const std::optional<QString> backup = ReadCollectionText(m_folder + copy.from);
            // A list or backup that cannot be read adds nothing.
            if (list && backup)
                words += LinesLackingText(copy.to, LinesLackingIn(*list, *backup), QStringLiteral("its backup"));
        }
    }
    // With no changed list found, the first target of the first restore case is named.
    if (again)
        words += ChangedAgainText(changed.isEmpty() ? restoreCases(m_code).constFirst().constFirst().to : changed,
                                  again);
    words.chop(2);
    words.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    // When no list lacks lines and the question is not repeated, only the fixed text is returned.
    return words.isEmpty() ? question : question + QStringLiteral("\r\n\r\n") + words;
}

} // namespace hoardlin
