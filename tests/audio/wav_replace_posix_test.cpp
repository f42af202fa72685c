// How the writer replaces a file on POSIX: the access rights it keeps or gives, symbolic
// links, and the flushes around the rename. fsync and rename are stood in for by this
// program's own definitions (the dynamic linker takes them before the C library's), which
// record each call and can fail it on request.
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "audio/temp_folder.h"
#include "audio/wav_io.h"
#include "support/wav_builder.h"

namespace {

// One fsync or rename seen while recording; the tests check order and place through these.
struct Call {
    std::string name;  // "fsync" or "rename"
    std::string path;  // what was flushed, or the rename's source
    std::string to;    // the rename's destination
    mode_t mode = 0;   // the rights of what was flushed
};

struct Recorder {
    bool on = false;
    std::vector<Call> calls;
    // Used once: the fsync override clears it when it fails a call, and folder flushes never
    // consume it.
    int fail_fsync_of_file = 0;  // an errno to fail the next fsync of a regular file with
};

// A function-local static, shared by the fsync and rename overrides and by the tests, and built on
// first use.
Recorder& recorder() {
    static Recorder r;
    return r;
}

// Resolves a descriptor to its path through Linux's /proc/self/fd links; readlink does not add a
// terminator, so the length it returns bounds the string, and a failure gives an empty path.
std::string path_of(int fd) {
    char buffer[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

template <typename F>
F next_definition(const char* name) {
    // RTLD_NEXT finds the next definition after this program's in lookup order, which is the C
    // library's, so the overrides can pass calls on.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    // Looked up once, on the first call, and kept for later calls.
    static const auto real = next_definition<int (*)(int)>("fsync");
    Recorder& r = recorder();
    if (r.on) {
        struct stat info {};
        fstat(fd, &info);
        // The mode is taken before the flush, with 07777 keeping set-ID and sticky bits, so the
        // tests see the rights the file has while still temporary.
        r.calls.push_back({"fsync", path_of(fd), "", info.st_mode & 07777});
        // Only regular files are failed, so a folder flush never uses up the injected error.
        if (S_ISREG(info.st_mode) && r.fail_fsync_of_file != 0) {
            errno = r.fail_fsync_of_file;
            r.fail_fsync_of_file = 0;
            return -1;
        }
    }
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto real = next_definition<int (*)(const char*, const char*)>("rename");
    Recorder& r = recorder();
    if (r.on) {
        // Recorded before the real call, so even a rename that fails shows in the log.
        r.calls.push_back({"rename", from, to, 0});
    }
    return real(from, to);
}

namespace vozelim {
namespace {

namespace fs = std::filesystem;
using test::operator+;

const std::vector<std::uint8_t> kSamples = {1, 0, 2, 0};

mode_t mode_of(const std::string& path) {
    struct stat info {};
    // A failed stat fails the test and the function returns 0 bits, which no expected mode
    // matches.
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Sets the process umask for one scope and restores the earlier mask when destroyed.
class Umask {
  public:
    explicit Umask(mode_t mask) : _saved(umask(mask)) {}
    ~Umask() { umask(_saved); }

  private:
    mode_t _saved;
};

class Recording {
  public:
    Recording() {
        // Clears both the calls and any pending fsync failure from an earlier test before
        // recording starts.
        recorder() = Recorder{};
        recorder().on = true;
    }
    // Only stops recording; the calls stay readable after the scope ends.
    ~Recording() { recorder().on = false; }
    std::vector<Call>& calls() { return recorder().calls; }
};

void write(const std::string& path) {
    // One channel of 16-bit samples at 8000 Hz; the four bytes make a 48-byte file.
    write_wav(path, {1, 2, 8000}, kSamples.data(), kSamples.size());
}

TEST(ReplaceFile, AnExistingFileKeepsItsRightsAndAPrivateOneStaysPrivateThroughout) {
    // Under a umask that would give other rights, so that only keeping them can pass.
    Umask mask(0077);
    // 0444 is a file the writer may not write to, replaced anyway; 0755 checks that execute bits
    // are kept too.
    for (mode_t mode : {0600, 0640, 0604, 0444, 0755}) {
        SCOPED_TRACE(mode);
        test::TempFolder folder;
        const std::string dest = folder.file("dest.wav");
        test::write_bytes(dest, test::text("earlier"));
        ASSERT_EQ(chmod(dest.c_str(), mode), 0);
        Recording recording;
        write(dest);
        EXPECT_EQ(mode_of(dest), mode);
        // 44 header bytes plus the 4 sample bytes.
        EXPECT_EQ(test::read_bytes(dest).size(), 44u + kSamples.size());
        // The temporary file had no other rights than the ones it ends with.
        ASSERT_FALSE(recording.calls().empty());
        // The first recorded call is the flush of the temporary file, made before the rename.
        EXPECT_EQ(recording.calls().front().mode, mode);
        // Only the destination remains, so the temporary file was renamed and none is left.
        EXPECT_EQ(folder.names(), std::vector<std::string>{"dest.wav"});
    }
}

struct Owner {
    uid_t user;
    gid_t group;
    bool operator==(const Owner& other) const { return user == other.user && group == other.group; }
};

Owner owner_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return {info.st_uid, info.st_gid};
}

// A daemon's file rewritten by root (a cron job) must stay the daemon's, or it can no
// longer read it.
TEST(ReplaceFile, RootKeepsAnotherUsersFileTheirsWithItsRights) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    Umask mask(0077);
    // Numeric IDs that need no account on the system.
    const Owner daemon{4321, 4322};
    test::TempFolder folder;
    const std::string dest = folder.file("dest.wav");
    test::write_bytes(dest, test::text("earlier"));
    ASSERT_EQ(chown(dest.c_str(), daemon.user, daemon.group), 0);
    ASSERT_EQ(chmod(dest.c_str(), 02640), 0);  // a set-group-ID bit survives the change of owner
    write(dest);
    EXPECT_EQ(owner_of(dest), daemon);
    EXPECT_EQ(mode_of(dest), 02640u);
    EXPECT_EQ(test::read_bytes(dest).size(), 44u + kSamples.size());
}

// A user who may not give the file away (another user's file in a folder of their own)
// still replaces it, and the new file is theirs.
TEST(ReplaceFile, AUserReplacesAFileTheyMayNotGiveAway) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may act as two other users";
    }
    const Owner user{4321, 4321};
    test::TempFolder folder;
    ASSERT_EQ(chown(folder.path().c_str(), user.user, user.group), 0);
    const std::string dest = folder.file("dest.wav");
    test::write_bytes(dest, test::text("earlier"));
    ASSERT_EQ(chown(dest.c_str(), 4323, 4323), 0);
    ASSERT_EQ(chmod(dest.c_str(), 0644), 0);
    // The child drops to the user while the parent, still root, checks the result afterwards.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 1;
        // setuid comes last because once root is given up, setgroups and setgid would be refused;
        // status stays 1 if any of them fails.
        if (setgroups(0, nullptr) == 0 && setgid(user.group) == 0 && setuid(user.user) == 0) {
            try {
                write(dest);
                status = 0;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                status = 2;
            }
        }
        // _exit leaves without running the test framework's exit handlers in the child.
        _exit(status);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The new file belongs to the user who wrote it, since they cannot give it back to the old
    // owner.
    EXPECT_EQ(owner_of(dest), user);
    // The old file's rights are kept even though its owner could not be.
    EXPECT_EQ(mode_of(dest), 0644u);
    EXPECT_EQ(test::read_bytes(dest).size(), 44u + kSamples.size());
}

TEST(ReplaceFile, ANewFileGetsTheUsualRights) {
    for (mode_t mask : {0022, 0027, 0077}) {
        SCOPED_TRACE(mask);
        Umask set(mask);
        test::TempFolder folder;
        write(folder.file("new.wav"));
        // For example, mask 0027 gives 0666 & ~0027 = 0640.
        EXPECT_EQ(mode_of(folder.file("new.wav")), 0666 & ~mask);
        EXPECT_EQ(owner_of(folder.file("new.wav")), (Owner{geteuid(), getegid()}));
    }
}

TEST(ReplaceFile, WritesThroughSymbolicLinksAndKeepsThem) {
    test::TempFolder folder;
    fs::create_directories(folder.path() / "store");
    const std::string target = folder.file("store/real.wav");
    test::write_bytes(target, test::text("earlier"));
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    // A relative link, then an absolute link to that link, then a link to a file that does not
    // exist yet.
    fs::create_symlink("store/real.wav", folder.path() / "link.wav");  // relative
    fs::create_symlink(folder.path() / "link.wav", folder.path() / "chain.wav");
    fs::create_symlink("store/absent.wav", folder.path() / "dangling.wav");

    for (const char* name : {"link.wav", "chain.wav"}) {
        SCOPED_TRACE(name);
        test::write_bytes(target, test::text("earlier"));
        write(folder.file(name));
        EXPECT_TRUE(fs::is_symlink(folder.path() / name));
        // The link's target receives the new contents while the link itself stays a link.
        EXPECT_EQ(test::read_bytes(target).size(), 44u + kSamples.size());
        EXPECT_EQ(mode_of(target), 0640u);
    }
    // The relative link text is left exactly as it was, not rewritten to an absolute path.
    EXPECT_EQ(fs::read_symlink(folder.path() / "link.wav"), "store/real.wav");

    // A link to nothing yet: its target is made.
    write(folder.file("dangling.wav"));
    EXPECT_TRUE(fs::is_symlink(folder.path() / "dangling.wav"));
    EXPECT_EQ(test::read_bytes(folder.file("store/absent.wav")).size(), 44u + kSamples.size());

    auto names = folder.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"chain.wav", "dangling.wav", "link.wav", "store"}));
    // The store holds real.wav and absent.wav only, so no temporary file is left there.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path() / "store"), {}), 2);
}

