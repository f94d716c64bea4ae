/*
 * Walks a program update through its stages against a local folder that stands in for the server:
 * check the signed control file, download into staging, place the script, run it as root. The
 * UpdateSteps fixture keeps program folder, server folder and keys under one temporary directory,
 * and compares the installed files with a snapshot to prove that a download leaves them alone.
 * UpdateScriptRun begins later, with staged files already in place, and is skipped without root.
 * The plain tests cover the restart rule, the script rules as pure facts, and how the server
 * password is stored and read.
 */
#include "desktop/core/update/update_password.h"
#include "desktop/core/update/update_script.h"
#include "desktop/core/update/update_settings.h"
#include "desktop/core/update/update_signature.h"
#include "desktop/core/update/update_steps.h"
#include "platform/elevation/elevation.h"
#include "platform/secrets/secret_box.h"
#include "platform/service_control/service_status.h"
#include "update_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace desktop::update;
using namespace update_testing;

namespace {

// Every file below a folder with its content, the staging folder left out.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden files are listed too, so a dot file left behind by a step would show up as a
    // difference.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        // The name is relative and tested with its slash, so a file in the program folder whose
        // name merely begins with "Update" still counts.
        if (!name.startsWith(QLatin1String("Update/")))
            files.insert(name, readFile(path));
    }
    return files;
}

class UpdateSteps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeFile(programFile("VeriDane"), "program version 1.0");
        writeFile(programFile("Language/VeriDane_EN.qm"), "english 1.0");
        // Taken after the two writes and before any update step, since later comparisons treat it
        // as the untouched installation.
        installed_ = snapshot(programFolder());
        server_.publish("1.1", {{"VeriDane", "program version 1.1"},
                                {"Language/VeriDane_EN.qm", "english 1.1"}});
    }

    QString programFolder() const { return dir_.filePath("program"); }
    QString programFile(const QString &name) const { return programFolder() + '/' + name; }
    QString staging() const { return stagingFolderOf(programFolder()); }

    // The default of 1.0 lies below the 1.1 published in SetUp, so a plain check() expects an
    // offer.
    CheckResult check(const QString &installed = "1.0")
    {
        return checkForUpdate(folderFetcher(dir_.filePath("server")), updateSource(false),
                              keys_.publicPem, installed);
    }
    // Makes its own check first, so whatever a test changes on the server must be changed before
    // this call. A test that needs a change between check and download calls downloadUpdate
    // itself.
    DownloadResult download(const DownloadProgress &progress = {})
    {
        const CheckResult offer = check();
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function with a result.
        EXPECT_TRUE(offer.offered()) << qPrintable(offer.error);
        return downloadUpdate(folderFetcher(dir_.filePath("server")), updateSource(false),
                              offer.control, staging(), keys_.publicPem, progress);
    }

    // The order of these members matters: server_ is built from dir_ and keys_, and members are
    // initialised in the order of their declaration.
    QTemporaryDir dir_;
    TestKeys keys_ = makeTestKeys();
    UpdateServerFolder server_{dir_.filePath("server"), updateSource(false), keys_};
    QMap<QString, QByteArray> installed_;
};

TEST_F(UpdateSteps, SameOrOlderVersionIsNotOffered)
{
    for (const char *installed : {"1.1", "1.1.0.0", "1.2"}) {
        const CheckResult result = check(installed);
        EXPECT_EQ(result.kind, CheckResult::Kind::UpToDate) << installed;
        EXPECT_TRUE(result.error.isEmpty());
    }
}

TEST_F(UpdateSteps, NewerVersionIsStagedWithProgressAndChecked)
{
    const CheckResult offer = check();
    ASSERT_TRUE(offer.offered()) << qPrintable(offer.error);
    EXPECT_EQ(offer.control.version, "1.1");

    std::vector<qint64> seen;
    qint64 totalSeen = 0;
    // The callback's result decides whether the download goes on; true continues it, false cancels
    // it.
    const DownloadResult result = download([&](qint64 done, qint64 total) {
        seen.push_back(done);
        totalSeen = total;
        return true;
    });
    ASSERT_TRUE(result.ok) << qPrintable(result.error);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    ASSERT_FALSE(seen.empty());
    // The last report has to reach the total exactly, or a progress display would stop short of
    // its end.
    EXPECT_EQ(seen.back(), offer.control.totalSize());
    EXPECT_EQ(totalSeen, offer.control.totalSize());
    EXPECT_EQ(readFile(staging() + "/VeriDane"), "program version 1.1");
    EXPECT_EQ(readFile(staging() + "/Language/VeriDane_EN.qm"), "english 1.1");
    // Compared before the script is placed, because placing it adds a file to the program folder
    // that the snapshot does not know.
    EXPECT_EQ(snapshot(programFolder()), installed_);

    ASSERT_TRUE(placeUpdateScript(staging(), programFolder()));
    EXPECT_EQ(readFile(programFile(updateScriptName)), installingScript());
    // The script is moved, not copied: after placing, staging no longer holds it.
    EXPECT_FALSE(QFile::exists(staging() + '/' + updateScriptName));
}

