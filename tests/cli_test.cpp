// Runs the built brindlecast as its callers do, as a separate process, and
// checks its exit status, both output streams and the files it leaves.
// Failures come from the real system: missing directories, /dev/full, a pipe
// without a reader, an unprivileged user, a read-only mount, a file size
// limit, names that Windows forbids, and strace's system-call fault injection.

#include "process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A path from UTF-8 text, and back, whatever the system's own encoding.
fs::path u8path(const std::string& text) {
    return {std::u8string(text.begin(), text.end())};
}
std::string utf8(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return {text.begin(), text.end()};
}

// Absolute, because each run starts in a directory of its own. Under wine
// this also puts the drive that holds the build before the path.
const std::string kBinary = utf8(fs::absolute(BRINDLECAST_BINARY));

// The emulator that runs the target's code on this machine, if the build is
// for another architecture, as words to put before the program.
std::vector<std::string> emulator() {
    std::istringstream text(BRINDLECAST_EMULATOR);
    return {std::istream_iterator<std::string>(text), {}};
}

std::vector<std::string> concat(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The command that starts a brindlecast binary with these arguments.
std::vector<std::string> command(const std::string& binary, std::vector<std::string> args = {}) {
    std::vector<std::string> words = emulator();
    words.push_back(binary);
    words.insert(words.end(), args.begin(), args.end());
    return words;
}
const std::string kUsage = "Usage: brindlecast <input.html> <output.pdf>\n";

// What each C library says for the errors these tests provoke, as
// brindlecast prints it. The library of the build under test picks the
// column, so a wrong word fails wherever it comes from. The Windows column is
// Microsoft's C runtime; where wine's words differ, given as "(wine: ...)",
// or where Windows reports another error number for the case, it asks only
// for the form of a description. docs/contract.md shows this table: the rows
// that differ as a table, the texts every library shares in a sentence.
const std::string kAnyDescription = "<a description>";
struct Texts {
    std::string glibc, musl, darwin, windows;
};
Texts same(const std::string& text) {
    return {text, text, text, text};
}
const std::map<std::string, Texts> kTexts = {
    {"EACCES", same("permission denied")},
    {"EPIPE", same("broken pipe")},
    {"EFBIG", same("file too large")},
    // Windows opens a directory for writing with EACCES.
    {"EISDIR", {"is a directory", "is a directory", "is a directory", "permission denied"}},
    {"ENOENT", same("no such file or directory")},
    {"ENOSPC", same("no space left on device")},
    // Windows reports a path through a file as another error.
    {"ENOTDIR", {"not a directory", "not a directory", "not a directory", kAnyDescription}},
    {"EROFS", same("read-only file system")},
    {"EINVAL", same("invalid argument")},
    {"EDQUOT", {"disk quota exceeded", "quota exceeded", "disc quota exceeded", kAnyDescription}},
    {"EIO", {"input/output error", "I/O error", "input/output error", "input/output error"}},
    {"ELOOP",
     {"too many levels of symbolic links", "symbolic link loop",
      "too many levels of symbolic links", kAnyDescription}},
    // wine reports a name too long as another error.
    {"ENAMETOOLONG",
     {"file name too long", "filename too long", "file name too long",
      "filename too long (wine: file name too long)"}},
    {"EMFILE",
     {"too many open files", "no file descriptors available", "too many open files",
      "too many open files"}},
    {"EBUSY",
     {"device or resource busy", "resource busy", "resource busy",
      "resource device (wine: device or resource busy)"}},
    {"ENXIO",
     {"no such device or address", "no such device or address", "device not configured",
      "no such device or address"}},
    // Linux's EDOTDOT, which macOS knows as ERPCMISMATCH and musl not at all.
    {"73", {"RFS specific error", "errno 73", "RPC version wrong", "errno 73"}},
};

std::string says(const std::string& error) {
    const Texts& texts = kTexts.at(error);
    const std::string libc = BRINDLECAST_LIBC;
    const std::string text = libc == "musl"      ? texts.musl
                             : libc == "darwin"  ? texts.darwin
                             : libc == "windows" ? texts.windows
                                                 : texts.glibc;
    return text.find(" (wine: ") != std::string::npos ? kAnyDescription : text;
}

// docs/contract.md shows the table above to users: each error whose texts
// differ as a row of its table, with "—" for any description, and the texts
// that every library shares in one sentence.
TEST(ErrorTexts, TheContractShowsTheTestsTexts) {
    std::ifstream contract(BRINDLECAST_CONTRACT);
    ASSERT_TRUE(contract) << BRINDLECAST_CONTRACT;
    std::map<std::string, std::vector<std::string>> rows;
    std::set<std::string> shared;
    bool inTable = false;
    for (std::string line; std::getline(contract, line);) {
        if (line == "| error | glibc | musl | macOS | Windows |") inTable = true;
        if (inTable && !line.starts_with("|")) inTable = false;
        if (inTable && !line.starts_with("| error ") && !line.starts_with("|---")) {
            std::vector<std::string> cells;
            const std::string inner = line.substr(2, line.size() - 4);
            for (std::size_t from = 0, at = 0; at != std::string::npos; from = at + 3) {
                at = inner.find(" | ", from);
                cells.push_back(inner.substr(from, at - from));
            }
            rows[cells.front().substr(0, cells.front().find(' '))] = {cells.begin() + 1,
                                                                      cells.end()};
        }
        if (line.starts_with("Every library agrees on ")) {
            std::string sentence = line;
            for (std::string more; std::getline(contract, more) && !more.empty();) {
                sentence += " " + more;
            }
            const std::regex quoted("\"([^\"]+)\"");
            for (auto it = std::sregex_iterator(sentence.begin(), sentence.end(), quoted);
                 it != std::sregex_iterator(); ++it) {
                shared.insert((*it)[1]);
            }
        }
    }
    std::map<std::string, std::vector<std::string>> expectedRows;
    std::set<std::string> expectedShared;
    for (const auto& [error, texts] : kTexts) {
        std::vector<std::string> cells = {texts.glibc, texts.musl, texts.darwin, texts.windows};
        for (std::string& cell : cells) {
            if (cell == kAnyDescription) cell = "—";
        }
        if (std::count(cells.begin(), cells.end(), cells.front()) == 4) {
            expectedShared.insert(cells.front());
        } else {
            expectedRows[error] = cells;
        }
    }
    EXPECT_EQ(rows, expectedRows);
    EXPECT_EQ(shared, expectedShared);
}

// Compares what brindlecast printed with the expected text, in which each
// kAnyDescription stands for one lower-case description.
::testing::AssertionResult printed(const std::string& actual, const std::string& expected) {
    const auto literal = [](const std::string& text) {
        return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    };
    std::string pattern;
    std::size_t from = 0;
    for (std::size_t at; (at = expected.find(kAnyDescription, from)) != std::string::npos;
         from = at + kAnyDescription.size()) {
        pattern += literal(expected.substr(from, at - from)) + "(errno [0-9]+|[a-z][^\n]*)";
    }
    pattern += literal(expected.substr(from));
    if (std::regex_match(actual, std::regex(pattern))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "printed \"" << actual << "\", expected \"" << expected << "\"";
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The document the program must write: the golden file, never the code
// under test.
const std::string document = readFile(BRINDLECAST_TEST_DATA "/placeholder.pdf");

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

unsigned modeOf(const fs::path& path) {
    return static_cast<unsigned>(fs::status(path).permissions() & fs::perms::mask);
}

// Whether a helper program the test needs is on PATH.
bool haveProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path program = fs::path(dir) / name;
        if (fs::is_regular_file(program) &&
            (fs::status(program).permissions() & fs::perms::owner_exec) != fs::perms::none)
            return true;
    }
    return false;
}

bool onLinux() {
    return systemName() == "Linux";
}

// Skips a test that needs what only Unix has: a umask, permission bits that
// bind a user, file size limits, signals.
#define REQUIRE_UNIX(why) \
    if (systemName() == "Windows") GTEST_SKIP() << "Unix only: " << (why)

// Requires a Linux facility that a test uses to make the real fault. Off
// Linux the test is skipped; on Linux CI must run it, so there a missing
// helper fails the test instead of skipping it.
#define REQUIRE_ON_LINUX(condition, why)                                     \
    do {                                                                     \
        if (!onLinux()) GTEST_SKIP() << "Linux only: " << (why);             \
        if (!(condition)) {                                                  \
            const char* ci = std::getenv("CI");                              \
            if (ci != nullptr && std::string(ci) == "true") FAIL() << (why); \
            GTEST_SKIP() << (why);                                           \
        }                                                                    \
    } while (0)

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        do {
            dir = fs::temp_directory_path() / ("brindlecast-cli-" + std::to_string(random()));
        } while (!fs::create_directory(dir));
    }

    void TearDown() override {
        // Undo any locked directory, and any read-only file, which Windows
        // would not remove, so that the tree can be removed.
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const fs::file_type type = entry.symlink_status().type();
            if (type == fs::file_type::directory) {
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
            } else if (type == fs::file_type::regular) {
                fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
            }
        }
        fs::remove_all(dir);
    }

    // Runs the command in the test's directory with standard input, output
    // and error on files there.
    Outcome run(const Launch& launch) {
        const Streams streams{dir / ".stdin", dir / ".stdout", dir / ".stderr"};
        writeFile(streams.in, "<html>standard input is never read</html>\n");
        Outcome outcome;
        outcome.status = runProcess(launch, dir, streams);
        if (outcome.status == kKilledStillRunning) {
            ADD_FAILURE() << "still running after " << launch.timeLimit
                          << " s, so killed: " << ::testing::PrintToString(launch.argv);
        }
        outcome.out = readFile(streams.out);
        outcome.err = readFile(streams.err);
        for (const fs::path& file : {streams.in, streams.out, streams.err}) fs::remove(file);
        return outcome;
    }

    Outcome brindlecast(std::vector<std::string> args) {
        return run(Launch(command(kBinary, std::move(args))));
    }

    // Every name below the test's directory, relative to it.
    std::set<std::string> listing() {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            names.insert(utf8(entry.path().lexically_relative(dir)));
        }
        return names;
    }

    fs::path dir;
};