TEST(ReplaceFile, FlushesTheFileBeforeTheRenameAndTheFolderAfterIt) {
    test::TempFolder folder;
    fs::create_directories(folder.path() / "store");
    fs::create_symlink("store/real.wav", folder.path() / "link.wav");
    // Canonical, because the paths the overrides read from /proc are fully resolved, with links
    // such as a linked temporary folder followed.
    const fs::path store = fs::canonical(folder.path() / "store");
    Recording recording;
    write(folder.file("link.wav"));
    const std::vector<Call> calls = recording.calls();
    // Exactly three calls: the file flush, the rename, and the folder flush, in that order.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].name, "fsync");
    // The temporary file is made in the link target's folder, so the rename stays within one
    // folder.
    EXPECT_EQ(fs::path(calls[0].path).parent_path(), store);  // beside the target
    EXPECT_EQ(calls[1].name, "rename");
    // The rename moves the same temporary file that was flushed.
    EXPECT_EQ(fs::path(calls[1].path).filename(), fs::path(calls[0].path).filename());
    EXPECT_EQ(fs::canonical(fs::path(calls[1].to).parent_path()), store);
    EXPECT_EQ(fs::path(calls[1].to).filename(), "real.wav");
    EXPECT_EQ(calls[2].name, "fsync");
    EXPECT_EQ(fs::path(calls[2].path), store);
}

