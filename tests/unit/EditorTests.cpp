/*
 * Checks the editor's layout and its picture knobs pixel by pixel. The expected pictures are built
 * from the PNG filmstrips in the source tree, scaled and placed as the look and feel should do it,
 * and compared with snapshots of the editor or of a single slider. EditorFixture tests go through
 * a real processor and editor, so they also cover the link between parameters and sliders; the
 * PictureKnob tests drive myLookAndFeelV1 alone. The knobs table ties a parameter to its skin and
 * place, and sliders are looked up by those bounds.
 */
#include "tests/support/ProcessorAccess.h"
#include "tests/support/Rendering.h"
#include "editor/myLookAndFeelV1.h"
#include "editor/VelmoraAudioProcessorEditor.h"
#include "engine/VelmoraAudioProcessor.h"
#include "VelmoraBinaryData.h"

#include <gtest/gtest.h>

namespace
{
    struct KnobRow
    {
        const char* parameterID;
        const char* skin;
        juce::Rectangle<int> bounds;
        int labelOverlap;   // the label covers this many rows at the top of the knob
    };

    // Tests pick rows by index (0 gain, 2 color, 3 space), so the order matters. The overlap
    // follows from the label bounds in LabelsAndButtons: the gain label ends at row 405 + 20 = 425
    // and its knob starts at 420, which leaves 5; COLOR ends at 190 over a knob starting at 180,
    // which leaves 10.
    const KnobRow knobs[] = {
        { "gain", "classic", { 410, 420, 50, 50 }, 5 },      { "time", "classic", { 300, 420, 50, 50 }, 5 },    { "color", "skull", { 60, 180, 150, 150 }, 10 },
        { "space", "universe", { 305, 180, 150, 150 }, 10 }, { "age", "delorean", { 550, 180, 150, 150 }, 10 },
    };

    struct EditorFixture : public ::testing::Test
    {
        // createEditor hands over a raw pointer, which the fixture owns from here on.
        void SetUp() override { editor.reset (processor.createEditor()); }

        // A snapshot paints the component into an image at its own size, so no window is needed
        // and image coordinates are editor coordinates.
        juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds()); }

        // Bounds have to match exactly; if no slider has them, the result is nullptr.
        juce::Slider* sliderAt (juce::Rectangle<int> bounds)
        {
            for (auto* child : editor->getChildren())
                if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && slider->getBounds() == bounds)
                    return slider;

            return nullptr;
        }

        // Declared before the editor so that it is destroyed after it: the editor works on this
        // processor until its own destructor has run.
        VelmoraAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    /** A skin's filmstrip, decoded from its PNG file in the source tree. */
    juce::Image decodedFilmstrip (const juce::String& skin)
    {
        // Reading the file rather than the compiled-in copy keeps the expected picture independent
        // of the data that the look and feel draws from.
        const auto file = juce::File (VELMORA_RESOURCES_DIR).getChildFile ("rotary_" + skin + ".png");
        const auto image = juce::ImageFileFormat::loadFrom (file);
        EXPECT_TRUE (image.isValid()) << file.getFullPathName();
        return image;
    }

    /** Frame `frame` of a skin as a square knob of `size` pixels shows it: scaled to the knob's
        size and drawn one pixel left of its corner, over `background`. */
    juce::Image expectedKnob (const char* skin, int size, int frame, juce::Colour background = juce::Colours::white)
    {
        const auto strip = decodedFilmstrip (skin);
        // Frames are square and stacked downwards, so the strip's width is also the height of one
        // frame. Frame 218 of a strip 50 pixels wide starts at row 218 * 50 = 10900.
        const auto frameSize = strip.getWidth();

        juce::Image image (juce::Image::ARGB, size, size, true);
        juce::Graphics g (image);
        g.fillAll (background);
        // With the shift to x = -1 the picture's first column falls outside and the last column of
        // the image keeps the background. The scaling has to be the same as the look and feel's,
        // because callers compare exact pixels.
        g.drawImage (strip, -1, 0, size, size, 0, frame * frameSize, frameSize, frameSize);
        return image;
    }

    juce::Image expectedKnob (const char* skin, juce::Rectangle<int> bounds, int frame)
    {
        // The knobs are square, so the width alone gives the size. The default white background
        // matches the editor's own.
        return expectedKnob (skin, bounds.getWidth(), frame);
    }

    /** A square rotary slider of `size` pixels at `value` (0 to 1), as `look` paints it. */
    juce::Image paintedKnob (myLookAndFeelV1& look, int size, double value)
    {
        // Without a text box the whole bounds are left to the knob; a box would take part of them
        // and shrink the picture.
        juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        slider.setRange (0.0, 1.0);
        slider.setValue (value);
        slider.setBounds (0, 0, size, size);
        slider.setLookAndFeel (&look);
        auto image = slider.createComponentSnapshot (slider.getLocalBounds());
        // The slider only refers to the look, which belongs to the caller, so it is detached
        // before the slider goes away.
        slider.setLookAndFeel (nullptr);
        return image;
    }

    const char* resourceFor (const juce::String& skin)
    {
        int size = 0;
        // The resource name is the file name with its dot turned into an underscore, as in
        // "rotary_classic_png". Only the address matters to the caller, as the image cache's key;
        // the size is dropped.
        return BinaryData::getNamedResource (("rotary_" + skin + "_png").toRawUTF8(), size);
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        // Images of different sizes count as different, which also keeps the loops below inside
        // both of them.
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                    return false;

        return true;
    }

    /** The largest channel difference between a region of the editor and a knob picture, below
        the rows that the knob's label covers. */
    int knobDifference (const juce::Image& editorImage, const KnobRow& knob, const juce::Image& picture)
    {
        // Keeping the maximum rather than a mean lets a single wrong pixel show; 0 means that the
        // compared colours are identical.
        int worst = 0;

        for (int y = knob.labelOverlap; y < knob.bounds.getHeight(); ++y)
        {
            for (int x = 0; x < knob.bounds.getWidth(); ++x)
            {
                // The editor image is read at the knob's offset, the picture from its own corner.
                // Alpha is left out here.
                const auto a = editorImage.getPixelAt (knob.bounds.getX() + x, knob.bounds.getY() + y);
                const auto b = picture.getPixelAt (x, y);
                worst = juce::jmax (worst, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
            }
        }

        return worst;
    }
}

