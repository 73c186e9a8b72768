// A second process for the operating-system tests.
//   os_helper argv FILE ARG...   writes its arguments to FILE, each ended by a NUL byte
//   os_helper hold TITLE         registers TITLE, says "held" and waits to be killed
//   os_helper x11-window TITLE   maps a plain X window titled TITLE, says "mapped" and waits
//   os_helper x11-check TITLE    prints "open" or "closed" as a program on the xcb platform sees it
#include "platform/os.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

[[noreturn]] void waitForever()
{
    for (;;)
        pause();
}

void setText(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const char* text)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, static_cast<uint32_t>(std::strlen(text)), text);
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string mode = argv[1];
    if (mode == "argv") {
        const std::string file = argv[2];
        {
            std::ofstream out(file + ".part", std::ios::binary);
            for (int i = 3; i < argc; ++i)
                out.write(argv[i], static_cast<std::streamsize>(std::strlen(argv[i]) + 1));
        }
        // Whole or not at all: the test polls for the file.
        return std::rename((file + ".part").c_str(), file.c_str()) == 0 ? 0 : 1;
    }
    if (mode == "hold") {
        varnok::platform::WindowTitleRegistration registration(QString::fromUtf8(argv[2]));
        std::printf("held\n");
        std::fflush(stdout);
        waitForever();
    }
    if (mode == "x11-window") {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c))
            return 1;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        setText(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, argv[2]);
        setText(c, w, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), argv[2]);
        xcb_map_window(c, w);
        // A round trip: the window is there once the reply comes.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        std::printf("mapped\n");
        std::fflush(stdout);
        waitForever();
    }
    if (mode == "x11-check") {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        int qtArgc = 1;
        QGuiApplication app(qtArgc, argv);
        std::printf("%s\n", varnok::platform::isWindowTitleOpen(QString::fromUtf8(argv[2])) ? "open" : "closed");
        return 0;
    }
    return 2;
}
