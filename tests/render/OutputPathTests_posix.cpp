// The output named by bytes and resolved by the system: names that are not UTF-8, ".." after a
// linked folder, a leading "~", and the refusals the system would make at the end, made first.

#include "tests/render/RenderFixtures.h"
#include "tools/render/RenderError.h"
#include "tools/render/RenderTool.h"

#include <gtest/gtest.h>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <linux/fs.h>
#include <map>
#include <optional>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    namespace fs = std::filesystem;

    /** What is at a path, as far as a write could change it, by its name's bytes. */
    struct Entry
    {
        fs::file_type type;
        std::string linksTo;
        std::uintmax_t size;
        fs::file_time_type modified;
        ino_t inode;

        bool operator== (const Entry& other) const
        {
            return type == other.type && linksTo == other.linksTo && size == other.size && modified == other.modified && inode == other.inode;
        }
    };

    std::map<std::string, Entry> snapshot (const fs::path& folder)
    {
        std::map<std::string, Entry> entries;

        for (const auto& item : fs::recursive_directory_iterator (folder))
        {
            struct stat info
            {
            };
            lstat (item.path().c_str(), &info);
            const auto type = item.symlink_status().type();
            const auto isFolder = type == fs::file_type::directory;
            const auto isLink = type == fs::file_type::symlink;
            entries[fs::relative (item.path(), folder).string()] = { type, isLink ? fs::read_symlink (item.path()).string() : std::string(),
                                                                     isFolder || isLink ? 0 : fs::file_size (item.path()),
                                                                     isFolder || isLink ? fs::file_time_type() : fs::last_write_time (item.path()),
                                                                     isFolder ? 0 : info.st_ino };
        }

        return entries;
    }

    void writeFile (const fs::path& file, mode_t mode = 0644)
    {
        fs::create_directories (file.parent_path());
        const auto fd = open (file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::write (fd, "an earlier take", 15);
        fchmod (fd, mode);
        close (fd);
    }

    /** Sets or clears a file's immutable or append-only flag; false where the file system or the
        user may not. */
    bool setFlag (const fs::path& file, int flag, bool on)
    {
        const auto fd = open (file.c_str(), O_RDONLY | O_NONBLOCK);
        int flags = 0;
        const auto done =
            fd >= 0 && ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0 && ((flags = on ? flags | flag : flags & ~flag), ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0);

        if (fd >= 0)
            close (fd);

        return done;
    }

    /** Runs velmora-render in-process from `folder` as the user `user` (as itself when nullopt). */
    struct Run
    {
        int code = -1;
        std::string err;
        int polls = 0;
    };

    Run render (const fs::path& folder, std::vector<std::string> arguments, std::optional<uid_t> user)
    {
        std::ostringstream out, err;
        Run result;
        RenderTool::Environment environment { out, err, false, juce::File (folder.string()), [&result] { return ++result.polls < 0; } };

        if (user.has_value() && seteuid (*user) != 0)
            return result;

        result.code = RenderTool::run (arguments, environment);

        if (user.has_value())
            seteuid (0);

        result.err = err.str();
        return result;
    }
}

