/*
 * Runs the file dialog against small shell scripts named zenity and kdialog, which the tests put
 * into temporary folders and pass as the places to search. Most scripts write down their arguments
 * and play back a fixed answer and exit code, so a test can check both the command line that was
 * built and the choice read from the output. The result is polled for until it is a list of picked
 * paths, a cancel or an error. A script has to be in place before the dialog is opened, since
 * opening fails at once when no program is found.
 */
#include "platform/file_dialog.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "fixtures/temp_dir.hpp"
#include "fixtures/wait.hpp"

namespace skelvane::platform {
namespace {

using testing::TempDir;

// A stand-in dialog program: records its arguments one a line, prints
// `answer` and exits with `code`.
void write_dialog(const std::filesystem::path& program, const std::filesystem::path& record, std::string_view answer,
                  int code) {
    // The answer and the record's path stand in single quotes inside the script, so neither may
    // hold a single quote. The script's printf adds no line feed to the answer, which leaves the
    // line ends to the caller. Each run overwrites the record, so it shows the latest call alone.
    testing::write_file(program,
                        "#!/bin/sh\n"
                        "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                            record.string() + "'\nprintf '%s' '" + std::string(answer) + "'\nexit " +
                            std::to_string(code) + "\n");
    // Without the execute bit the script could not be started as a program.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
}

// The assignment inside the condition keeps the answer from the poll that ended the wait. If none
// comes in time, the expectation fails and Cancelled is returned, so the caller still has a value
// to look at.
FileChoice wait_for(OpenFileDialog& dialog) {
    std::optional<FileChoice> choice;
    EXPECT_TRUE(testing::wait_until([&] { return (choice = dialog.poll()).has_value(); }));
    return choice.value_or(file_choice::Cancelled{});
}

const OpenFileRequest REQUEST{"Приватный ключ", "/home/u/.ssh"};

TEST(OpenFileDialog, ZenityGetsAnArgumentVectorAndItsPathComesBack) {
    TempDir dir;
    std::filesystem::create_directory(dir / "bin");
    // A shell would split this name at the spaces and the semicolon. It has to come back as one
    // path.
    const std::filesystem::path key = dir / "id_ed25519 ; rm -rf ~";
    // The file must exist, because an answer that names a missing path becomes an error.
    testing::write_file(key, "key");
    write_dialog(dir / "bin/zenity", dir / "args", key.string() + "\n", 0);
    // The first folder does not exist, so the search has to move on to the second.
    const std::vector<std::filesystem::path> folders{dir / "missing", dir / "bin"};
    // The callback arrives without a poll from this thread, hence an atomic counter.
    std::atomic<int> answered = 0;
    auto dialog = OpenFileDialog::open(REQUEST, folders, [&] { ++answered; });
    ASSERT_TRUE(dialog) << dialog.error().render();
    // Its end is told to whoever waits for it, before anything polls.
    ASSERT_TRUE(testing::wait_until([&] { return answered == 1; }));
    const FileChoice choice = wait_for(*dialog);
    ASSERT_TRUE(std::holds_alternative<file_choice::Picked>(choice));
    EXPECT_EQ(std::get<file_choice::Picked>(choice).paths, std::vector{key});
    // The title stays one argument despite its space, and the start folder gains a trailing slash,
    // which makes zenity open inside it instead of preselecting it by name.
    EXPECT_EQ(dir.read("args"), "--file-selection\n--title=Приватный ключ\n--filename=/home/u/.ssh/\n");
    // The answer stays once it has come.
    EXPECT_TRUE(dialog->poll().has_value());
}

TEST(OpenFileDialog, KdialogWhenThereIsNoZenity) {
    TempDir dir;
    // The script answers with its own path, a file that is sure to exist.
    write_dialog(dir / "kdialog", dir / "args", (dir / "kdialog").string() + "\n", 0);
    const std::vector<std::filesystem::path> folders{dir.path()};
    auto dialog = OpenFileDialog::open({"Приватный ключ", std::nullopt}, folders);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(std::holds_alternative<file_choice::Picked>(wait_for(*dialog)));
    // The title takes two arguments here, where zenity has it joined by an equals sign. With no
    // start folder in the request, no argument stands for it.
    EXPECT_EQ(dir.read("args"), "--title\nПриватный ключ\n--getopenfilename\n");
}

TEST(OpenFileDialog, SeveralFilesOrAFolderEachOfWhichExists) {
    TempDir dir;
    testing::write_file(dir / "a b.txt", "a");
    testing::write_file(dir / "tree/c.txt", "c");
    const std::vector<std::filesystem::path> folders{dir.path()};
    struct Case {
        const char* program;
        PickKind kind;
        std::string answer;
        std::string args;
        std::vector<std::filesystem::path> picked;
    };
    // The answers differ in their line ends: a final line feed, a CRLF, a blank line in between,
    // or none at all, and each must give clean paths. In the first row the separator argument is
    // itself a line feed, so the record shows an empty line after it. That row also accepts a
    // folder among the picked files.
    const Case cases[] = {
        {"zenity", PickKind::Files, (dir / "a b.txt").string() + "\n" + (dir / "tree").string() + "\n",
         "--file-selection\n--title=Загрузить файлы\n--multiple\n--separator=\n\n",
         {dir / "a b.txt", dir / "tree"}},
        {"zenity", PickKind::Folder, (dir / "tree").string() + "\r\n",
         "--file-selection\n--title=Загрузить файлы\n--directory\n", {dir / "tree"}},
        {"kdialog", PickKind::Files, (dir / "a b.txt").string() + "\n\n" + (dir / "tree/c.txt").string(),
         "--title\nЗагрузить файлы\n--multiple\n--separate-output\n--getopenfilename\n",
         {dir / "a b.txt", dir / "tree/c.txt"}},
        {"kdialog", PickKind::Folder, (dir / "tree").string(), "--title\nЗагрузить файлы\n--getexistingdirectory\n",
         {dir / "tree"}},
    };
    for (const Case& c : cases) {
        // A zenity left from an earlier row would be found in place of kdialog. Removing a file
        // that is not there is no error, so the first pass is fine.
        std::filesystem::remove(dir / "zenity");
        write_dialog(dir / c.program, dir / "args", c.answer, 0);
        auto dialog = OpenFileDialog::open({"Загрузить файлы", std::nullopt, c.kind}, folders);
        ASSERT_TRUE(dialog);
        const FileChoice choice = wait_for(*dialog);
        ASSERT_TRUE(std::holds_alternative<file_choice::Picked>(choice)) << c.answer;
        EXPECT_EQ(std::get<file_choice::Picked>(choice).paths, c.picked);
        EXPECT_EQ(dir.read("args"), c.args);
    }

    // A path that is not there fails the whole answer.
    write_dialog(dir / "kdialog", dir / "args", (dir / "a b.txt").string() + "\n" + (dir / "gone").string(), 0);
    auto dialog = OpenFileDialog::open({"Загрузить файлы", std::nullopt, PickKind::Files}, folders);
    ASSERT_TRUE(dialog);
    const FileChoice missing = wait_for(*dialog);
    ASSERT_TRUE(std::holds_alternative<Error>(missing));
    // One of the two paths exists, yet no partial list is given. The error names the program, the
    // path and the system's reason.
    EXPECT_EQ(std::get<Error>(missing).render(), "kdialog: " + (dir / "gone").string() + ": No such file or directory");
}

TEST(OpenFileDialog, ExitOneIsACancelAndOtherFailuresAreErrors) {
    TempDir dir;
    const std::vector<std::filesystem::path> folders{dir.path()};
    write_dialog(dir / "zenity", dir / "args", "", 1);
    auto cancelled = OpenFileDialog::open(REQUEST, folders);
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(std::holds_alternative<file_choice::Cancelled>(wait_for(*cancelled)));

    // The same script is replaced by one that exits with 5, so the exit code is all that differs
    // from the cancel above.
    write_dialog(dir / "zenity", dir / "args", "", 5);
    auto broken = OpenFileDialog::open(REQUEST, folders);
    ASSERT_TRUE(broken);
    const FileChoice failed = wait_for(*broken);
    ASSERT_TRUE(std::holds_alternative<Error>(failed));
    EXPECT_EQ(std::get<Error>(failed).render(), "zenity: код выхода 5");
}

TEST(OpenFileDialog, NeitherProgramIsAnError) {
    TempDir dir;
    const std::vector<std::filesystem::path> folders{dir.path()};
    // The folder exists but is empty, and the failure comes from opening, not from a later poll.
    auto dialog = OpenFileDialog::open(REQUEST, folders);
    ASSERT_FALSE(dialog);
    EXPECT_EQ(dialog.error().render(), "Не найдена программа выбора файла (zenity или kdialog)");
}

TEST(OpenFileDialog, ClosingAnOpenDialogEndsItsProgram) {
    TempDir dir;
    // exec keeps the process id, so the number written down is that of the sleep itself, the
    // process that has to go away.
    testing::write_file(dir / "zenity", "#!/bin/sh\necho $$ > '" + (dir / "pid").string() + "'\nexec sleep 600\n");
    std::filesystem::permissions(dir / "zenity", std::filesystem::perms::owner_all);
    const std::vector<std::filesystem::path> folders{dir.path()};
    std::string pid;
    std::atomic<int> answered = 0;
    {
        auto dialog = OpenFileDialog::open(REQUEST, folders, [&] { ++answered; });
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(testing::wait_until([&] { return std::filesystem::exists(dir / "pid"); }));
        // The shell creates the file before echo fills it, so its existence alone does not mean
        // that the number can be read.
        ASSERT_TRUE(testing::wait_until([&] { return !(pid = dir.read("pid")).empty(); }));
        EXPECT_FALSE(dialog->poll());
    }
    // echo ended the number with a line feed, which would spoil the /proc path below.
    pid.pop_back();
    // An ended process keeps its /proc entry until its parent has waited for it, so this checks
    // that it was reaped as well as stopped.
    EXPECT_TRUE(testing::wait_until([&] { return !std::filesystem::exists("/proc/" + pid); }));
    // Nobody is told about a dialog that was closed.
    EXPECT_EQ(answered, 0);
}

}  // namespace
}  // namespace skelvane::platform
