#include <QApplication>
#include <QIcon>

#include "mainwindow2.h"
#include "platform.h"

int main(int argc, char* argv[])
{
    fixXmlAttributeOrder();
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