TEST_F(UpdateSteps, TestSwitchReadsTheTestFolderAndControlFile)
{
    // The switch changes both the folder and the control file's name. Program files take the
    // folder alone, and the signature's name is the control file's with ".sig" added.
    EXPECT_EQ(updateSource(true).controlFile, "/32bit/test/Update_32_Bit_Test.INF");
    EXPECT_EQ(updateSource(true).remotePath("VeriDane"), "/32bit/test/VeriDane");
    EXPECT_EQ(updateSource(false).controlFile, "/32bit/Update_32_Bit.INF");
    EXPECT_EQ(updateSource(false).signatureFile(), "/32bit/Update_32_Bit.INF.sig");

    // Shares the server folder with server_, whose 1.1 release from SetUp stays published. Getting
    // 1.5 therefore shows that the test folder was read and not the regular one.
    UpdateServerFolder testServer(dir_.filePath("server"), updateSource(true), keys_);
    testServer.publish("1.5", {{"VeriDane", "program version 1.5 test"}});
    const CheckResult result = checkForUpdate(folderFetcher(dir_.filePath("server")),
                                              updateSource(true), keys_.publicPem, "1.0");
    ASSERT_TRUE(result.offered());
    EXPECT_EQ(result.control.version, "1.5");
}

TEST_F(UpdateSteps, UntrustedControlFileStopsTheCheck)
{
    // Each case spoils the server in one way; the lambdas capture the fixture and run later,
    // inside the loop.
    const struct
    {
        const char *what;
        std::function<void()> spoil;
    } cases[] = {
        {"other key",
         [&] {
             server_.signControlWithOtherKey();
         }},
        {"changed after signing",
         [&] {
             server_.tamperControl();
         }},
        {"no signature",
         [&] {
             QFile::remove(dir_.filePath("server") + updateSource(false).signatureFile());
         }},
        {"no control file",
         [&] {
             QFile::remove(dir_.filePath("server") + updateSource(false).controlFile);
         }},
    };
    for (const auto &c : cases) {
        // Publishing anew restores the control file and signature the previous case spoiled.
        // Without it a later case could fail for the earlier reason and prove nothing.
        server_.publish("1.1", {{"VeriDane", "program version 1.1"}});
        c.spoil();
        const CheckResult result = check();
        // A bad control file must be told apart from UpToDate, or a user would take a broken check
        // for a current program.
        EXPECT_EQ(result.kind, CheckResult::Kind::Failed) << c.what;
        EXPECT_FALSE(result.error.isEmpty()) << c.what;
    }
}

TEST_F(UpdateSteps, SpoiledFilesStopTheDownloadAndLeaveTheProgramAlone)
{
    const struct
    {
        const char *what;
        std::function<void()> spoil;
        // A piece of the error text that has to appear, so that a case cannot pass by failing for
        // some other reason. The first case keeps the length of 19 characters ("program version
        // 6.6" for "program version 1.1"), so the size agrees and the CRC-32 has to catch it.
        const char *says;
    } cases[] = {
        {"tampered, same size", [&] { server_.overwrite("VeriDane", "program version 6.6"); },
         "CRC-32"},
        {"longer", [&] { server_.overwrite("VeriDane", "program version 1.1 and more"); },
         "VeriDane"},
        {"shorter", [&] { server_.overwrite("VeriDane", "program"); }, "size"},
        {"missing", [&] { server_.remove("Language/VeriDane_EN.qm"); }, "VeriDane_EN.qm"},
        {"script replaced", [&] { server_.overwrite(updateScriptName, "rm -rf /tmp/x\n"); },
         "UpdateSkript.sh"},
    };
    for (const auto &c : cases) {
        server_.publish("1.1", {{"VeriDane", "program version 1.1"},
                                {"Language/VeriDane_EN.qm", "english 1.1"}});
        const CheckResult offer = check();
        ASSERT_TRUE(offer.offered());
        // Spoiled between check and download: the offer in hand still describes the good files,
        // and the download has to notice the difference.
        c.spoil();
        const DownloadResult result =
            downloadUpdate(folderFetcher(dir_.filePath("server")), updateSource(false),
                           offer.control, staging(), keys_.publicPem, {});
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_TRUE(result.error.contains(QLatin1String(c.says)))
            << c.what << ": " << qPrintable(result.error);
        // Files fetched before the failure may lie in staging, which the snapshot leaves out; the
        // installed ones must be as before.
        EXPECT_EQ(snapshot(programFolder()), installed_) << c.what;
    }
}