// ---- Arguments, the output file and each way opening it fails ----

// Makes a symbolic link, where links behave as on Unix. Windows lets only
// some users make them, and under wine one is not followed on open.
void symlink(const fs::path& target, const fs::path& link) {
    if (systemName() == "Windows") {
        throw fs::filesystem_error("no symbolic links on Windows", target, link,
                                   std::make_error_code(std::errc::operation_not_supported));
    }
    fs::create_symlink(target, link);
}

struct Case {
    const char* name;
    std::function<void(const fs::path&)> setup;
    std::vector<std::string> args;
    std::string err;      // the whole of standard error
    const char* written;  // the file that must hold the document, if any
};

void twoPages(const fs::path& d) {
    writeFile(d / "a.html", "<p>a</p>");
    writeFile(d / "b.html", "<p>b</p>");
    writeFile(d / "c.pdf", "not the document");
}

// clang-format off
const std::vector<Case> kCases = {
    {"no_arguments", {}, {}, kUsage, nullptr},
    {"one_argument", {}, {"page.html"}, kUsage, nullptr},
    {"one_argument_naming_an_output", {}, {"out.pdf"}, kUsage, nullptr},
    {"missing_input_is_never_opened", {}, {"page.html", "out.pdf"}, "", "out.pdf"},
    {"extra_arguments_are_ignored", {}, {"a.html", "b.pdf", "c", "d"}, "", "b.pdf"},
    {"options_are_not_parsed", {}, {"--quiet", "a.html", "b.pdf"}, "", "a.html"},
    {"hyphen_is_an_ordinary_file", {}, {"page.html", "-"}, "", "-"},
    {"input_path_is_the_output_path", {}, {"same.pdf", "same.pdf"}, "", "same.pdf"},
    // Nothing expands a wildcard, which the Windows C runtime would do for
    // the program if asked: "*.html" would become a.html b.html, and the
    // document would go over b.html.
    {"wildcards_are_not_expanded", twoPages, {"*.html", "out.pdf", "*"}, "", "out.pdf"},
    {"question_marks_are_not_expanded", twoPages, {"?.html", "out.pdf", "?.pdf"}, "", "out.pdf"},
    {"output_in_a_subdirectory", [](const fs::path& d) { fs::create_directory(d / "sub"); },
     {"page.html", "sub/../sub/out"}, "", "sub/out"},
    {"existing_longer_file_is_truncated",
     [](const fs::path& d) { writeFile(d / "out.pdf", std::string(5000, 'x')); },
     {"page.html", "out.pdf"}, "", "out.pdf"},
    {"symlink_is_followed",
     [](const fs::path& d) { symlink("target.pdf", d / "out.pdf"); },
     {"page.html", "out.pdf"}, "", "target.pdf"},
    {"empty_output_path", {}, {"page.html", ""}, "open : " + says("ENOENT") + "\n", nullptr},
    {"missing_directory", {}, {"page.html", "missing/out.pdf"},
     "open missing/out.pdf: " + says("ENOENT") + "\n", nullptr},
    {"output_is_a_directory", [](const fs::path& d) { fs::create_directory(d / "dir"); },
     {"page.html", "dir"}, "open dir: " + says("EISDIR") + "\n", nullptr},
    {"path_through_a_regular_file", [](const fs::path& d) { writeFile(d / "file", "keep"); },
     {"page.html", "file/out.pdf"}, "open file/out.pdf: " + says("ENOTDIR") + "\n", nullptr},
    {"file_name_too_long", {}, {"page.html", std::string(300, 'n') + ".pdf"},
     "open " + std::string(300, 'n') + ".pdf: " + says("ENAMETOOLONG") + "\n", nullptr},
    {"symlink_loop", [](const fs::path& d) { symlink("out.pdf", d / "out.pdf"); },
     {"page.html", "out.pdf"}, "open out.pdf: " + says("ELOOP") + "\n", nullptr},
    {"dangling_symlink_into_missing_directory",
     [](const fs::path& d) { symlink("gone/out.pdf", d / "out.pdf"); },
     {"page.html", "out.pdf"}, "open out.pdf: " + says("ENOENT") + "\n", nullptr},
    {"names_beyond_ascii", [](const fs::path& d) { fs::create_directory(d / u8path("日本")); },
     {"pagé.html", "日本/é🙂.pdf"}, "", "日本/é🙂.pdf"},
    {"failure_line_echoes_the_path_in_utf8", {}, {"page.html", "nö/日本🙂.pdf"},
     "open nö/日本🙂.pdf: " + says("ENOENT") + "\n", nullptr},
};
// clang-format on

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class CliCase : public Cli, public ::testing::WithParamInterface<Case> {};

