// Where the window-system layer reads the keyboard's state at this moment (not from queued
// input): the X server on an X11 display; a stand-in that tests install elsewhere.
#pragma once

class IKeyStateSource {
public:
    virtual ~IKeyStateSource() = default;
    // TRUE while the key (a virtual-key code) is held down now.
    virtual bool IsKeyDown(int vKey) = 0;
    // TRUE while the lock key's light is on (VK_CAPITAL, VK_NUMLOCK, VK_SCROLL).
    virtual bool IsKeyToggled(int vKey) = 0;
};

// The X server's keyboard through Qt's X11 native interface. Without an X11 display (the
// offscreen platform) no key is down and no lock is on.
class CX11KeyStateSource : public IKeyStateSource {
public:
    bool IsKeyDown(int vKey) override;
    bool IsKeyToggled(int vKey) override;
};
