#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tillbay"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tillbay"));
    window.resize(1024, 700);
    window.show();

    // Unattended smoke runs close the window by themselves after a while.
    bool ok = false;
    const int autoCloseMs = qEnvironmentVariableIntValue("TILLBAY_AUTOCLOSE_MS", &ok);
    if (ok && autoCloseMs > 0)
        QTimer::singleShot(autoCloseMs, &window, &QMainWindow::close);

    return QApplication::exec();
}
