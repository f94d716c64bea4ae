// An update staged by a user who may not write the program folder, taken over by root: root
// verifies the staged control file and every file again and copies only what it checked.
#include "desktop/core/update/file_digest.h"
#include "desktop/core/update/staged_update.h"
#include "desktop/core/update/update_control.h"
#include "desktop/core/update/update_script.h"
#include "desktop/core/update/update_signature.h"
#include "desktop/core/update/update_steps.h"
#include "platform/elevation/elevation.h"
#include "update_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace desktop::update;
using namespace update_testing;

namespace {

// Every entry below a folder: files with their content, links and folders marked.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // The map is keyed and sorted by relative path, so two snapshots compare equal whatever order
    // the iterator walked the folders in. Owners and modes are not recorded; statOf() is there for
    // those.
    QMap<QString, QByteArray> entries;
    // System makes the listing include fifos and broken links, and Hidden the dot files, so a
    // stray entry of such a kind cannot slip past a comparison.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // The link test has to come first: isDir() and readFile() follow links, so a link would
        // otherwise be recorded as whatever it points to.
        entries.insert(QDir(folder).relativeFilePath(path), info.isSymLink() ? "link"
                                                            : info.isDir()   ? "folder"
                                                                             : readFile(path));
    }
    return entries;
}

// lstat reports a link itself instead of its target, so a link left in place of a copied file
// would show in the mode. The `struct` is needed because stat is also a function's name.
struct stat statOf(const QString &path)
{
    struct stat st
    {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << qPrintable(path);
    return st;
}

// Builds one temporary tree per test: `program` holds the installed 1.0, `server` the published
// 1.1, `user/Update` the finished download, and update_key.pem lies beside them. Tests spoil parts
// of that tree and then call runTask().
class StagedUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "taking a staged update over makes root-owned files";
        writeFile(program("VeriDane"), "program version 1.0");
        ::chmod(QFile::encodeName(program("VeriDane")).constData(), 0755);
        writeFile(program("Language/VeriDane_EN.qm"), "english 1.0");
        writeFile(keyFile(), keys_.publicPem);
        // The temporary QSettings writes the file when it is destroyed at the end of this
        // statement, so the ini is on disk before the snapshot below. runTask() passes no key; the
        // task has to find it through this setting.
        QSettings(program("veridane.ini"), QSettings::IniFormat)
            .setValue("Update/PublicKeyFile", keyFile());
        // Must follow the last write to the program folder, because the refusal test expects
        // exactly this state after a refused run.
        installed_ = snapshot(program());
        server_.publish("1.1", {{"VeriDane", "program version 1.1"},
                                {"Language/VeriDane_EN.qm", "english 1.1"}});
        // The user's download: files the user owns, in a folder the user owns.
        const CheckResult offer = checkForUpdate(folderFetcher(dir_.filePath("server")),
                                                 updateSource(false), keys_.publicPem, "1.0");
        ASSERT_TRUE(offer.offered()) << qPrintable(offer.error);
        const DownloadResult download =
            downloadUpdate(folderFetcher(dir_.filePath("server")), updateSource(false),
                           offer.control, staged(), keys_.publicPem, {});
        ASSERT_TRUE(download.ok) << qPrintable(download.error);
        // The iterator yields what lies below `user`, so Update and its contents go to uid 1000,
        // while `user` itself keeps its owner. lchown would change a link, not its target.
        QDirIterator it(dir_.filePath("user"),
                        QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            ASSERT_EQ(::lchown(QFile::encodeName(it.next()).constData(), 1000, 1000), 0);
    }

    QString program(const QString &name = {}) const
    {
        return name.isEmpty() ? dir_.filePath("program") : dir_.filePath("program/" + name);
    }
    QString staged(const QString &name = {}) const
    {
        return name.isEmpty() ? dir_.filePath("user/Update") : dir_.filePath("user/Update/" + name);
    }
    QString keyFile() const { return dir_.filePath("update_key.pem"); }
    // The folder goes through stageUpdateParameters(), so the encoding is exercised as well.
    // installedVersion_ is read at the call, which lets a test change it beforehand.
    quint32 runTask()
    {
        return runStageUpdateTask(stageUpdateParameters(staged()), program(), installedVersion_);
    }

    QTemporaryDir dir_;
    // Members are initialised in the order of declaration: server_ is built from dir_ and keys_,
    // so it must stay below both.
    TestKeys keys_ = makeTestKeys();
    UpdateServerFolder server_{dir_.filePath("server"), updateSource(false), keys_};
    QMap<QString, QByteArray> installed_;
    QString installedVersion_ = "1.0";
};

