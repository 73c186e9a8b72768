// Stands in for the report program: writes the arguments it was given, one per line, to
// args.txt beside itself, and the workstation folder it was handed when there is one.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return 1;
    std::string folder(self, static_cast<std::size_t>(n));
    folder.resize(folder.rfind('/') + 1);
    std::ofstream out(folder + "args.txt.part");
    for (int i = 1; i < argc; ++i)
        out << '[' << argv[i] << "]\n";
    if (const char* home = std::getenv("VARNOK_HOME"))
        out << "VARNOK_HOME=" << home << '\n';
    out.close();
    std::rename((folder + "args.txt.part").c_str(), (folder + "args.txt").c_str());
    return 0;
}
