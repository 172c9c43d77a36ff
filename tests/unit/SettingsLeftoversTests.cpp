/*
 * Fills a scratch folder with entries whose names resemble settings temporaries, has
 * SettingsLeftovers::remove clear it by prefix and suffix, and compares what is gone and what is
 * reported with a table. The same table drives creation, checking and the final clean-up. A folder
 * that does not exist must give an empty list.
 */
#include "standalone/SettingsLeftovers.h"
#include "state/FileKind.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>

TEST (SettingsLeftovers, RemovesOnlyRegularFilesNamedLikeTheSettingsTemporaries)
{
    ScratchFolder scratch;
    const std::filesystem::path folder (scratch.getFolder().getFullPathName().toStdString());
    // The target of the symbolic link below. It must survive, which shows that the link was not
    // followed.
    std::ofstream (folder / "elsewhere") << "another program's";

    enum Kind
    {
        regularFile,
        subfolder,
        symbolicLink
    };
    const struct
    {
        std::string name;
        Kind kind;
        bool removed;
    } rows[] = {
        { "Velmora_temp5f3a91c2.settings", regularFile, true },
        { "Velmora_temp.settings", regularFile, true },
        { "Velmora.settings", regularFile, false },
        { "Velmora_temp5f3a91c2.settings.bak", regularFile, false },
        { "Velmora_tempdir.settings", subfolder, false },
#if ! JUCE_WINDOWS
        // A name that is not UTF-8, which the framework's listing reads past the end of.
        { "Velmora_temp\xe9\xff.settings", regularFile, true },
        { "velmora_temp1.settings", regularFile, false },
        { "Velmora_templink.settings", symbolicLink, false },
#endif
    };

    for (const auto& row : rows)
    {
        const auto path = folder / row.name;

        // The regular files in the table get the same cut-off text, so their outcomes differ by
        // name alone.
        if (row.kind == regularFile)
            std::ofstream (path) << "<PROPERTIES><VALUE name=\"filterState\" val=\"12";
        else if (row.kind == subfolder)
            std::filesystem::create_directory (path);
        else
            std::filesystem::create_symlink (folder / "elsewhere", path);
    }

    auto removed = SettingsLeftovers::remove (scratch.getFolder(), "Velmora_temp", ".settings");
    juce::StringArray expected;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (FileKind::printable (row.name));
        const auto path = folder / row.name;
        // symlink_status looks at the entry itself; a plain exists would follow the link and
        // answer for its target.
        EXPECT_EQ (std::filesystem::exists (std::filesystem::symlink_status (path)), ! row.removed);

        if (row.removed)
            expected.add (FileKind::printable (path.string()));
    }

    EXPECT_TRUE (std::filesystem::exists (folder / "elsewhere"));
    // A folder is listed in no fixed order, so both lists are sorted before they are compared.
    removed.sort (false);
    expected.sort (false);
    EXPECT_EQ (removed, expected);

    // The framework's clean-up of the scratch folder lists it too: what is left goes first.
    for (const auto& row : rows)
        std::filesystem::remove_all (folder / row.name);

    EXPECT_TRUE (SettingsLeftovers::remove (scratch.getChildFile ("missing"), "Velmora_temp", ".settings").isEmpty());
}
