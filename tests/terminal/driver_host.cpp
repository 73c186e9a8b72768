// Stands in for the count window's import in a host folder of its own: loads PT600Dll.so
// from the folder of this program, calls ShowDlg and frees the library again.
//
//   pt600_driver_host                 no application object, as an unattended import needs none
//   pt600_driver_host --press ok      the host's application object, and the clerk pressing
//   pt600_driver_host --press cancel  the dialog's button as soon as it shows
//
// Exit 0 when ShowDlg did its work, 1 with its message on stderr when ShowDlgResult reports a
// failure, 2 when the library or an export is missing. An exception that left ShowDlg would
// end this program. Message boxes are printed to stdout and answered No.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

int callDriver()
{
    const std::string folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    void* lib = dlopen((folder + "/PT600Dll.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto showDlg = reinterpret_cast<void (*)()>(dlsym(lib, "ShowDlg"));
    auto result = reinterpret_cast<std::int32_t (*)(char*, std::uint32_t)>(dlsym(lib, "ShowDlgResult"));
    int rc = 0;
    if (!showDlg || !result) {
        std::fprintf(stderr, "no ShowDlg or ShowDlgResult\n");
        rc = 2;
    } else {
        showDlg();
        char text[4096];
        if (result(text, sizeof text) != 0) {
            std::fprintf(stderr, "%s\n", text);
            rc = 1;
        }
    }
    dlclose(lib);
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 1)
        return callDriver();
    if (argc != 3 || std::strcmp(argv[1], "--press") != 0)
        return 3;
    const QString button = QString::fromUtf8(argv[2]) + QStringLiteral("Button");
    QApplication app(argc, argv);
    QTimer clerk;
    clerk.setInterval(20);
    QObject::connect(&clerk, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            std::printf("box: %s\n", box->text().toUtf8().constData());
            // Out at once: a report at exit (the leak checker's) ends the process unflushed.
            std::fflush(stdout);
            box->done(QMessageBox::No);
        } else if (w && w->objectName() == QLatin1String("PT600Dialog") && w->isVisible()) {
            if (auto* b = w->findChild<QPushButton*>(button))
                b->click();
        }
    });
    clerk.start();
    return callDriver();
}