TEST_P(CliCase, StatusMessagesAndFiles) {
    const Case& c = GetParam();
    try {
        if (c.setup) c.setup(dir);
    } catch (const fs::filesystem_error& e) {
        GTEST_SKIP() << "cannot set the case up here: " << e.what();
    }
    std::set<std::string> expected = listing();
    std::map<std::string, std::string> before;
    for (const std::string& name : expected) {
        if (fs::symlink_status(dir / u8path(name)).type() == fs::file_type::regular)
            before[name] = readFile(dir / u8path(name));
    }
    if (c.written) {
        expected.insert(c.written);
        before.erase(c.written);
    }

    const Outcome outcome = brindlecast(c.args);

    EXPECT_EQ(outcome.status, c.written ? 0 : 1);
    EXPECT_TRUE(printed(outcome.err, c.err));
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(listing(), expected) << "no other file is created or removed";
    if (c.written) {
        EXPECT_EQ(readFile(dir / u8path(c.written)), document);
    }
    for (const auto& [name, bytes] : before) {
        EXPECT_EQ(readFile(dir / u8path(name)), bytes) << name << " must be left as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(, CliCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cli, UsageLineIgnoresTheInvokedName) {
    const fs::path alias = dir / ("html-to-pdf" + fs::path(kBinary).extension().string());
    fs::copy_file(kBinary, alias);
    // qemu-user gives the program the name that follows its -0.
    const auto renamed = [](const std::string& name, std::vector<std::string> args) {
        if (emulator().empty()) {
            Launch launch(command(kBinary, std::move(args)));
            launch.argv0 = name;
            return launch;
        }
        return Launch(concat(concat(emulator(), {"-0", name, kBinary}), args));
    };
    for (const Launch& launch :
         {Launch(command(utf8(alias), {"page.html"})), renamed("converter", {"page.html"}),
          renamed("/opt/bin/other", {})}) {
        const Outcome outcome = run(launch);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, kUsage);
    }
}

