// The yardstick for Tabrix's start: a plain Qt window with a menu, a status
// bar and a table, shown and ended as Tabrix is with "exit".

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"), &app, &QApplication::quit);
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.setCentralWidget(new QTableWidget(36, 10));
    window.resize(800, 600);
    window.show();
    if (app.arguments().contains(QStringLiteral("exit")))
        QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
