#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor inside the standalone's window, as the end-to-end tests of both platforms find it
    on a virtual display. */
namespace EditorWindow
{
    constexpr int editorWidth = 760;
    constexpr int editorHeight = 500;

    // Editor coordinates, from the editor's layout.
    inline const juce::Rectangle<int> colorKnob { 60, 180, 150, 150 };
    inline const juce::Rectangle<int> saveButton { 330, 50, 50, 20 };

    /**
        The parts of the application's window, worked out from its outer size the way the
        framework lays out a window with its own title bar: an equal border left, right and at the
        bottom, the title bar between the top border and the content, and the close button at the
        title bar's right end, (height - height / 8) wide with a quarter of its width to spare.
    */
    struct Layout
    {
        juce::Rectangle<int> window;   // on the screen
        int border = 0;
        int titleBarHeight = 0;

        static Layout from (juce::Rectangle<int> window)
        {
            Layout layout;
            layout.window = window;
            layout.border = (window.getWidth() - editorWidth) / 2;
            layout.titleBarHeight = window.getHeight() - editorHeight - 2 * layout.border;
            return layout;
        }

        bool isPlausible() const
        {
            return juce::isPositiveAndBelow (border, 10) && juce::isPositiveAndBelow (titleBarHeight, 80) && titleBarHeight > 10
                && window.getWidth() == editorWidth + 2 * border;
        }

        /** The editor's area in the window's own coordinates. */
        juce::Rectangle<int> editorArea() const { return { border, border + titleBarHeight, editorWidth, editorHeight }; }

        juce::Point<int> editorToScreen (juce::Point<int> p) const { return window.getPosition() + editorArea().getPosition() + p; }

        juce::Point<int> closeButtonCentre() const
        {
            const auto buttonWidth = titleBarHeight - titleBarHeight / 8;
            const auto titleBarRight = window.getWidth() - border;
            return window.getPosition() + juce::Point<int> (titleBarRight - buttonWidth / 4 - buttonWidth / 2, border + titleBarHeight / 2);
        }
    };
}
