#include "frame/Startup.h"

#include <QDir>

#include "collection/PageSpec.h"
#include "frame/Frame.h"
#include "platform/AppInfo.h"
#include "platform/DataFolder.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBox.h"

namespace hoardlin {

bool startProgram(InstanceLock &lock, Frame &frame)
{
    if (!lock.tryLock()) {
        messageBox().show(QStringLiteral("Dediredo Hoardlin is already running with the collection in\n%1\n\n"
                                         "Use the window that is open. This copy ends without changing anything.")
                              .arg(QDir::toNativeSeparators(dataFolder())),
                          kStyleExclamation, kAppTitle);
        return false;
    }
    QString error;
    if (!ensureDataFiles(requiredDataFiles(), &error)) {
        messageBox().show(error, kStyleExclamation, kAppTitle);
        return false;
    }
    frame.start();
    return true;
}

} // namespace hoardlin
