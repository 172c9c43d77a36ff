#include "tests/host/PluginFormats.h"

/** The built binary itself, as the dynamic loader of a host process sees it. */
class PluginBinaryTest : public ::testing::TestWithParam<FormatUnderTest>
{
};

// A host process often holds several plug-ins built on the framework, each with its own copy. A
// binary that exports its copy's symbols shares some of them with the others (the static objects
// of inline functions are bound once for the whole process, whatever RTLD_LOCAL says), so one
// plug-in's code ends up working on another's data.
TEST_P (PluginBinaryTest, ExportsItsEntryPointButNotItsFrameworkCopy)
{
    const auto& format = GetParam();
    const auto path = format.binary().getFullPathName();

    juce::DynamicLibrary library;
    ASSERT_TRUE (library.open (path)) << path;

    EXPECT_NE (library.getFunction (format.entryPoint), nullptr) << format.entryPoint;

    for (const auto* frameworkSymbol : { "_ZN4juce11SystemStats14getJUCEVersionEv",      // juce::SystemStats::getJUCEVersion()
                                         "_ZN4juce3var8Instance16attributesStringE" })   // juce::var::Instance::attributesString
        EXPECT_EQ (library.getFunction (frameworkSymbol), nullptr) << frameworkSymbol << " is exported";
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginBinaryTest, ::testing::ValuesIn (formatsUnderTest()), formatTestName);