TEST_F(Cli, NewFileModeIs0644LessTheUmaskAndExistingModeIsKept) {
    REQUIRE_UNIX("a umask and permission bits");
    for (const unsigned mask : {0000, 0022, 0027, 0077}) {
        fs::remove(dir / "new.pdf");
        Launch launch(command(kBinary, {"page.html", "new.pdf"}));
        launch.umask = mask;
        const Outcome outcome = run(launch);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(modeOf(dir / "new.pdf"), 0644u & ~mask) << "umask " << mask;
    }
    writeFile(dir / "old.pdf", std::string(700, 'x'));
    fs::permissions(dir / "old.pdf", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(brindlecast({"page.html", "old.pdf"}).status, 0);
    EXPECT_EQ(modeOf(dir / "old.pdf"), 0600u);
    EXPECT_EQ(readFile(dir / "old.pdf"), document);
}

TEST_F(Cli, ASecondRunOverTheFirstsOutputLeavesTheDocument) {
    // The second run takes the first's output as its input as well, so a
    // program that read its input, or appended, would leave other bytes.
    ASSERT_EQ(document.size(), 609u);
    EXPECT_EQ(brindlecast({"a.html", "out.pdf"}).status, 0);
    EXPECT_EQ(brindlecast({"out.pdf", "out.pdf", "extra"}).status, 0);
    EXPECT_EQ(readFile(dir / "out.pdf"), document);
}

TEST_F(Cli, StartsWithoutStandardStreams) {
    REQUIRE_UNIX("descriptors that a process can be started without");
    // The output then takes the lowest free descriptor, 0 when standard
    // input is closed, which is a file like any other.
    const std::vector<std::vector<int>> cases = {{0}, {1}, {2}, {0, 1, 2}};
    for (const std::vector<int>& closed : cases) {
        SCOPED_TRACE(::testing::PrintToString(closed) + " closed");
        fs::remove(dir / "out.pdf");
        Launch launch(command(kBinary, {"page.html", "out.pdf"}));
        launch.closed = closed;
        const Outcome outcome = run(launch);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(readFile(dir / "out.pdf"), document);
    }
    // A failure with nowhere to print it still exits 1.
    Launch launch(command(kBinary, {"page.html", "missing/out.pdf"}));
    launch.closed = {2};
    EXPECT_EQ(run(launch).status, 1);
}

TEST_F(Cli, ANewFileIsWritable) {
    // Windows keeps one read-only attribute where Unix has permission bits:
    // either way its owner must be able to write the new file and remove it.
    ASSERT_EQ(brindlecast({"page.html", "out.pdf"}).status, 0);
    EXPECT_NE(fs::status(dir / "out.pdf").permissions() & fs::perms::owner_write, fs::perms::none)
        << "out.pdf was created read-only";
    std::error_code error;
    fs::remove(dir / "out.pdf", error);
    EXPECT_FALSE(error) << "out.pdf cannot be removed: " << error.message();
}

// ---- Failures of the real system ----

TEST_F(Cli, WriteToAFullDeviceFails) {
    REQUIRE_ON_LINUX(fs::exists("/dev/full"),
                     "/dev/full is needed for a device that is always full");
    const Outcome outcome = brindlecast({"page.html", "/dev/full"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "write /dev/full: " + says("ENOSPC") + "\n");
    EXPECT_EQ(outcome.out, "");
}

TEST_F(Cli, WriteToAPipeWithoutReaderFails) {
    // /dev/stdout reopens the pipe that standard output is.
    REQUIRE_ON_LINUX(fs::exists("/dev/stdout"), "/dev/stdout is needed to name the pipe");
    Launch launch(command(kBinary, {"page.html", "/dev/stdout"}));
    launch.closedPipe = 1;
    const Outcome outcome = run(launch);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "write /dev/stdout: " + says("EPIPE") + "\n");
}

TEST_F(Cli, UsageLineToAPipeWithoutReaderStillExitsOne) {
    REQUIRE_UNIX("the broken-pipe signal");
    Launch launch(command(kBinary, {"page.html"}));
    launch.closedPipe = 2;
    EXPECT_EQ(run(launch).status, 1);
}

TEST_F(Cli, PermissionDeniedLeavesTheExistingFileAlone) {
    // wine, run as root here, does not enforce a read-only file.
    REQUIRE_UNIX("permission bits that bind an unprivileged user");
    fs::create_directory(dir / "locked");
    writeFile(dir / "locked/out.pdf", "earlier contents");
    const auto readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const auto searchable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    fs::permissions(dir / "locked/out.pdf", readable);
    fs::permissions(dir / "locked", readable | searchable);
    Launch launch(command(kBinary, {"page.html", "locked/out.pdf"}));
    if (privileged()) {
        // Root ignores permission bits, so the run drops to an unprivileged
        // user, which must reach both the directory and a copy of the binary.
        REQUIRE_ON_LINUX(haveProgram("setpriv"),
                         "setpriv (util-linux) is needed to drop root's privileges");
        fs::permissions(dir, fs::perms::all, fs::perm_options::replace);
        fs::permissions(dir, fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        fs::copy_file(kBinary, dir / "brindlecast");
        launch.argv = concat({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"},
                             command(utf8(dir / "brindlecast"), {"page.html", "locked/out.pdf"}));
    }
    const Outcome outcome = run(launch);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "open locked/out.pdf: " + says("EACCES") + "\n");
    EXPECT_EQ(readFile(dir / "locked/out.pdf"), "earlier contents");
}

TEST_F(Cli, ReadOnlyFileSystem) {
    REQUIRE_ON_LINUX(haveProgram("unshare"),
                     "unshare (util-linux) is needed for a private read-only mount");
    // Without root a user namespace grants the right to mount.
    std::vector<std::string> unshare = {"unshare", "--mount"};
    if (!privileged()) unshare.emplace_back("--map-root-user");
    std::vector<std::string> probe = unshare;
    probe.emplace_back("true");
    REQUIRE_ON_LINUX(run(Launch(probe)).status == 0,
                     "this machine allows no private mount namespace");

    fs::create_directory(dir / "ro");
    const Outcome outcome = run(Launch(
        concat(concat(unshare, {"sh", "-c", R"(mount -t tmpfs -o ro tmpfs ro && exec "$0" "$@")"}),
               command(kBinary, {"page.html", "ro/out.pdf"}))));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "open ro/out.pdf: " + says("EROFS") + "\n");
}

TEST_F(Cli, ShortWriteThenFileSizeLimitIsAWriteError) {
    REQUIRE_UNIX("a file size limit");
    // The kernel cuts the write short at the limit; the next write fails.
    Launch launch(command(kBinary, {"page.html", "out.pdf"}));
    launch.fileSizeLimit = 100;
    const Outcome outcome = run(launch);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "write out.pdf: " + says("EFBIG") + "\n");
    EXPECT_EQ(readFile(dir / "out.pdf"), document.substr(0, 100));
}