TEST_F(UpdateSteps, ScriptSignedByAnotherKeyIsRefusedAtDownload)
{
    // Writes into the same server folder as server_, so its files, including the script signature
    // made with the foreign key, replace the ones from SetUp.
    UpdateServerFolder other(dir_.filePath("server"), updateSource(false), makeTestKeys());
    other.publish("1.1", {{"VeriDane", "program version 1.1"}});
    // The control file is ours again, listing the other key's script signature.
    UpdateControl control = other.control();
    // Signing the control file again with the expected key lets the check pass. The refusal must
    // then come from the script's own signature.
    const QByteArray text = formatUpdateControl(control);
    writeFile(dir_.filePath("server") + updateSource(false).controlFile, text);
    writeFile(dir_.filePath("server") + updateSource(false).signatureFile(),
              signData(text, keys_.privatePem));
    const DownloadResult result = download();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(updateScriptName)) << qPrintable(result.error);
}

TEST_F(UpdateSteps, CancelEndsTheDownload)
{
    // Goes on while nothing has arrived and cancels at the first report of received bytes.
    const DownloadResult result = download([](qint64 done, qint64) { return done == 0; });
    EXPECT_FALSE(result.ok);
    // The separate flag lets a caller tell a cancel from an error, as ok is false for both.
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(snapshot(programFolder()), installed_);
}

TEST_F(UpdateSteps, StagingFolderLinkIsReplacedNotFollowed)
{
    const QString elsewhere = dir_.filePath("elsewhere");
    writeFile(elsewhere + "/keep", "keep");
    // Staging is now a link to a folder outside the program. Clearing or filling it through the
    // link would reach files that do not belong to the update.
    ASSERT_TRUE(QFile::link(elsewhere, staging()));
    ASSERT_TRUE(download().ok);
    EXPECT_EQ(readFile(elsewhere + "/keep"), "keep");
    EXPECT_FALSE(QFileInfo(staging()).isSymLink());
}

TEST(UpdateRestart, ServiceMustBeStoppedOrAbsent)
{
    EXPECT_TRUE(restartAllowed(service_status::stopped));
    EXPECT_TRUE(restartAllowed(service_status::notAvailable));
    // The pending states count as not stopped, since the service may still be using the program
    // files; so does paused.
    for (int status : {service_status::running, service_status::stopPending,
                       service_status::startPending, service_status::paused})
        EXPECT_FALSE(restartAllowed(status)) << status;
}

TEST(UpdateScript, RunsOnlyAVerifiedRootOwnedLocalScript)
{
    // A regular root-owned file with mode 0644 in a local folder, with valid signature and key.
    // Each case below changes one fact, so a single failed condition has to be enough for a
    // refusal.
    const ScriptFacts good{true, true, 0, S_IFREG | 0644, false, true, true};
    EXPECT_FALSE(scriptRefusal(good).has_value());
    const struct
    {
        const char *what;
        std::function<void(ScriptFacts &)> change;
    } cases[] = {
        {"missing",
         [](ScriptFacts &f) {
             f.exists = false;
         }},
        {"link",
         [](ScriptFacts &f) {
             f.regularFile = false;
         }},
        {"user's",
         [](ScriptFacts &f) {
             f.ownerUid = 1000;
         }},
        {"group-writable",
         [](ScriptFacts &f) {
             f.mode |= S_IWGRP;
         }},
        {"world-writable",
         [](ScriptFacts &f) {
             f.mode |= S_IWOTH;
         }},
        {"network folder",
         [](ScriptFacts &f) {
             f.networkFolder = true;
         }},
        {"bad signature",
         [](ScriptFacts &f) {
             f.signatureValid = false;
         }},
        {"key file of a user",
         [](ScriptFacts &f) {
             f.publicKeyTrusted = false;
         }},
    };
    for (const auto &c : cases) {
        // A fresh copy for each case, so that changes do not add up.
        ScriptFacts facts = good;
        c.change(facts);
        EXPECT_TRUE(scriptRefusal(facts).has_value()) << c.what;
    }
}

class UpdateScriptRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running. Root is needed because the files
        // written below must belong to root to be accepted.
        if (::geteuid() != 0)
            GTEST_SKIP() << "the script checks want root-owned files";
        writeFile(folder("VeriDane"), "program version 1.0");
        writeFile(folder("Update/VeriDane"), "program version 1.1");
        keyFile_ = dir_.filePath("update_key.pem");
        writeFile(keyFile_, keys_.publicPem);
        // The task is given just the program folder and finds the key through this file. The
        // settings are written out at the latest when ini is destroyed at the end of SetUp, before
        // a test body runs.
        QSettings ini(folder("veridane.ini"), QSettings::IniFormat);
        ini.setValue("Update/PublicKeyFile", keyFile_);
    }
    QString folder(const QString &name = {}) const
    {
        return name.isEmpty() ? dir_.filePath("program") : dir_.filePath("program/" + name);
    }
    // Puts a script and its signature in place with known rights; the mode is set explicitly so
    // that it does not depend on the umask.
    void placeScript(const QByteArray &script, const QByteArray &signature)
    {
        // Removed first, because writing over an existing file can keep the owner and mode an
        // earlier case gave it, such as owner 1000.
        QFile::remove(folder(updateScriptName));
        writeFile(folder(updateScriptName), script);
        writeFile(folder(updateScriptSignatureName), signature);
        ::chmod(QFile::encodeName(folder(updateScriptName)).constData(), 0644);
    }

    QTemporaryDir dir_;
    TestKeys keys_ = makeTestKeys();
    QString keyFile_;
};

TEST_F(UpdateScriptRun, VerifiedScriptInstallsTheStagedFiles)
{
    placeScript(installingScript(), signData(installingScript(), keys_.privatePem));
    EXPECT_EQ(runUpdateScriptTask(folder()), elevation::ok);
    EXPECT_EQ(readFile(folder("VeriDane")), "program version 1.1");
    EXPECT_FALSE(QFile::exists(folder(updateScriptName)));
    EXPECT_FALSE(QFile::exists(folder("Update")));
    // The first run has used up script and staging, so a repeated task reports a missing file and
    // not a second success.
    EXPECT_EQ(runUpdateScriptTask(folder()), elevation::fileNotFound);
}

TEST_F(UpdateScriptRun, RefusedScriptsLeaveTheProgramAlone)
{
    // Valid for the unchanged script, so cases that use it are refused for the one thing they
    // alter.
    const QByteArray signature = signData(installingScript(), keys_.privatePem);
    const struct
    {
        const char *what;
        std::function<void()> spoil;
    } cases[] = {
        {"bad signature",
         [&] {
             // A well-formed signature from a freshly made key pair: it fits the script but not
             // the installed public key.
             placeScript(installingScript(),
                         signData(installingScript(), makeTestKeys().privatePem));
         }},
        {"no signature",
         [&] {
             placeScript(installingScript(), signature);
             QFile::remove(folder(updateScriptSignatureName));
         }},
        {"changed script",
         [&] {
             placeScript(installingScript() + "echo\n", signature);
         }},
        {"group-writable",
         [&] {
             placeScript(installingScript(), signature);
             ::chmod(QFile::encodeName(folder(updateScriptName)).constData(), 0664);
         }},
        {"not root's",
         [&] {
             placeScript(installingScript(), signature);
             // A fatal assertion inside a lambda leaves just the lambda; the loop would go on and
             // its own checks would then fail.
             ASSERT_EQ(::chown(QFile::encodeName(folder(updateScriptName)).constData(), 1000, 1000),
                       0);
         }},
        {"key file writable by others",
         [&] {
             placeScript(installingScript(), signature);
             ::chmod(QFile::encodeName(keyFile_).constData(), 0666);
         }},
    };
    // The key file's mode is reset in each round, so the cases do not depend on their order after
    // one has made it writable by others.
    for (const auto &c : cases) {
        ::chmod(QFile::encodeName(keyFile_).constData(), 0644);
        c.spoil();
        EXPECT_EQ(runUpdateScriptTask(folder()), elevation::accessDenied) << c.what;
        EXPECT_EQ(readFile(folder("VeriDane")), "program version 1.0") << c.what;
        // A refusal leaves the staged files where they are.
        EXPECT_TRUE(QFile::exists(folder("Update/VeriDane"))) << c.what;
    }
}

