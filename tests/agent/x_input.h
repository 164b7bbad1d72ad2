#pragma once

// Clicks at a point of the X screen as a person would, for tests that drive another process's
// window. The X libraries are loaded at run time, as the build has no X development headers.

#include <QByteArray>

#include <initializer_list>

#include <dlfcn.h>

namespace agent_test {

class XInput {
  public:
    XInput() {
        x11_ = dlopen("libX11.so.6", RTLD_NOW);
        xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11_ || !xtst_) return;
        open_ = reinterpret_cast<Open>(dlsym(x11_, "XOpenDisplay"));
        flush_ = reinterpret_cast<Flush>(dlsym(x11_, "XFlush"));
        close_ = reinterpret_cast<Flush>(dlsym(x11_, "XCloseDisplay"));
        motion_ = reinterpret_cast<Motion>(dlsym(xtst_, "XTestFakeMotionEvent"));
        button_ = reinterpret_cast<Button>(dlsym(xtst_, "XTestFakeButtonEvent"));
        key_ = reinterpret_cast<Button>(dlsym(xtst_, "XTestFakeKeyEvent"));
        keysym_ = reinterpret_cast<Keysym>(dlsym(x11_, "XStringToKeysym"));
        keycode_ = reinterpret_cast<Keycode>(dlsym(x11_, "XKeysymToKeycode"));
        if (open_ && flush_ && close_ && motion_ && button_ && key_ && keysym_ && keycode_)
            display_ = open_(nullptr);
    }
    ~XInput() {
        if (display_) close_(display_);
        if (xtst_) dlclose(xtst_);
        if (x11_) dlclose(x11_);
    }
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    bool available() const { return display_ != nullptr; }

    bool click(int x, int y) {
        if (!display_) return false;
        motion_(display_, -1, x, y, 0);
        button_(display_, 1, 1, 0);
        button_(display_, 1, 0, 0);
        flush_(display_);
        return true;
    }

    // Presses and releases each key in turn, named as X names them ("y", "1", "Tab",
    // "Return"); the window that has the keyboard focus receives them.
    bool keys(std::initializer_list<const char*> names) {
        if (!display_) return false;
        for (const char* name : names) {
            const unsigned long symbol = keysym_(name);
            const unsigned char code = symbol ? keycode_(display_, symbol) : 0;
            if (code == 0) return false;
            key_(display_, code, 1, 0);
            key_(display_, code, 0, 0);
            flush_(display_);
        }
        return true;
    }

    // Each letter or digit of a plain lower-case text, typed.
    bool type(const QByteArray& text) {
        for (const char letter : text) {
            const char name[2] = {letter, 0};
            if (!keys({name})) return false;
        }
        return true;
    }

  private:
    using Open = void* (*)(const char*);
    using Flush = int (*)(void*);
    using Motion = int (*)(void*, int, int, int, unsigned long);
    using Button = int (*)(void*, unsigned int, int, unsigned long);
    using Keysym = unsigned long (*)(const char*);
    using Keycode = unsigned char (*)(void*, unsigned long);

    void* x11_ = nullptr;
    void* xtst_ = nullptr;
    void* display_ = nullptr;
    Open open_ = nullptr;
    Flush flush_ = nullptr;
    Flush close_ = nullptr;
    Motion motion_ = nullptr;
    Button button_ = nullptr;
    Button key_ = nullptr;
    Keysym keysym_ = nullptr;
    Keycode keycode_ = nullptr;
};

}  // namespace agent_test