TEST_F(Cli, NamesThatWindowsForbids) {
    if (systemName() != "Windows") GTEST_SKIP() << "Windows only: these are names elsewhere";
    // A file that "a?b.pdf" and "a*b.pdf" would match, were they expanded.
    writeFile(dir / "axb.pdf", "earlier contents");
    for (const std::string c : {"<", ">", "\"", "|", "?", "*"}) {
        const std::string name = "a" + c + "b.pdf";
        const Outcome outcome = brindlecast({"page.html", name});
        EXPECT_EQ(outcome.status, 1) << name;
        EXPECT_EQ(outcome.err, "open " + name + ": " + says("EINVAL") + "\n");
    }
    EXPECT_EQ(listing(), std::set<std::string>{"axb.pdf"}) << "no file is created";
    EXPECT_EQ(readFile(dir / "axb.pdf"), "earlier contents");
}

TEST_F(Cli, AnUnpairedSurrogateNamesNoOtherFile) {
    if (systemName() != "Windows") GTEST_SKIP() << "Windows only: names elsewhere are bytes";
    // "a", the high surrogate U+D800 alone, ".pdf": legal on NTFS, but not
    // valid UTF-16, so that a trip through UTF-8 would make it "a\uFFFD.pdf".
    const std::string lone = "a\xED\xA0\x80.pdf";  // as the launcher passes it on
    const fs::path named =
        dir / std::wstring{L'a', static_cast<wchar_t>(0xD800), L'.', L'p', L'd', L'f'};
    const fs::path other = dir / u8path("a\uFFFD.pdf");
    writeFile(other, "another file");
    // Whether this file system holds such a name: NTFS does, wine does not.
    writeFile(named, "");
    const bool held = fs::exists(named);
    fs::remove(named);

    const Outcome outcome = brindlecast({"page.html", lone});

    EXPECT_EQ(readFile(other), "another file");
    if (held) {
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(readFile(named), document);
    } else {
        // The line shows the name in UTF-8, where U+FFFD stands for the surrogate.
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, "open a\uFFFD.pdf: " + says("ENOENT") + "\n");
    }
}

