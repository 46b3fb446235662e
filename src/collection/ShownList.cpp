#include "collection/ShownList.h"

namespace hoardlin {

SaveOutcome SaveOverShown(const QString &path, FileStamp &shown, const std::function<bool()> &askToWriteOver,
                          const std::function<WriteOver(const std::optional<FileStamp> &decidedOn)> &write)
{
    for (;;) {
        std::optional<FileStamp> decidedOn = shown;
        if (ChangedSince(path, shown)) {
            // What the user is asked about: the list as it stands now.
            decidedOn = StampNow(path);
            if (!askToWriteOver())
                return SaveOutcome::Declined;
            // A list that cannot be read now is written over as the user
            // said; the write tells where it cannot be.
            if (decidedOn)
                shown = *decidedOn;
        }
        switch (write(decidedOn)) {
        case WriteOver::Written:
            return SaveOutcome::Written;
        case WriteOver::Failed:
            return SaveOutcome::Failed;
        case WriteOver::ChangedSince:
            break;
        }
    }
}

} // namespace hoardlin
