#include <QApplication>
#include <QIcon>

#include "mainwindow2.h"
#include "platform.h"

int main(int argc, char* argv[])
{
    // Written XML must be byte-identical for identical content, and Qt orders
    // attributes by a hash that is randomised per process unless seeded.
    qSetGlobalQHashSeed(0);
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(tarvik);
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/icon.png")));
    initialise();

    MainWindow2 window;
    window.setWindowTitle(QStringLiteral("Tarvikon Animation v0.5.4 dev"));
    window.show();
    return app.exec();
}
