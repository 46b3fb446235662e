#include "pages/OutsideChange.h"

#include "platform/AppInfo.h"
#include "platform/MessageBox.h"

namespace hoardlin {

OutsideChangeChoice askAboutOutsideChange(const QString &fileName)
{
    const QString text =
        QStringLiteral("%1 has been changed by another program since it was shown here.\n\n"
                       "Yes: save what is shown here over it (the other program's changes are lost).\n"
                       "No: show the file as it is now (the changes made here are lost).\n"
                       "Cancel: change nothing.")
            .arg(fileName);
    switch (messageBox().show(text, kStyleExclamationYesNoCancel, kAppTitle)) {
    case MessageAnswer::Yes:
        return OutsideChangeChoice::WriteOver;
    case MessageAnswer::No:
        return OutsideChangeChoice::ShowFile;
    default:
        return OutsideChangeChoice::Cancel;
    }
}

} // namespace hoardlin
