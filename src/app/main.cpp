#include <QApplication>
#include <QLabel>

#include "platform/AppInfo.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(hoardlin::kAppTitle);
    QLabel label(QStringLiteral("Dediredo Hoardlin - a collector's record of games and amiibo figures."));
    label.setWindowTitle(hoardlin::kAppTitle);
    label.setMargin(24);
    label.show();
    return app.exec();
}