TEST_F (EditorFixture, FixedSizeWhiteAndNotResizable)
{
    EXPECT_EQ (editor->getWidth(), 760);
    EXPECT_EQ (editor->getHeight(), 500);
    EXPECT_FALSE (editor->isResizable());

    const auto image = snapshot();
    // The four corners, the last being (759, 499) in a 760 by 500 editor, and three spots between
    // the controls.
    const juce::Point<int> emptyPlaces[] = { { 0, 0 }, { 759, 0 }, { 0, 499 }, { 759, 499 }, { 380, 120 }, { 20, 400 }, { 740, 380 } };

    for (auto p : emptyPlaces)
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), 0xffffffffu) << p.toString();
}

TEST_F (EditorFixture, EachKnobShowsTheFrameOfItsValue)
{
    // At the defaults: gain 0 dB in -70..12 is frame ceil (70 / 82 * 255) = 218, the others frame 0.
    const auto image = snapshot();

    for (const auto& knob : knobs)
    {
        SCOPED_TRACE (knob.parameterID);
        const auto frame = juce::String (knob.parameterID) == "gain" ? 218 : 0;
        EXPECT_EQ (knobDifference (image, knob, expectedKnob (knob.skin, knob.bounds, frame)), 0);
        // The next frame must not match as well, or the check above could not tell neighbouring
        // frames apart.
        EXPECT_GT (knobDifference (image, knob, expectedKnob (knob.skin, knob.bounds, frame + 1)), 0);
    }
}

TEST_F (EditorFixture, AValueJustAboveTheMinimumShowsFrameOneAndTheMaximumTheLastFrame)
{
    // (1.01 - 1) / 19 * 255 is about 0.13, which rounds up to frame 1: frame 0 is kept for the
    // minimum itself.
    setParameter (processor, "color", 1.01f);
    setParameter (processor, "space", 1.0f);
    const auto image = snapshot();
    EXPECT_EQ (knobDifference (image, knobs[2], expectedKnob ("skull", knobs[2].bounds, 1)), 0);
    EXPECT_EQ (knobDifference (image, knobs[3], expectedKnob ("universe", knobs[3].bounds, 255)), 0);
}

