// X11: a held key normally repeats as key-up and key-down pairs, which the framework tells from
// real releases only when both have already arrived; the keyboard extension can leave out the
// key-ups for this client.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "standalone/KeyRepeat.h"

#include <juce_gui_basics/juce_gui_basics.h>

void makeKeyRepeatsDetectable()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return;

    // The framework loads libX11 at run time rather than linking it, and so does this.
    juce::DynamicLibrary x11 ("libX11.so.6");
    using SetDetectableAutoRepeat = Bool (*) (Display*, Bool, Bool*);

    if (auto set = reinterpret_cast<SetDetectableAutoRepeat> (x11.getFunction ("XkbSetDetectableAutoRepeat")))
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        Bool supported = False;
        set (display, True, &supported);
    }
}
