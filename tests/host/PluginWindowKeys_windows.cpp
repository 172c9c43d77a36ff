#include "tests/host/PluginWindowKeys.h"

#include <windows.h>

namespace
{
    HWND windowFrom (const juce::String& text) { return (HWND) (juce::pointer_sized_int) text.getHexValue64(); }

    struct Search
    {
        int width, height;
        HWND found = nullptr;
        int foundDepth = -1;
    };

    int depthOf (HWND window)
    {
        int depth = 0;

        for (auto parent = GetParent (window); parent != nullptr; parent = GetParent (parent))
            ++depth;

        return depth;
    }

    BOOL CALLBACK visit (HWND window, LPARAM data)
    {
        auto& search = *reinterpret_cast<Search*> (data);
        RECT area {};

        if (GetClientRect (window, &area) && area.right - area.left == search.width && area.bottom - area.top == search.height
            && depthOf (window) > search.foundDepth)
        {
            search.found = window;
            search.foundDepth = depthOf (window);
        }

        return TRUE;
    }

    UINT virtualKeyFor (const juce::String& key)
    {
        const std::pair<const char*, UINT> named[] = { { "Tab", VK_TAB },        { "Up", VK_UP },          { "Down", VK_DOWN }, { "Page_Up", VK_PRIOR },
                                                       { "Page_Down", VK_NEXT }, { "Home", VK_HOME },      { "End", VK_END } };

        for (const auto& [name, code] : named)
            if (key == name)
                return code;

        return key.length() == 1 ? (UINT) juce::CharacterFunctions::toUpperCase (key[0]) : 0;
    }
}

PluginWindowKeys::PluginWindowKeys (juce::Component& hostEditor)
{
    // The plug-in's window is the deepest one of the editor's size inside the host's window.
    Search search { hostEditor.getWidth(), hostEditor.getHeight() };
    EnumChildWindows ((HWND) hostEditor.getWindowHandle(), visit, (LPARAM) &search);

    if (search.found != nullptr)
        pluginWindow = juce::String::toHexString ((juce::pointer_sized_int) search.found);
    else
        error = "no window of the editor's size inside the host window";
}

bool PluginWindowKeys::focus()
{
    SetFocus (windowFrom (pluginWindow));
    return GetFocus() == windowFrom (pluginWindow);
}

bool PluginWindowKeys::press (const juce::String& key)
{
    const auto code = virtualKeyFor (key);

    if (code == 0)
    {
        error = "no key named " + key;
        return false;
    }

    // Sent rather than posted: the window handles each key at once, with no character message
    // to wait for, and makes the key press from the key-down as it does for a key with no character.
    const auto scan = (LPARAM) MapVirtualKeyW (code, MAPVK_VK_TO_VSC) << 16;
    SendMessageW (windowFrom (pluginWindow), WM_KEYDOWN, code, scan | 1);
    SendMessageW (windowFrom (pluginWindow), WM_KEYUP, code, scan | 1 | (LPARAM) 0xc0000000);
    return true;
}