// Follows one update through both steps: the first task copies the checked files into the staging
// folder and puts the script into the program folder, the second runs that script. The installed
// program must stay at 1.0 in between.
TEST_F(StagedUpdate, VerifiedFilesBecomeRootsAndTheNextStartAcceptsTheScript)
{
    ASSERT_EQ(runTask(), elevation::ok);
    const QString copied = stagingFolderOf(program());
    EXPECT_EQ(readFile(copied + "/VeriDane"), "program version 1.1");
    EXPECT_EQ(readFile(copied + "/Language/VeriDane_EN.qm"), "english 1.1");
    for (const auto &[path, mode] :
         {std::pair{copied, 0755u}, std::pair{copied + "/Language", 0755u},
          std::pair{copied + "/VeriDane", 0755u},
          std::pair{copied + "/Language/VeriDane_EN.qm", 0644u},
          std::pair{program(updateScriptName), 0644u}}) {
        const struct stat st = statOf(path);
        EXPECT_EQ(st.st_uid, 0u) << qPrintable(path);
        EXPECT_EQ(st.st_gid, 0u) << qPrintable(path);
        // The mask drops the file type but keeps the setuid, setgid and sticky bits: 0100755
        // becomes 0755, while 0104755 would become 04755 and fail.
        EXPECT_EQ(st.st_mode & 07777, mode) << qPrintable(path);
    }
    // Only the listed files: the staged control file stays where it was.
    EXPECT_FALSE(QFile::exists(copied + '/' + stagedControlName));
    EXPECT_FALSE(QFile::exists(copied + '/' + updateScriptName));
    const ScriptInspection script = inspectUpdateScript(program());
    // The message is evaluated only when the expectation fails, so the empty optional is not
    // dereferenced on success.
    EXPECT_FALSE(scriptRefusal(script.facts).has_value())
        << qPrintable(*scriptRefusal(script.facts));
    EXPECT_EQ(readFile(program("VeriDane")), "program version 1.0");

    // The next start's script installs it.
    EXPECT_EQ(runUpdateScriptTask(program()), elevation::ok);
    EXPECT_EQ(readFile(program("VeriDane")), "program version 1.1");
}