TEST_F (EditorFixture, KnobsAndParametersStayInStepBothWays)
{
    auto* color = sliderAt (knobs[2].bounds);
    ASSERT_NE (color, nullptr);
    EXPECT_EQ (color->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (color->getMinimum(), 1.0);
    EXPECT_EQ (color->getMaximum(), 20.0);

    // The synchronous notification calls the slider's listeners before setValue returns, so the
    // parameter can be read on the next line.
    color->setValue (7.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameterValue (processor, "color"), 7.5f);

    // The other direction: a second processor supplies a saved state, and loading it must move the
    // sliders without the test touching them.
    VelmoraAudioProcessor other;
    setParameter (other, "color", 3.0f);
    setParameter (other, "gain", -20.0f);
    juce::MemoryBlock blob;
    other.getStateInformation (blob);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_DOUBLE_EQ (color->getValue(), 3.0);
    EXPECT_DOUBLE_EQ (sliderAt (knobs[0].bounds)->getValue(), -20.0);
}

TEST_F (EditorFixture, LabelsAndButtons)
{
    struct Row
    {
        const char* text;
        juce::Rectangle<int> bounds;
        bool bold;
    };
    const Row labels[] = {
        { "gain", { 415, 405, 50, 20 }, false },  { "time", { 305, 405, 50, 20 }, false }, { "COLOR", { 90, 165, 100, 25 }, true },
        { "SPACE", { 335, 165, 100, 25 }, true }, { "AGE", { 600, 165, 100, 25 }, true },
    };

    std::map<juce::String, juce::Label*> found;
    std::map<juce::String, juce::TextButton*> buttons;

    for (auto* child : editor->getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
            found[label->getText()] = label;
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons[button->getButtonText()] = button;
    }

    for (const auto& row : labels)
    {
        SCOPED_TRACE (row.text);
        // This has to stop the test, because found[...] on a missing text would insert a null
        // pointer that the next line dereferences.
        ASSERT_EQ (found.count (row.text), 1u);
        EXPECT_EQ (found[row.text]->getBounds(), row.bounds);
        EXPECT_EQ (found[row.text]->findColour (juce::Label::textColourId).getARGB(), 0xff000000u);
        EXPECT_EQ (found[row.text]->getFont().isBold(), row.bold);
        // The bold flag stands for the height too: bold labels are 25 high, plain ones 15.
        EXPECT_FLOAT_EQ (found[row.text]->getFont().getHeight(), row.bold ? 25.0f : 15.0f);
    }

    // The map is keyed by caption, so this asks for exactly two different captions.
    ASSERT_EQ (buttons.size(), 2u);
    EXPECT_EQ (buttons["save"]->getBounds(), juce::Rectangle<int> (330, 50, 50, 20));
    EXPECT_EQ (buttons["load"]->getBounds(), juce::Rectangle<int> (380, 50, 50, 20));
    EXPECT_EQ (buttons["save"]->findColour (juce::TextButton::buttonColourId).getARGB(), 0xffffffffu);
    EXPECT_EQ (buttons["load"]->findColour (juce::TextButton::textColourOffId).getARGB(), 0xff000000u);

    // No knob shows a value box.
    for (const auto& knob : knobs)
        for (auto* child : sliderAt (knob.bounds)->getChildren())
            EXPECT_FALSE (child->isVisible() && child->getWidth() > 0 && child->getHeight() > 0);
}

TEST (PictureKnob, FrameIndexFollowsTheLinearValueRoundedUp)
{
    struct Row
    {
        double value, minimum, maximum;
        int frame;
    };
    // The frame is (value - minimum) / (maximum - minimum) * 255, rounded up. Half way gives 127.5
    // and so 128, and 0.0001 gives 0.0255 and so 1. The 256 passed below is the number of frames,
    // which makes 255 the last index.
    const Row rows[] = {
        { 0.0, 0.0, 1.0, 0 },      { 1.0, 0.0, 1.0, 255 }, { 0.5, 0.0, 1.0, 128 },   { 0.0001, 0.0, 1.0, 1 },
        { 0.0, -70.0, 12.0, 218 }, { 1.01, 1.0, 20.0, 1 }, { 20.0, 1.0, 20.0, 255 },
    };

    for (const auto& row : rows)
        EXPECT_EQ (myLookAndFeelV1::frameIndexFor (row.value, row.minimum, row.maximum, 256), row.frame) << row.value;
}

TEST (PictureKnob, DestinationAndNoImageAreas)
{
    struct Row
    {
        int x, y, w, h;
        juce::Rectangle<int> destination, noImage;
    };
    // In a wide slider the picture is a centred square moved one pixel left: 150 by 100 gives (150
    // - 100) / 2 - 1 = 24. A side of 51 yields a square of 50 at 10 - 1 = 9. The text area takes
    // only width and height, so it ignores the slider's position; it starts at half the height,
    // rounded down, and takes the remaining rows, 25 + 26 for a height of 51.
    const Row rows[] = {
        { 0, 0, 150, 150, { -1, 0, 150, 150 }, { 49, 75, 54, 75 } },
        { 0, 0, 50, 50, { -1, 0, 50, 50 }, { 17, 25, 18, 25 } },
        { 0, 0, 150, 100, { 24, 0, 100, 100 }, { 49, 50, 54, 50 } },
        { 10, 20, 51, 51, { 9, 20, 50, 50 }, { 17, 25, 19, 26 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.w) + "x" + juce::String (row.h));
        EXPECT_EQ (myLookAndFeelV1::destinationFor (row.x, row.y, row.w, row.h), row.destination);
        EXPECT_EQ (myLookAndFeelV1::noImageAreaFor (row.w, row.h), row.noImage);
    }
}

TEST (PictureKnob, SkewedSliderStillPicksTheFrameByLinearValue)
{
    myLookAndFeelV1 look;
    look.setSkin ("classic");
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0);
    // The skew moves 0.5 to about 0.5^0.3 = 0.81 of the slider's travel, which would select frame
    // 208. The linear value selects 128, the frame expected below.
    slider.setSkewFactor (0.3);
    slider.setValue (0.5);
    slider.setBounds (0, 0, 50, 50);
    slider.setLookAndFeel (&look);

    const auto drawn = slider.createComponentSnapshot (slider.getLocalBounds());
    slider.setLookAndFeel (nullptr);

    EXPECT_TRUE (samePixels (drawn, expectedKnob ("classic", 50, 128, juce::Colours::transparentBlack)));
}

