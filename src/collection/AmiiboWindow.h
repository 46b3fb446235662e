#pragma once

#include <QWidget>

namespace hoardlin {

// The amiibo window ("Amiibo"): its own catalogue, one condition box, its
// collection "Amiibo.txt" and the sorted list of it.
class AmiiboWindow : public QWidget {
    Q_OBJECT
public:
    explicit AmiiboWindow(QWidget *parent = nullptr);

    // The console window's load: fills the view, the sorted list and the
    // count from "Amiibo.txt" and colours the view.
    void loadCollection();

    // The opening controls of the platform windows' home tabs: reload the
    // view from the file, colour it, bring the window forward.
    void openFrom(QWidget *caller);
};

} // namespace hoardlin