// A sanitizer build's leak check cannot run under ptrace and would fail the
// traced run.
const std::string kNoLeakCheck = "--env=ASAN_OPTIONS=detect_leaks=0";

// Runs brindlecast under strace with faults injected into the system calls
// that touch the output file, which must not exist yet. strace matches the
// open by the path as passed, and later calls by the descriptor's absolute
// path. A fault must end the run, never make it retry for ever, so a run
// still going after some seconds is killed and fails the test.
Launch underStrace(const fs::path& dir, const std::vector<std::string>& injections) {
    const std::string output = "out.pdf";
    Launch launch(
        {"strace", kNoLeakCheck, "-o", "/dev/null", "-P", output, "-P", utf8(dir / output)});
    for (const std::string& injection : injections) {
        launch.argv.insert(launch.argv.end(), {"-e", "inject=" + injection});
    }
    launch.argv = concat(launch.argv, command(kBinary, {"page.html", output}));
    launch.timeLimit = 30;
    return launch;
}

TEST_F(Cli, ShortWritesAreContinued) {
    REQUIRE_ON_LINUX(haveProgram("strace"), "strace is needed to inject a short write");
    // The injected call reports 100 bytes written without writing any, so the
    // file receives only what the continuation writes: bytes 100 to the end.
    const Outcome outcome = run(underStrace(dir, {"write:retval=100:when=1"}));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(readFile(dir / "out.pdf"), document.substr(100));
}