TEST (PictureKnob, EverySkinShowsItsOwnFramesFromFirstToLast)
{
    // Each skin is a filmstrip of 256 square frames; a knob of the frame's size shows them unscaled.
    const struct
    {
        const char* skin;
        int frameSize;
    } rows[] = {
        { "classic", 50 }, { "universe", 128 }, { "skull", 128 }, { "illuminati", 128 }, { "delorean", 128 }, { "clessidra", 128 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.skin);
        // This height is what makes the strip hold 256 square frames, which the frame offsets in
        // expectedKnob rely on.
        EXPECT_EQ (decodedFilmstrip (row.skin).getHeight(), 256 * row.frameSize);

        myLookAndFeelV1 look;
        look.setSkin (row.skin);
        const auto transparent = juce::Colours::transparentBlack;
        // The background is transparent because the slider is painted on its own, without the
        // white editor behind it.
        EXPECT_TRUE (samePixels (paintedKnob (look, row.frameSize, 0.0), expectedKnob (row.skin, row.frameSize, 0, transparent)));
        EXPECT_TRUE (samePixels (paintedKnob (look, row.frameSize, 1.0), expectedKnob (row.skin, row.frameSize, 255, transparent)));

        // Decoded through the framework's image cache, which keys it by the compiled-in data, so
        // that every knob with this skin shares one decoded picture.
        EXPECT_TRUE (juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int) resourceFor (row.skin)).isValid());
    }

    // An unknown name keeps what was there; a new known one replaces it.
    myLookAndFeelV1 look;
    look.setSkin ("classic");
    // Names are matched with their case, so "Classic" is unknown and the classic skin must stay.
    look.setSkin ("Classic");
    EXPECT_TRUE (samePixels (paintedKnob (look, 50, 1.0), expectedKnob ("classic", 50, 255, juce::Colours::transparentBlack)));
    look.setSkin ("skull");
    // The skull frames are 128 pixels wide, so this comparison also covers scaling down to 50.
    EXPECT_TRUE (samePixels (paintedKnob (look, 50, 1.0), expectedKnob ("skull", 50, 255, juce::Colours::transparentBlack)));
}

TEST (PictureKnob, WithoutASkinItWritesNoImageInWhite)
{
    myLookAndFeelV1 look;
    // On a new look an unknown name leaves no picture to fall back on, which is the state this
    // test needs.
    look.setSkin ("no such skin");

    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setBounds (0, 0, 150, 150);
    slider.setLookAndFeel (&look);
    juce::Image image (juce::Image::ARGB, 150, 150, true);
    {
        juce::Graphics g (image);
        // White text shows up only on a dark ground, so the slider is painted over black here
        // instead of being taken as a snapshot.
        g.fillAll (juce::Colours::black);
        slider.paintEntireComponent (g, false);
    }
    // The Graphics object is gone by now, so drawing has ended before the pixels are read.
    slider.setLookAndFeel (nullptr);

    const auto area = myLookAndFeelV1::noImageAreaFor (150, 150);
    // Pixels brighter than one half are counted apart for the inside and the outside of the text
    // area, which for this size is x 49 to 102 and y 75 to 149.
    int whiteInside = 0, litOutside = 0;

    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 150; ++x)
        {
            const auto brightness = image.getPixelAt (x, y).getBrightness();
            (area.contains (x, y) ? whiteInside : litOutside) += brightness > 0.5f ? 1 : 0;
        }

    // Only a lower bound is asked for, as the exact count depends on the font, while a single
    // bright pixel outside the area fails the test.
    EXPECT_GT (whiteInside, 20);
    EXPECT_EQ (litOutside, 0);
}