TEST (OutputPaths, TheSystemResolvesTheNameAndRefusalsComeBeforeRendering)
{
    // Each row prepares the folder `c` in the scratch folder (the working folder of the run) and
    // names what --out gets. An accepted render writes exactly `written` (relative to the scratch
    // folder) and nothing else; a refused one changes nothing and says why, before any audio is
    // rendered: the render asks whether to stop once a block, and a refused run asks only while
    // it reads the MIDI file.
    ScratchFolder scratch;
    const fs::path root (scratch.getFolder().getFullPathName().toStdString());
    const auto a4 = midiFileBytes (0, 480, { { noteOnAt (0, 69), noteOffAt (960, 69) } });
    const auto isRoot = geteuid() == 0;
    int pipeEnds[2] = { -1, -1 };
    std::vector<std::pair<fs::path, int>> flagged;   // to clear before the folder goes

    const auto flag = [&flagged] (const fs::path& file, int which) -> std::string
    {
        if (! setFlag (file, which, true))
            return "this file system or user may not set a file's immutable or append-only flag (as chattr does)";

        flagged.push_back ({ file, which });
        return {};
    };

    // A small file system of its own on `c`, unmounted at the end of the row.
    std::optional<fs::path> mounted;
    const auto mountTmpfs = [&mounted] (const fs::path& c, const char* options) -> std::string
    {
        if (mount ("velmora-test", c.c_str(), "tmpfs", 0, "size=64k") != 0)
            return std::string ("a private file system cannot be mounted here: ") + std::strerror (errno);

        mounted = c;
        return std::strcmp (options, "ro") == 0 ? (mount (nullptr, c.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0 ? "" : "no read-only remount")
                                                : "";
    };

    using Setup = std::function<std::string (const fs::path& c)>;   // why the row cannot be made here, or empty
    const Setup nothing = [] (const fs::path&) { return std::string(); };

    const struct Row
    {
        const char* name;
        Setup setup;
        std::string out;
        std::vector<std::string> extra;
        std::string written;   // empty: refused with exit code 8
        const char* because = "";
        std::optional<uid_t> user = std::nullopt;
        bool whileRendering = false;   // a failure that only writing can meet
    } rows[] = {
        { "a name that is not UTF-8, beside a file named as its first bytes",
          [] (auto& c)
          {
              writeFile (c / "x");
              return std::string();
          },
          "c/x\x80y.wav",
          {},
          "c/x\x80y.wav" },
        { "a Latin-1 name", nothing, "c/caf\xe9.wav", {}, "c/caf\xe9.wav" },
        { "a folder whose name is not UTF-8",
          [] (auto& c)
          {
              fs::create_directory (c / "d\xe9");
              return std::string();
          },
          "c/d\xe9/o.wav",
          {},
          "c/d\xe9/o.wav" },
        { "'..' after a linked folder",
          [] (auto& c)
          {
              // lnk -> far/deep, so lnk/.. is far, not c.
              fs::create_directories (c / "far/deep");
              fs::create_directory_symlink ("far/deep", c / "lnk");
              writeFile (c / "victim.wav", 0600);
              writeFile (c / "far/victim.wav");
              return std::string();
          },
          "c/lnk/../victim.wav",
          {},
          "c/far/victim.wav" },
        { "a name that starts with '~'", nothing, "~draft.wav", {}, "~draft.wav" },
        { "'~root/' is a folder of that name here", nothing, "~root/x.wav", {}, "", "the folder '" },
        { "a name of 256 bytes", nothing, "c/" + std::string (252, 'n') + ".wav", {}, "", "File name too long" },
        { "a read-only file system", [&] (auto& c) { return mountTmpfs (c, "ro"); }, "c/new.wav", {}, "", "Read-only file system" },
        { "a file system that fills while rendering, over an earlier take",
          [&] (auto& c)
          {
              if (auto why = mountTmpfs (c, "rw"); ! why.empty())
                  return why;

              writeFile (c / "old.wav");
              return std::string();
          },
          "c/old.wav",
          {},
          "",
          "No space left on device",
          std::nullopt,
          true },
        { "a file where a folder should be",
          [] (auto& c)
          {
              writeFile (c / "file");
              return std::string();
          },
          "c/file/o.wav",
          {},
          "",
          "Not a directory" },
        { "a pipe reached through /proc",
          [&pipeEnds] (auto&) { return pipe (pipeEnds) == 0 ? std::string() : std::string ("no pipe"); },
          "/proc/self/fd/" + std::to_string (1),
          {},
          "",
          "a pipe" },
        { "an immutable file, --force",
          [&] (auto& c)
          {
              writeFile (c / "old.wav");
              return flag (c / "old.wav", FS_IMMUTABLE_FL);
          },
          "c/old.wav",
          { "--force" },
          "",
          "immutable" },
        { "an append-only file",
          [&] (auto& c)
          {
              writeFile (c / "old.wav");
              return flag (c / "old.wav", FS_APPEND_FL);
          },
          "c/old.wav",
          {},
          "",
          "append-only" },
        { "another user's file in a sticky folder",
          [isRoot] (auto& c)
          {
              if (! isRoot)
                  return std::string ("making a file of another user needs root");

              // The folder and the file are root's; the render runs as nobody, who may write the
              // file but not replace it.
              fs::permissions (c, fs::perms::all | fs::perms::sticky_bit);
              fs::permissions (c.parent_path(), fs::perms::all);
              writeFile (c / "theirs.wav", 0666);
              writeFile (c / "a4.mid", 0644);
              return std::string();
          },
          "c/theirs.wav",
          {},
          "",
          "sticky",
          65534 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto c = root / "c";
        fs::remove_all (c);
        fs::remove (root / "~draft.wav");
        fs::create_directory (c);

        auto out = row.out;

        if (const auto why = row.setup (c); ! why.empty())
        {
            std::cout << "[ skipped  ] " << row.name << ": " << why << std::endl;
            continue;
        }

        // The pipe row names the write end of a fresh pipe.
        if (pipeEnds[1] >= 0)
            out = "/proc/self/fd/" + std::to_string (pipeEnds[1]);

        const auto midi = row.user.has_value() ? root / "c/a4.mid" : root / "a4.mid";
        scratch.write ("a4.mid", a4);

        if (row.user.has_value())
            scratch.getChildFile ("c/a4.mid").replaceWithData (a4.getData(), a4.getSize());

        std::vector<std::string> arguments { midi.string(), "--out", out, "--quiet" };
        arguments.insert (arguments.end(), row.extra.begin(), row.extra.end());

        const auto before = snapshot (root);
        const auto run = render (root, arguments, row.user);
        auto after = snapshot (root);

        for (auto& end : pipeEnds)
            if (end >= 0)
                close (std::exchange (end, -1));

        // Folders may change their time: a temporary file came and went, or a replaced file.
        const auto withoutFolderTimes = [] (auto entries)
        {
            for (auto& [path, entry] : entries)
                if (entry.type == fs::file_type::directory)
                    entry.modified = {};

            return entries;
        };

        if (row.written.empty())
        {
            EXPECT_EQ (run.code, (int) ExitCode::unwritableOutput) << run.err;

            if (row.whileRendering)
            {
                EXPECT_TRUE (withoutFolderTimes (after) == withoutFolderTimes (before)) << "the folder changed";
            }
            else
            {
                EXPECT_TRUE (after == before) << "the folder changed";
            }

            EXPECT_NE (run.err.find ("velmora-render: cannot write '"), std::string::npos) << run.err;
            EXPECT_NE (run.err.find (row.because), std::string::npos) << run.err;
            if (row.whileRendering)
            {
                EXPECT_GT (run.polls, 10) << "refused before rendering";
            }
            else
            {
                EXPECT_LT (run.polls, 10) << "refused only after rendering";
            }
        }
        else
        {
            ASSERT_EQ (run.code, 0) << run.err;
            ASSERT_EQ (after.count (row.written), 1u) << "not written where the system resolves the name";
            EXPECT_GT (after[row.written].size, 44u);

            // Nothing else changed; a replaced file has a new inode.
            after.erase (row.written);
            auto expected = before;
            expected.erase (row.written);
            EXPECT_TRUE (withoutFolderTimes (after) == withoutFolderTimes (expected)) << "something else changed";
        }

        for (const auto& [file, which] : flagged)
            setFlag (file, which, false);

        flagged.clear();

        if (mounted.has_value())
            umount (mounted->c_str());

        mounted.reset();
    }

    // The names that the framework cannot list, before the scratch folder goes.
    fs::remove_all (root / "c");
}