TEST_F(UpdateScriptRun, ScriptThatDoesNotEndIsStoppedAtTheBound)
{
    // Correctly signed, so it passes the checks and really starts; the limit of 500 ms then has to
    // end it long before its 60 seconds.
    const QByteArray script = "sleep 60\n";
    placeScript(script, signData(script, keys_.privatePem));
    EXPECT_EQ(runUpdateScriptTask(folder(), std::chrono::milliseconds(500)),
              elevation::generalFailure);
}

TEST(UpdateSettings, PasswordIsStoredProtectedAndReadBack)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("veridane.ini");
    // A fixed key made of one repeated character; it just needs the right length.
    const SecretBox secrets(QByteArray(SecretBox::keySize, 'k'));
    UpdateSettings settings;
    settings.server = "127.0.0.1";
    settings.user = "veridane";
    settings.password = "geheim-123";
    settings.hostKeySha256 = "abc";
    settings.save(ini, secrets);
    // Looks at the raw bytes of the file, because reading through UpdateSettings would return the
    // password decrypted.
    EXPECT_FALSE(readFile(ini).contains("geheim-123"));

    QStringList problems;
    const UpdateSettings read = UpdateSettings::load(ini, &secrets, &problems);
    EXPECT_TRUE(problems.isEmpty()) << qPrintable(problems.join('\n'));
    EXPECT_EQ(read.password, "geheim-123");
    // The port was not set above, so 5544 is the default that survives saving and loading.
    EXPECT_EQ(read.port, 5544);
    EXPECT_EQ(read.hostKeySha256, "abc");
    EXPECT_TRUE(read.configured());

    // The temporary QSettings writes the file when it is destroyed at the end of the statement, so
    // the load below sees the unprotected value.
    QSettings(ini, QSettings::IniFormat).setValue("Update/Password", "clear");
    const UpdateSettings clear = UpdateSettings::load(ini, &secrets, &problems);
    EXPECT_TRUE(clear.password.isEmpty());
    // An unprotected password is dropped and reported, not used. The list was still empty after
    // the first load, so one entry is the one for this password.
    EXPECT_EQ(problems.size(), 1);
    // The message must not quote the password. The search includes a closing quotation mark, so
    // the text may still use the word "clear" itself.
    EXPECT_FALSE(problems.join(' ').contains("clear\""));
}

} // namespace

namespace {

TEST(UpdatePassword, StoredProtectedFromTheFirstInputLine)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("veridane.ini");
    const QString key = dir.filePath("secret.key");
    writeFile(key, QByteArray(SecretBox::keySize, 'k'));
    // The blank belongs to the password, which ends at the line break; the second line must be
    // ignored.
    QString input = "geheim 42\nrest\n";
    QString messages;
    QTextStream in(&input);
    QTextStream err(&messages);

    EXPECT_EQ(storeUpdatePassword(dir.path(), in, err), 1) << "no key file set";
    EXPECT_TRUE(messages.contains("KeyFile"));
    QSettings(ini, QSettings::IniFormat).setValue("Secrets/KeyFile", key);
    // Back to the start, since the refused call may already have read from the stream.
    in.seek(0);
    EXPECT_EQ(storeUpdatePassword(dir.path(), in, err), 0) << qPrintable(messages);
    EXPECT_FALSE(readFile(ini).contains("geheim"));
    // The messages of both calls are collected here, so neither may have echoed the password.
    EXPECT_FALSE(messages.contains("geheim"));
    const SecretBox secrets = SecretBox::fromKeyFile(key);
    EXPECT_EQ(UpdateSettings::load(ini, &secrets).password, "geheim 42");

    QString empty;
    QTextStream none(&empty);
    // Empty input is an error, even with the key file set.
    EXPECT_EQ(storeUpdatePassword(dir.path(), none, err), 1);
}

} // namespace