TEST(ReplaceFile, AFailedFlushIsReportedAndChangesNothing) {
    test::TempFolder folder;
    const std::string dest = folder.file("dest.wav");
    test::write_bytes(dest, test::text("earlier"));
    Recording recording;
    // Set after Recording, whose constructor resets the recorder and would clear it.
    recorder().fail_fsync_of_file = EIO;
    try {
        write(dest);
        ADD_FAILURE() << "reported success";
    } catch (const WavError& e) {
        // The message names the destination and gives the disk error in the user's language.
        EXPECT_EQ(std::string(e.what()),
                  "Não foi possível gravar " + dest + ": " + "erro de entrada e saída no disco");
    }
    for (const Call& call : recording.calls()) {
        // A failed flush stops the replacement before any rename.
        EXPECT_NE(call.name, "rename");
    }
    EXPECT_EQ(test::read_bytes(dest), test::text("earlier"));
    // The temporary file was removed too.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"dest.wav"});
}

TEST(ScratchFile, IsWrittenInPlaceUnflushedPrivateAndNeverThroughALink) {
    // A 0022 mask would give a new file 0644, so 0600 afterwards shows the scratch file was made
    // private.
    Umask mask(0022);
    test::TempFolder folder;
    const std::string fresh = folder.file("fresh.wav");
    const std::string kept = folder.file("kept.wav");
    test::write_bytes(kept, test::text("earlier contents, longer than the new ones"));
    ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
    {
        Recording recording;
        for (const std::string& path : {fresh, kept}) {
            write_wav(path, {1, 2, 8000}, kSamples.data(), kSamples.size(), Durability::Scratch);
        }
        // Scratch writes neither flush nor rename: they go straight to the destination.
        EXPECT_TRUE(recording.calls().empty());
    }
    EXPECT_EQ(mode_of(fresh), 0600u);
    EXPECT_EQ(mode_of(kept), 0640u);
    // The earlier, longer contents are cut off, not left after the new bytes.
    EXPECT_EQ(test::read_bytes(kept), test::mono16_header(8000, 4) + kSamples);

    const std::string target = folder.file("target.wav");
    test::write_bytes(target, test::text("earlier"));
    fs::create_symlink(target, folder.path() / "link.wav");
    // A scratch write refuses to follow a symbolic link, and the link's target is left untouched.
    EXPECT_THROW(write_wav(folder.file("link.wav"), {1, 2, 8000}, kSamples.data(), kSamples.size(),
                           Durability::Scratch),
                 WavError);
    EXPECT_EQ(test::read_bytes(target), test::text("earlier"));
}