// Each case spoils one thing in a fresh copy of a good download. The task must answer accessDenied
// and leave the program folder as SetUp() recorded it.
TEST_F(StagedUpdate, AnythingUnverifiedIsRefusedWithNothingCopied)
{
    // Read before the staged folder is renamed below; afterwards readFile() would find nothing
    // here and return an empty array.
    const QByteArray stagedControl = readFile(staged(stagedControlName));
    const struct
    {
        const char *what;
        std::function<void()> spoil;
    } cases[] = {
        {"tampered file, same size",
         [&] {
             // Both texts are 19 bytes long, so a size check passes and the digests have to catch
             // the change.
             writeFile(staged("VeriDane"), "program version 6.6");
         }},
        {"grown file",
         [&] {
             // The first 19 bytes are the expected ones, so reading no further than the listed
             // size would miss the addition.
             writeFile(staged("VeriDane"), "program version 1.1 and more");
         }},
        {"swapped after the check",
         [&] {
             // Removing first makes this a new file owned by root, since the test runs as root.
             // Its owner must not make up for the wrong content.
             QFile::remove(staged("Language/VeriDane_EN.qm"));
             writeFile(staged("Language/VeriDane_EN.qm"), "english 6.6");
         }},
        {"missing file",
         [&] {
             QFile::remove(staged("Language/VeriDane_EN.qm"));
         }},
        {"link to a file of the right content",
         [&] {
             // The content behind the link matches the control file, so the link itself is the one
             // reason to refuse.
             writeFile(dir_.filePath("user/elsewhere"), "program version 1.1");
             QFile::remove(staged("VeriDane"));
             QFile::link(dir_.filePath("user/elsewhere"), staged("VeriDane"));
         }},
        {"linked folder",
         [&] {
             // The real folder moves to user/Language and a link takes its place. Paths below it
             // still lead to the right content, so checking just the last path component would not
             // notice.
             QDir(staged()).rename("Language", "../Language");
             QFile::link(dir_.filePath("user/Language"), staged("Language"));
         }},
        {"fifo in place of a file",
         [&] {
             // A plain open of a fifo for reading blocks until a writer appears, so this case
             // would hang, not fail, if the task opened it that way.
             QFile::remove(staged("VeriDane"));
             ::mkfifo(QFile::encodeName(staged("VeriDane")).constData(), 0644);
         }},
        {"control signed by another key",
         [&] {
             // The signature is valid for these very bytes, but under a key pair made on the spot.
             writeFile(staged(stagedControlSignatureName),
                       signData(stagedControl, makeTestKeys().privatePem));
         }},
        {"control changed to fit a changed file",
         [&] {
             // The new entry fits the changed file in size and digests. What no longer fits is the
             // staged signature, which still covers the former control text.
             writeFile(staged("VeriDane"), "program version 6.6 longer");
             UpdateControl control = server_.control();
             for (UpdateFile &file : control.files)
                 if (file.name == "VeriDane")
                     file = updateFileEntry("VeriDane", "program version 6.6 longer");
             writeFile(staged(stagedControlName), formatUpdateControl(control));
         }},
        {"no control file",
         [&] {
             QFile::remove(staged(stagedControlName));
         }},
        {"script signed by another key",
         [&] {
             // A consistent control file around it would need the release key too.
             writeFile(staged(updateScriptSignatureName),
                       signData(installingScript(), makeTestKeys().privatePem));
         }},
        {"not newer than the installed version",
         [&] {
             // The server published 1.1, so the staged version now equals the installed one.
             installedVersion_ = "1.1";
         }},
        {"key file others may change",
         [&] {
             ::chmod(QFile::encodeName(keyFile()).constData(), 0666);
         }},
    };
    // Kept outside `user`, which is deleted before every case.
    const QString pristine = dir_.filePath("pristine");
    ASSERT_TRUE(QDir().rename(staged(), pristine));
    for (const auto &c : cases) {
        QDir(dir_.filePath("user")).removeRecursively();
        QDir().mkpath(dir_.filePath("user"));
        // cp -a preserves owner and mode, so the copy still belongs to uid 1000 like the download.
        ASSERT_EQ(QProcess::execute("cp", {"-a", pristine, staged()}), 0);
        ::chmod(QFile::encodeName(keyFile()).constData(), 0644);
        // The key file's mode and this version lie outside the copied folder, so they have to be
        // reset by hand or one case would leak into the next.
        installedVersion_ = "1.0";
        c.spoil();
        EXPECT_EQ(runTask(), elevation::accessDenied) << c.what;
        EXPECT_EQ(snapshot(program()), installed_) << c.what;
    }
}

// A refused run must neither touch an earlier staging folder nor leave Update.incomplete behind.
TEST_F(StagedUpdate, FormerCopyIsReplacedOnlyBySuccess)
{
    writeFile(stagingFolderOf(program()) + "/left", "from before");
    writeFile(staged("VeriDane"), "program version 6.6");
    EXPECT_EQ(runTask(), elevation::accessDenied);
    EXPECT_EQ(readFile(stagingFolderOf(program()) + "/left"), "from before");
    EXPECT_FALSE(QFile::exists(program("Update.incomplete")));
}

// Uses no fixture, so it also runs without root. The second folder contains a space, quotes and a
// literal %20, which must come back as those three characters and not as a space.
TEST(StagedUpdateTask, FolderTravelsAsOneWord)
{
    for (const QString folder :
         {"/home/anna/.cache/Veridane/Update", "/tmp/a folder/\"x\" %20/Update"}) {
        const QString parameters = stageUpdateParameters(folder);
        EXPECT_FALSE(parameters.contains(' ')) << qPrintable(parameters);
        EXPECT_TRUE(parameters.startsWith(stageUpdateTask + '='));
        EXPECT_EQ(stagedFolderOfParameters(parameters), folder);
    }
    // Refused in turn: no value, an empty value, a relative path, a longer key that merely starts
    // alike, an unencoded space and another task's word.
    for (const QString parameters :
         {"/stage_update", "/stage_update=", "/stage_update=relative%2Fpath",
          "/stage_updateX=%2Ftmp", "/stage_update=/tmp /etc", "/update_script"})
        EXPECT_FALSE(stagedFolderOfParameters(parameters).has_value()) << qPrintable(parameters);
    // Parameters that name no folder give generalFailure, unlike the accessDenied of a staged
    // update that fails its checks.
    EXPECT_EQ(runStageUpdateTask("/stage_update=", "/nonexistent", "1.0"),
              elevation::generalFailure);
}

} // namespace
