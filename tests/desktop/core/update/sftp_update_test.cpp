// The program update against OpenSSH's sshd on loopback: the control file, the files and their
// checks over real SFTP with a pinned host key, and the update script of the next start.

#include "desktop/core/update/update_job.h"
#include "desktop/core/update/update_script.h"
#include "desktop/core/update/update_settings.h"
#include "desktop/core/update/update_steps.h"
#include "pausable_tcp_proxy.h"
#include "platform/elevation/elevation.h"
#include "sshd_server.h"
#include "update_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>

using namespace desktop::update;
using namespace update_testing;

namespace {

// What a job's worker thread signals, taken over in the test's thread as the program takes it
// (a queued connection): a result that came before the test began to wait is not missed, and
// nothing is written from two threads.
class JobSignals
{
public:
    // Must be built before the job is started, since a signal sent before the connection exists is
    // lost. The queued calls run only while the thread that built this object processes events.
    explicit JobSignals(TUpdateJob &job)
    {
        QObject::connect(
            &job, &TUpdateJob::checkFinished, &context_,
            [this](const CheckResult &result) { check_ = result; }, Qt::QueuedConnection);
        QObject::connect(
            &job, &TUpdateJob::downloadFinished, &context_,
            [this](const DownloadResult &result) { download_ = result; }, Qt::QueuedConnection);
        QObject::connect(
            &job, &TUpdateJob::progress, &context_, [this](qint64 done) { progress_.append(done); },
            Qt::QueuedConnection);
    }