// Many files put in place at once: each file whole on disk before any rename, and each folder
// flushed once after all of them, so that a destination never names a partial file.
TEST(StagedFiles, AreFlushedThenRenamedThenEachFolderFlushedOnce) {
    test::TempFolder folder;
    fs::create_directories(folder.path() / "a");
    fs::create_directories(folder.path() / "b");
    const std::vector<std::string> dests = {folder.file("a/x.wav"), folder.file("b/z.wav"),
                                            folder.file("a/y.wav")};
    test::write_bytes(dests[0], test::text("earlier"));
    Recording recording;
    std::vector<StagedFile> files;
    for (const std::string& dest : dests) {
        files.push_back(stage_wav(dest, {1, 2, 8000}, kSamples.data(), kSamples.size()));
    }
    // Staging makes no flush and no rename, and the destinations stay as they were until commit.
    EXPECT_TRUE(recording.calls().empty());
    EXPECT_EQ(test::read_bytes(dests[0]), test::text("earlier"));
    EXPECT_FALSE(fs::exists(dests[1]));

    // One entry per file, empty for each success; the staged files are consumed.
    EXPECT_EQ(commit_files(files), std::vector<std::string>(3));
    EXPECT_TRUE(files.empty());
    std::vector<std::string> order;
    for (const Call& call : recording.calls()) {
        const bool folder_flush = call.name == "fsync" && fs::is_directory(call.path);
        order.push_back(folder_flush ? "fsync folder " + fs::path(call.path).filename().string()
                                     : call.name);
    }
    // All three file flushes precede every rename, then each folder is flushed once, a before b in
    // the order first met, though a appears twice among the destinations.
    EXPECT_EQ(order, (std::vector<std::string>{"fsync", "fsync", "fsync", "rename", "rename",
                                               "rename", "fsync folder a", "fsync folder b"}));
    for (const std::string& dest : dests) {
        EXPECT_EQ(test::read_bytes(dest), test::mono16_header(8000, 4) + kSamples);
    }
    // a holds x.wav and y.wav and b holds z.wav, so no temporaries remain.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path() / "a"), {}), 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path() / "b"), {}), 1);
}

TEST(StagedFiles, OneThatCannotBeFlushedStaysOutAndOneDroppedLeavesNothing) {
    test::TempFolder folder;
    const std::string first = folder.file("first.wav");
    const std::string second = folder.file("second.wav");
    const std::string dropped = folder.file("dropped.wav");
    test::write_bytes(first, test::text("earlier"));
    test::write_bytes(dropped, test::text("earlier"));
    { StagedFile staged = stage_wav(dropped, {1, 2, 8000}, kSamples.data(), kSamples.size()); }
    std::vector<StagedFile> files;
    files.push_back(stage_wav(first, {1, 2, 8000}, kSamples.data(), kSamples.size()));
    files.push_back(stage_wav(second, {1, 2, 8000}, kSamples.data(), kSamples.size()));
    Recording recording;
    recorder().fail_fsync_of_file = EIO;
    // The injected failure hits the first regular-file flush, the first file's; the second still
    // commits.
    const std::vector<std::string> failures = commit_files(files);
    EXPECT_EQ(failures, (std::vector<std::string>{"Não foi possível gravar " + first + ": " +
                                                      "erro de entrada e saída no disco",
                                                  ""}));
    EXPECT_EQ(test::read_bytes(first), test::text("earlier"));
    EXPECT_EQ(test::read_bytes(second), test::mono16_header(8000, 4) + kSamples);
    // The StagedFile destroyed without being committed left its destination alone and no temporary
    // behind.
    EXPECT_EQ(test::read_bytes(dropped), test::text("earlier"));
    auto names = folder.names();
    std::sort(names.begin(), names.end());
    // Only the three destinations remain, so neither the failed nor the dropped file left a
    // temporary.
    EXPECT_EQ(names, (std::vector<std::string>{"dropped.wav", "first.wav", "second.wav"}));
}

}  // namespace
}  // namespace vozelim
