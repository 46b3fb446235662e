#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "collection/ListRecord.h"

namespace hoardlin {

// Restore Backup's question, decided on the lists as they stand each time
// it is asked: what each list the restore would replace holds that its
// backup lacks, and, asked again, which list changed while the last
// question stood. The lists are replaced as they stood when the user said
// OK: their stamps then are what the copies compare with (see copyFiles).
class RestoreQuestion {
public:
    // The restore of `code`'s backups in `folder`. The question names
    // `unsaved`: the places, one a line, whose text typed and not saved the
    // reload after the restore replaces.
    RestoreQuestion(QString folder, QString code, QStringList unsaved);

    // The question about the lists as they stand now (`again`: how many
    // times in a row it comes back, see WriteAsDecided), its lines ended by
    // CR LF; the lists' stamps are taken as decided on.
    QString textNowTakingListsAsDecided(int again);
    // The lists as they stood when last asked, by name.
    const QHash<QString, ListSeen> &decidedOn() const { return m_decidedOn; }

private:
    QString m_folder;
    QString m_code;
    QStringList m_unsaved;
    QHash<QString, ListSeen> m_decidedOn;
};

} // namespace hoardlin
