// Entry point of the analysis program.
#include <QApplication>
#include <QLabel>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zizodazuda %s\n", ZZ_VERSION);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("ロダミナ"));
    window.setWindowTitle(QStringLiteral("ロダミナ"));
    window.resize(640, 480);
    window.show();
    return app.exec();
}
