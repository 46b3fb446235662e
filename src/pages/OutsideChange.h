#pragma once

#include <QString>

namespace hoardlin {

// What to do with a save when the file has been changed by someone else
// (another program, a sync tool) since it was shown.
enum class OutsideChangeChoice {
    WriteOver, // save what is shown over the file
    ShowFile,  // drop what is shown and show the file as it is now
    Cancel,    // change nothing
};

// Asks the user, naming the file; closing the box cancels.
OutsideChangeChoice askAboutOutsideChange(const QString &fileName);

} // namespace hoardlin