TEST_F(Cli, InjectedFailures) {
    REQUIRE_ON_LINUX(haveProgram("strace"), "strace is needed to inject system-call failures");
    struct Injected {
        std::vector<std::string> injections;
        std::string err;
    };
    const std::vector<Injected> cases = {
        {{"close:error=EIO"}, "close out.pdf: " + says("EIO") + "\n"},
        {{"write:error=EDQUOT"}, "write out.pdf: " + says("EDQUOT") + "\n"},
        // A write that makes no progress must end the run, not repeat forever.
        {{"write:retval=0"}, "write out.pdf: " + says("ENOSPC") + "\n"},
        {{"open,openat:error=4000"}, "open out.pdf: errno 4000\n"},
        // A number inside the range that the C library knows but that names no error.
        {{"write:error=41"}, "write out.pdf: errno 41\n"},
        {{"write:error=73"}, "write out.pdf: " + says("73") + "\n"},
        {{"write:error=4001"}, "write out.pdf: errno 4001\n"},
        {{"open,openat:error=EMFILE"}, "open out.pdf: " + says("EMFILE") + "\n"},
        {{"open,openat:error=ENXIO"}, "open out.pdf: " + says("ENXIO") + "\n"},
        {{"close:error=EBUSY"}, "close out.pdf: " + says("EBUSY") + "\n"},
        // After a failed write the close's own failure is not reported.
        {{"write:error=ENOSPC", "close:error=EIO"}, "write out.pdf: " + says("ENOSPC") + "\n"},
    };
    for (const Injected& c : cases) {
        SCOPED_TRACE(c.injections.front());
        fs::remove(dir / "out.pdf");
        const Outcome outcome = run(underStrace(dir, c.injections));
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(outcome.out, "");
    }
}

