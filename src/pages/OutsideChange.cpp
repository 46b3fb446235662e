#include "pages/OutsideChange.h"

#include "platform/AppInfo.h"
#include "platform/MessageBox.h"

namespace hoardlin {

bool saveMayGoOn(const QString &path, FileStamp &shown, const QString &fileName,
                 const std::function<void()> &showFile)
{
    if (!ChangedSince(path, shown))
        return true;
    const QString text =
        QStringLiteral("%1 has been changed by another program since it was shown here.\n\n"
                       "Yes: save what is shown here over it (the other program's changes are lost).\n"
                       "No: show the file as it is now (the changes made here are lost).\n"
                       "Cancel: change nothing.")
            .arg(fileName);
    const MessageAnswer answer = messageBox().show(text, kStyleExclamationYesNoCancel, kAppTitle);
    if (answer == MessageAnswer::No)
        showFile();
    return answer == MessageAnswer::Yes;
}

} // namespace hoardlin
