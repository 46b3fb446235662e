#pragma once

#include <QLabel>

namespace hoardlin {

// A label that opens one fixed web address when clicked, or when Enter or
// Space is pressed while it has the focus (Tab reaches it). The address is
// set once by the program; nothing is read from the label's text. Screen
// readers read it as a link, named by its caption without the leading bullet
// (or by its accessible name), with an action that opens it.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString &objectName, const QString &address, QWidget *parent);

    QString address() const { return m_address; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_address;
};

// Hands the address to the system's browser and returns at once; a failure
// to open it is ignored.
void OpenInBrowser(const QString &address);

} // namespace hoardlin
