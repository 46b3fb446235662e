#pragma once

#include <QComboBox>

namespace hoardlin {

// An editable combo box whose activated() means a row the user really
// picked: a row chosen in the open list (mouse or keyboard), or a step of the
// arrow keys or the wheel while the combo has the focus. Typed text never
// picks, not even text equal to a row when the field is left or Enter is
// pressed, and the wheel over a combo without the focus leaves it alone (the
// page around it gets the wheel). Typed text never becomes a row. Screen
// readers name it by what it is, its text being its value (ReadAs::Combo).
class PickCombo : public QComboBox {
    Q_OBJECT
public:
    explicit PickCombo(QWidget *parent = nullptr);

    // Screen readers are told the combo's children change: its list is one
    // of them only while it is open (ReadAs::Combo).
    void showPopup() override;
    void hidePopup() override;

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
};

} // namespace hoardlin