    // Returns an empty optional when limitMs passes without a result. A result stays stored, so a
    // second call on the same object returns the old one at once; use a new object for each run.
    std::optional<CheckResult> check(int limitMs)
    {
        // qWaitFor processes events while it waits, and that is what delivers the queued result. A
        // plain sleep would leave check_ empty.
        QTest::qWaitFor([this] { return check_.has_value(); }, limitMs);
        return check_;
    }
    std::optional<DownloadResult> download(int limitMs)
    {
        QTest::qWaitFor([this] { return download_.has_value(); }, limitMs);
        return download_;
    }
    const QList<qint64> &progress() const { return progress_; }

private:
    // Receiver of the connections: its thread decides where the lambdas run, and its destruction
    // cuts the connections, so no lambda is called with a dangling this.
    QObject context_;
    std::optional<CheckResult> check_;
    std::optional<DownloadResult> download_;
    QList<qint64> progress_;
};

// CPU time of the calling thread so far, in milliseconds.
qint64 threadCpuMs()
{
    // This clock advances only while the calling thread is running, so time asleep in a wait does
    // not count. 2 s and 350000000 ns give 2350.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Repeatable content that is not one single byte: the values start 0, 138, 25 and repeat after 251
// bytes. The index is a qsizetype, so on a 64-bit build the product does not overflow at the 24
// MiB used here.
QByteArray largeContent(qsizetype size)
{
    QByteArray content(size, '\0');
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char(i * 7919 % 251);
    return content;
}

// One sshd serves the whole suite, while the program folder, keys and settings are new for each
// test. A test may therefore change settings_ freely, but what it leaves on the server has to be
// cleared in SetUp().
class SftpUpdate : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Without root or sshd server_ stays null and the tests are skipped. An sshd that is there
        // but does not start is recorded as a failure first.
        if (!SshdServer::available())
            return;
        server_ = new SshdServer;
        if (!server_->start()) {
            ADD_FAILURE() << "sshd did not start: " << qPrintable(server_->error());
            delete server_;
            server_ = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override
    {
        // Leaves SetUp() at once and keeps the test body from running, so nothing after this line
        // meets a null server_.
        if (!server_)
            GTEST_SKIP() << "needs root and /usr/sbin/sshd (openssh-server)";
        // The server outlives the single test, so an update published by the one before would
        // otherwise still be there.
        QDir(server_->chroot() + "/32bit").removeRecursively();
        writeFile(program("VeriDane"), "program version 1.0");
        writeFile(program("Language/VeriDane_EN.qm"), "english 1.0");
        writeFile(keyFile(), keys_.publicPem);
        // The QSettings object is a temporary whose destructor writes the file at the end of the
        // statement. The ini file is therefore on disk before the snapshot below is taken.
        QSettings(program("veridane.ini"), QSettings::IniFormat)
            .setValue("Update/PublicKeyFile", keyFile());
        // Taken after all the files are written. Tests compare against it to show that a check or
        // a download left the program alone.
        installed_ = programFiles();
        settings_.server = "127.0.0.1";
        settings_.port = server_->port();
        settings_.user = server_->user();
        settings_.keyFile = server_->clientKeyFile();
        // The server's fingerprint starts with "SHA256:", seven characters; the setting takes only
        // the 43 base64 characters after it.
        settings_.hostKeySha256 = server_->hostKeySha256().mid(7);
        // Short, so that the stall tests end soon. They look for "3 s" in the error text and
        // derive their time bounds from it, so change them together.
        settings_.stallSeconds = 3;
        settings_.connectSeconds = 15;
    }

    QString program(const QString &name = {}) const
    {
        return name.isEmpty() ? dir_.filePath("program") : dir_.filePath("program/" + name);
    }
    QString keyFile() const { return dir_.filePath("update_key.pem"); }
    // Maps each relative path to its content, so a comparison notices changed, added and missing
    // files alike. Files under Update/ are left out, because the comparison must still hold after
    // a download has staged its files.
    QMap<QString, QByteArray> programFiles() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(program(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = QDir(program()).relativeFilePath(path);
            if (!name.startsWith("Update/"))
                files.insert(name, readFile(path));
        }
        return files;
    }
    // Hands back the server folder so that a test can spoil the published update afterwards. The
    // language file follows from the version: "1.1" gives "english 1.1".
    UpdateServerFolder publish(const QString &version, QByteArray programContent, bool test = false)
    {
        UpdateServerFolder folder(server_->chroot(), updateSource(test), keys_);
        folder.publish(version, {{"VeriDane", programContent},
                                 {"Language/VeriDane_EN.qm", "english " + version.toUtf8()}});
        return folder;
    }

    // The job as the wizard runs it: on its worker thread, results as signals.
    CheckResult check(const QString &installed, bool test = false)
    {
        TUpdateJob job(sftpFetcher(settings_), updateSource(test), keys_.publicPem);
        // Declared after the job and so destroyed before it.
        JobSignals reports(job);
        job.startCheck(installed);
        const std::optional<CheckResult> result = reports.check(60000);
        EXPECT_TRUE(result);
        // After a timeout the failure is already recorded, and the caller gets a default result
        // instead of reading an empty optional.
        return result.value_or(CheckResult{});
    }
    DownloadResult download(const UpdateControl &control, QList<qint64> *seen = nullptr)
    {
        TUpdateJob job(sftpFetcher(settings_), updateSource(false), keys_.publicPem);
        JobSignals reports(job);
        job.startDownload(control, stagingFolderOf(program()));
        const std::optional<DownloadResult> result = reports.download(90000);
        EXPECT_TRUE(result);
        // Progress reports were queued before the result.
        if (seen)
            *seen = reports.progress();
        return result.value_or(DownloadResult{});
    }

    static inline SshdServer *server_ = nullptr;
    // Needs a QCoreApplication before the fixture is built. The XXXXXX is replaced by a unique
    // ending, and the folder is removed with the fixture.
    QTemporaryDir dir_{QCoreApplication::applicationDirPath() + "/update-XXXXXX"};
    // gtest builds a new fixture for each test, so each one signs with its own key pair.
    TestKeys keys_ = makeTestKeys();
    UpdateSettings settings_;
    QMap<QString, QByteArray> installed_;
};

TEST_F(SftpUpdate, NoNewerVersionOffersNothing)
{
    publish("1.0", "program version 1.0");
    const CheckResult result = check("1.0");
    EXPECT_EQ(result.kind, CheckResult::Kind::UpToDate) << qPrintable(result.error);
    // A check that finds nothing must not leave a staging folder behind.
    EXPECT_FALSE(QFile::exists(stagingFolderOf(program())));
}

TEST_F(SftpUpdate, NewerVersionIsStagedCheckedAndAppliedAtTheNextStart)
{
    publish("1.1", "program version 1.1");
    const CheckResult offer = check("1.0");
    ASSERT_TRUE(offer.offered()) << qPrintable(offer.error);
    EXPECT_EQ(offer.control.version, "1.1");

    QList<qint64> seen;
    const DownloadResult result = download(offer.control, &seen);
    ASSERT_TRUE(result.ok) << qPrintable(result.error);
    ASSERT_FALSE(seen.isEmpty());
    // Progress counts across all files of the update, not per file: the last value is the total
    // size from the control file.
    EXPECT_EQ(seen.last(), offer.control.totalSize());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // The download only stages. The installed files change when the script runs, not before.
    EXPECT_EQ(programFiles(), installed_);

    ASSERT_TRUE(placeUpdateScript(stagingFolderOf(program()), program()));
    // The next start, as root: the script installs the staged files and removes itself.
    EXPECT_EQ(runUpdateScriptTask(program()), elevation::ok);
    EXPECT_EQ(readFile(program("VeriDane")), "program version 1.1");
    EXPECT_EQ(readFile(program("Language/VeriDane_EN.qm")), "english 1.1");
    EXPECT_FALSE(QFile::exists(program(updateScriptName)));
    EXPECT_FALSE(QFile::exists(stagingFolderOf(program())));
    // The program now reports the new version: nothing newer is offered.
    EXPECT_EQ(check("1.1").kind, CheckResult::Kind::UpToDate);
}

TEST_F(SftpUpdate, WrongHostKeyStopsTheCheck)
{
    publish("1.1", "program version 1.1");
    // 43 characters is the length of a real SHA-256 fingerprint in unpadded base64, so the value
    // is refused for not matching and not for its length.
    settings_.hostKeySha256 = QString(43, u'A');
    const CheckResult result = check("1.0");
    EXPECT_EQ(result.kind, CheckResult::Kind::Failed);
    EXPECT_TRUE(result.error.contains("sha256", Qt::CaseInsensitive)) << qPrintable(result.error);
    // A fingerprint that is not set must fail as well, instead of letting any host key pass.
    settings_.hostKeySha256.clear();
    EXPECT_EQ(check("1.0").kind, CheckResult::Kind::Failed);
    EXPECT_EQ(programFiles(), installed_);
}

TEST_F(SftpUpdate, SpoiledUpdatesStopWithTheProgramUntouched)
{
    const struct
    {
        const char *what;
        std::function<void(UpdateServerFolder &)> spoil;
        // Tells which step has to notice the damage. The check reads the control file, so a
        // spoiled control fails there; damage to a listed file shows only once the files are
        // fetched. The tampered program text is as long as the real one, 19 bytes, so its size
        // does not give it away.
        bool failsAtCheck;
    } cases[] = {
        {"tampered file",
         [](UpdateServerFolder &f) { f.overwrite("VeriDane", "program version 6.6"); }, false},
        {"missing file", [](UpdateServerFolder &f) { f.remove("Language/VeriDane_EN.qm"); }, false},
        {"bad control signature", [](UpdateServerFolder &f) { f.signControlWithOtherKey(); }, true},
        {"control changed after signing", [](UpdateServerFolder &f) { f.tamperControl(); }, true},
    };
    for (const auto &c : cases) {
        // Published anew for each case, so the damage of the case before is gone.
        UpdateServerFolder folder = publish("1.1", "program version 1.1");
        // Taken before the damage is done, so the download below starts from a valid control file.
        const CheckResult offer = check("1.0");
        ASSERT_TRUE(offer.offered()) << c.what << ": " << qPrintable(offer.error);
        c.spoil(folder);
        if (c.failsAtCheck) {
            EXPECT_EQ(check("1.0").kind, CheckResult::Kind::Failed) << c.what;
        } else {
            const DownloadResult result = download(offer.control);
            EXPECT_FALSE(result.ok) << c.what;
            EXPECT_FALSE(result.error.isEmpty()) << c.what;
        }
        EXPECT_EQ(programFiles(), installed_) << c.what;
    }
}

TEST_F(SftpUpdate, StalledServerEndsTheDownload)
{
    // Large enough that the transfer is still running when the proxy stops forwarding.
    publish("1.1", largeContent(24 * 1024 * 1024));
    const CheckResult offer = check("1.0");
    ASSERT_TRUE(offer.offered()) << qPrintable(offer.error);

    testing_support::PausableTcpProxy proxy(server_->port());
    ASSERT_TRUE(proxy.start());
    // Set before the fetcher is made from the settings, so its connections go through the proxy.
    // The check above still went to the server directly.
    settings_.port = proxy.port();
    const FetchFile sftp = sftpFetcher(settings_);
    // The server goes silent as soon as the first bytes of a file arrived.
    const FetchFile stalling = [&](const QString &path, QIODevice &sink, qint64 max,
                                   const TransferProgress &progress) {
        return sftp(path, sink, max, [&](qint64 received) {
            if (received > 0)
                proxy.pause();
            // A missing callback lets the transfer go on; otherwise the callback's answer is
            // passed through unchanged.
            return !progress || progress(received);
        });
    };
    QElapsedTimer timer;
    timer.start();
    // Runs in this thread and returns when the download has ended, so the timer covers connecting,
    // the first bytes and the stall.
    const DownloadResult result = downloadUpdate(stalling, updateSource(false), offer.control,
                                                 stagingFolderOf(program()), keys_.publicPem, {});
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.cancelled);
    EXPECT_TRUE(result.error.contains("nothing received for 3 s")) << qPrintable(result.error);
    // Shows that bytes had arrived and the silence was reached, so the failure is not one from
    // before the transfer.
    EXPECT_TRUE(proxy.isPaused());
    // The stall limit plus a margin for a loaded machine, well below what an average over
    // several seconds took (about 10 s).
    EXPECT_LT(timer.elapsed(), 8000) << qPrintable(result.error);
    EXPECT_EQ(programFiles(), installed_);
    proxy.resume();
}

TEST_F(SftpUpdate, StallIsCountedFromTheLastByteAndWaitsWithoutSpinning)
{
    // The server goes silent as soon as the first bytes arrived: in the middle of a large file,
    // or after the whole of a small one, while the file is being closed.
    const struct
    {
        const char *what;
        QByteArray content;
    } cases[] = {{"mid-file", largeContent(24 * 1024 * 1024)}, {"closing", "english 1.1"}};
    for (const auto &c : cases) {
        // Put straight into the server's folder: fetchSftp() is called directly here, so no
        // control file or signature is involved.
        writeFile(server_->chroot() + "/32bit/stalling", c.content);
        testing_support::PausableTcpProxy proxy(server_->port());
        ASSERT_TRUE(proxy.start());
        settings_.port = proxy.port();
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        qint64 lastSeen = 0;
        QElapsedTimer sinceLastByte;
        qint64 cpuAtLastByte = 0;
        const FetchResult result =
            fetchSftp(settings_, "/32bit/stalling", sink, c.content.size(), [&](qint64 received) {
                if (received > 0)
                    proxy.pause();
                // Only a changed count restarts the clock. A report that repeats the old count
                // during the silence would otherwise hide the stall, and one of 0 bytes does not
                // start the clock at all.
                if (received != lastSeen) {
                    lastSeen = received;
                    sinceLastByte.start();
                    // Comparable with the reading after the fetch only when both are taken on the
                    // same thread, as the clock is per thread.
                    cpuAtLastByte = threadCpuMs();
                }
                return true;
            });
        // Without a single byte the clock was never started; -1 then fails the lower bound below.
        const qint64 silentMs = sinceLastByte.isValid() ? sinceLastByte.elapsed() : -1;
        // With a stall of 3000 ms the check below allows less than 750 ms of CPU time.
        const qint64 cpuMs = threadCpuMs() - cpuAtLastByte;
        proxy.resume();
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_FALSE(result.cancelled) << c.what;
        EXPECT_TRUE(result.error.contains("nothing received for 3 s"))
            << c.what << ": " << qPrintable(result.error);
        EXPECT_GT(lastSeen, 0) << c.what;
        // The lower bound shows where counting starts: a limit of 3 s counted from the start of a
        // transfer that ran 2 s would end only 1 s after the last byte.
        EXPECT_GE(silentMs, 2500) << c.what;
        // The limit plus a margin for a loaded machine; an average over several seconds took
        // about 10 s here.
        EXPECT_LT(silentMs, 8000) << c.what;
        // Waiting for a silent server is a wait on its socket: a spinning transfer burns about as
        // much CPU time as the stall lasts.
        EXPECT_LT(cpuMs, silentMs / 4)
            << c.what << ": " << cpuMs << " ms CPU in " << silentMs << " ms";
        std::printf("%s: ended %lld ms after the last byte, %lld ms CPU meanwhile\n", c.what,
                    qlonglong(silentMs), qlonglong(cpuMs));
    }
}

TEST_F(SftpUpdate, CancelEndsARunningDownload)
{
    // Large enough that the transfer should still be running when the cancel arrives.
    QByteArray big(16 * 1024 * 1024, 'x');
    publish("1.1", big);
    const CheckResult offer = check("1.0");
    ASSERT_TRUE(offer.offered());
    TUpdateJob job(sftpFetcher(settings_), updateSource(false), keys_.publicPem);
    JobSignals reports(job);
    // A second connection beside the one in JobSignals. The first report above zero proves that
    // the download is under way before it is cancelled; later reports may call cancel() again.
    QObject::connect(&job, &TUpdateJob::progress, &job, [&job](qint64 done) {
        if (done > 0)
            job.cancel();
    });
    job.startDownload(offer.control, stagingFolderOf(program()));
    const std::optional<DownloadResult> finished = reports.download(60000);
    ASSERT_TRUE(finished);
    const DownloadResult &result = *finished;
    EXPECT_FALSE(result.ok);
    // A cancel is told apart from a failure by this flag, since ok is false for both.
    EXPECT_TRUE(result.cancelled) << qPrintable(result.error);
    EXPECT_EQ(programFiles(), installed_);
}

TEST_F(SftpUpdate, TestSwitchUsesTheTestFolderAndControlFile)
{
    // Both updates are on the server at the same time, so each source must find its own: the
    // normal one sees only 1.0, the test one 1.2.
    publish("1.0", "program version 1.0");
    publish("1.2", "program version 1.2 test", true);
    EXPECT_EQ(check("1.0").kind, CheckResult::Kind::UpToDate);
    const CheckResult test = check("1.0", true);
    ASSERT_TRUE(test.offered()) << qPrintable(test.error);
    EXPECT_EQ(test.control.version, "1.2");
    // The download() helper is tied to the normal source, so the job is set up by hand here.
    TUpdateJob job(sftpFetcher(settings_), updateSource(true), keys_.publicPem);
    JobSignals reports(job);
    job.startDownload(test.control, stagingFolderOf(program()));
    const std::optional<DownloadResult> finished = reports.download(60000);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(finished->ok) << qPrintable(finished->error);
    EXPECT_EQ(readFile(stagingFolderOf(program()) + "/VeriDane"), "program version 1.2 test");
}

} // namespace