TEST_F(Cli, TouchesNothingButTheOutputFile) {
    REQUIRE_ON_LINUX(haveProgram("strace"), "strace is needed to watch the system calls");
    writeFile(dir / "page.html", "<html></html>");
    const Outcome outcome = run(Launch(
        concat({"strace", kNoLeakCheck, "-f", "-o", utf8(dir / "trace"), "-e", "trace=%file,%desc"},
               command(kBinary, {"page.html", "out.pdf"}))));
    EXPECT_EQ(outcome.status, 0);
    const std::string trace = readFile(dir / "trace");
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("execve(") != std::string::npos) continue;
        EXPECT_EQ(line.find("page.html"), std::string::npos) << line;
        EXPECT_EQ(line.find("(0,"), std::string::npos) << "standard input used: " << line;
        EXPECT_EQ(line.find("(1,"), std::string::npos) << "standard output used: " << line;
    }
    // The open must write only, create, truncate, and give a new file mode
    // 0644 before the umask; other flags, such as O_CLOEXEC or musl's
    // O_LARGEFILE, change nothing that a caller sees.
    std::smatch call;
    ASSERT_TRUE(std::regex_search(trace, call, std::regex(R"("out.pdf", ([A-Z_|]+), (0[0-7]*)\))")))
        << "no open of out.pdf with a mode:\n"
        << trace;
    std::set<std::string> flags;
    std::istringstream words(call[1].str());
    for (std::string flag; std::getline(words, flag, '|');) flags.insert(flag);
    for (const std::string needed : {"O_WRONLY", "O_CREAT", "O_TRUNC"}) {
        EXPECT_TRUE(flags.contains(needed)) << call[0] << " lacks " << needed;
    }
    EXPECT_EQ(call[2].str(), "0644") << call[0];
}

}  // namespace
