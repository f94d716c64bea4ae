// The settings editor opened from the main window, against the real service, the real database
// and simulated controllers: download, edit, save and upload into the controller's memory;
// labels that stay with their device; the watchdog when the service does not answer.

#include "desktop/core/app/main_state.h"
#include "desktop/settings_editor/core/settings_table_model.h"
#include "desktop/settings_editor/core/snapshot_store.h"
#include "desktop/settings_editor/ui/settings_editor_dialog.h"
#include "desktop/ui/main_actions.h"
#include "desktop_e2e_fixture.h"
#include "shared/settings_checksum.h"
#include "shared/settings_layout.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <functional>

namespace desktop_e2e {
namespace {

using settings_editor::SettingsTableModel;
using settings_editor::SnapshotStore;
using settings_editor::TdlgEditVeridaneProperties;
using Mode = TdlgEditVeridaneProperties::Mode;
using namespace SettingsVeridaneV26_V27I;

const QString firmwareV28 = QStringLiteral("veridaneI V28 DE");
// Sensor 1, process 1 of the settings image.
const int sensor1 = *RegelDataBlocks::WerteRegelungAt(1, 1);

// Offsets where two byte strings differ (all of the longer one's surplus).
std::vector<int> differingOffsets(const QByteArray &a, const QByteArray &b)
{
    std::vector<int> offsets;
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i])
            offsets.push_back(int(i));
    return offsets;
}

// The transfers of a whole settings image; generous for a loaded machine.
constexpr int transferMs = 120000;

class SettingsEditorWithService : public DesktopWithService
{
protected:
    // Runs `body` on the settings editor that the main window's menu entry opens modally; the
    // dialog is closed afterwards whatever the body did.
    void withEditor(const std::function<void(TdlgEditVeridaneProperties &)> &body)
    {
        bool ran = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog =
                qobject_cast<TdlgEditVeridaneProperties *>(QApplication::activeModalWidget());
            if (!dialog || ran)
                return;
            ran = true;
            poll.stop();
            body(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        poll.start(50);
        desktop->main().actions().aclDeviceProperties()->trigger();
        EXPECT_TRUE(ran) << "the settings editor did not open";
    }

    template<class W>
    static W *child(QWidget &dialog, const char *name)
    {
        W *widget = dialog.findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static void click(QWidget &dialog, const char *name)
    {
        if (auto *button = child<QPushButton>(dialog, name)) {
            EXPECT_TRUE(button->isEnabled()) << name;
            button->click();
        }
    }

    // The main window knows the device online with its firmware: download and upload possible.
    bool waitForFirmware(int row, const QString &firmware = firmwareV28)
    {
        return QTest::qWaitFor(
            [&] {
                const TVeridanesList<desktop::RVeridane> &list = desktop->state().VeridaneList();
                return list.Count() > row &&
                       list.GetVeridane(row).VeridaneVersion.text() == firmware &&
                       list.GetVeridane(row).State.text() == QLatin1String("Online");
            },
            30000);
    }

    static bool waitForMode(TdlgEditVeridaneProperties &dialog, Mode mode, int timeoutMs)
    {
        return QTest::qWaitFor([&] { return dialog.mode() == mode; }, timeoutMs);
    }

    // Asks for a download and waits until its snapshot is shown.
    static void download(TdlgEditVeridaneProperties &dialog)
    {
        const std::size_t before = dialog.snapshots().size();
        click(dialog, "btnPropertiesDownload");
        ASSERT_EQ(dialog.mode(), Mode::Transferring);
        // The end of the transfer and the new snapshot arrive as separate messages.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return dialog.mode() == Mode::Browsing && dialog.snapshots().size() == before + 1;
            },
            transferMs));
        ASSERT_EQ(dialog.focusedSnapshot()->status.toInt(), 0);
    }

    static void setCell(TdlgEditVeridaneProperties &dialog,
                        const settings_editor::SettingsTable &table, int row, const QString &column,
                        const QVariant &value)
    {
        SettingsTableModel &model = dialog.model(table);
        const std::optional<int> index = table.columnIndex(column);
        ASSERT_TRUE(index) << column.toStdString();
        ASSERT_TRUE(model.setData(model.index(row, *index), value)) << column.toStdString();
    }

    // The simulator's settings memory: image and socket table.
    static std::pair<QByteArray, QByteArray> memory(testing_support::ControllerSim &sim)
    {
        const QStringList words = sim.command(QStringLiteral("SETTINGS")).value(0).split(' ');
        return {QByteArray::fromHex(words.value(2).toLatin1()),
                QByteArray::fromHex(words.value(3).toLatin1())};
    }

    QHash<QPair<int, int>, QString> labels(int device)
    {
        fb::Transaction tr = folder.database().begin();
        return SnapshotStore(tr).labels(device);
    }
};

struct LayoutCase
{
    const char *firmware;
    int imageSize;
};

class SettingsEditorRoad : public SettingsEditorWithService,
                           public ::testing::WithParamInterface<LayoutCase>
{};

TEST_P(SettingsEditorRoad, AnEditedSetPointReachesTheControllersMemory)
{
    const QString firmware = QString::fromLatin1(GetParam().firmware);
    testing_support::ControllerSim &sim =
        addController(1, QStringLiteral("Becken A"), {"1:7.00:pH:pH"}, firmware);
    // The controller's sensor 1 is a pH input regulating to 7.00 by day (Singles big-endian).
    ASSERT_TRUE(
        sim.set(QStringLiteral("SETTINGS POKE %1 01").arg(sensor1 + rWerteRegelung::Sensorart)));
    ASSERT_TRUE(sim.set(
        QStringLiteral("SETTINGS POKE %1 40E00000").arg(sensor1 + rWerteRegelung::Sommer_Tag)));
    const auto [image, sockets] = memory(sim);
    ASSERT_EQ(image.size(), GetParam().imageSize);
    startService();
    startDesktop();
    ASSERT_TRUE(waitForFirmware(0, firmware));

    withEditor([&](TdlgEditVeridaneProperties &dialog) {
        download(dialog);
        ASSERT_EQ(dialog.tables().sensorKindTexts[0], QStringLiteral("pH"));
        const settings_editor::SettingsTable &table = dialog.tables().sensors[0];
        EXPECT_DOUBLE_EQ(table.value(0, QStringLiteral("Sommer_Tag")).toDouble(), 7.0);

        click(dialog, "btnEditPropertys");
        setCell(dialog, table, 0, QStringLiteral("Sommer_Tag"), 7.25);
        click(dialog, "btnSavePropterys");
        ASSERT_EQ(dialog.mode(), Mode::Browsing);
        ASSERT_EQ(dialog.snapshots().size(), 2u);
        ASSERT_EQ(dialog.focusedSnapshot()->status.toInt(), 1);

        // The service's progress reaches the bar, which is hidden again at the end.
        auto *bar = child<QProgressBar>(dialog, "cxpbUpDownload");
        ASSERT_NE(bar, nullptr);
        int highest = 0;
        QObject::connect(bar, &QProgressBar::valueChanged,
                         [&highest](int value) { highest = std::max(highest, value); });
        click(dialog, "btnPropertiesUpload");
        ASSERT_EQ(dialog.mode(), Mode::Transferring);
        ASSERT_TRUE(waitForMode(dialog, Mode::Browsing, transferMs));
        EXPECT_GE(highest, 90);
        EXPECT_FALSE(bar->isVisible());
        click(dialog, "btnOK");
    });
    EXPECT_TRUE(desktop->dialogs->errors.isEmpty())
        << desktop->dialogs->errors.join('\n').toStdString();
    EXPECT_TRUE(desktop->dialogs->questions.value(0).startsWith(
        QStringLiteral("Wollen sie die ausgewählte Konfiguration wirklich")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return desktop->dialogs->informations.contains(
                QStringLiteral("Checksumme ist gültig. Die Daten wurden erfolgreich übertragen!"));
        },
        10000))
        << desktop->dialogs->informations.join('\n').toStdString();

    // Exactly the four bytes of the set point changed, and the controller took the image: it
    // keeps an upload only when both checksums are right.
    QByteArray expected = image;
    expected.replace(sensor1 + rWerteRegelung::Sommer_Tag, 4, QByteArray::fromHex("40E80000"));
    const auto [uploadedImage, uploadedSockets] = memory(sim);
    EXPECT_TRUE(uploadedImage == expected); // megabytes of hex are no help in a failure
    EXPECT_EQ(differingOffsets(uploadedImage, expected), std::vector<int>{});
    EXPECT_EQ(uploadedSockets, sockets);
    const QByteArray imageText = expected.toHex().toUpper();
    const QByteArray socketText = sockets.toHex().toUpper();
    const QByteArray sent =
        QByteArray(1, '\0') +
        BuildUploadText(imageText, socketText, ComputeConfigChecksums(imageText, socketText));
    EXPECT_TRUE(sim.command(QStringLiteral("UPLOADED")).value(0) ==
                QStringLiteral("OK ") + QString::fromLatin1(sent.toHex().toUpper()));
}

INSTANTIATE_TEST_SUITE_P(Layouts, SettingsEditorRoad,
                         ::testing::Values(LayoutCase{"veridaneI V28 DE", 6394},
                                           LayoutCase{"veridane V26 DE", 6266}),
                         [](const auto &info) {
                             return "Image" + std::to_string(info.param.imageSize);
                         });

TEST_F(SettingsEditorWithService, LabelsOfOneDeviceNeverLandOnTheOther)
{
    addController(1, QStringLiteral("Becken A"), {"1:24.0:\u00b0C:Te"});
    addController(2, QStringLiteral("Becken B"), {"1:18.0:\u00b0C:Te"});
    startService();
    startDesktop();
    ASSERT_TRUE(waitForFirmware(0));
    ASSERT_TRUE(waitForFirmware(1));

    withEditor([&](TdlgEditVeridaneProperties &dialog) {
        ASSERT_EQ(dialog.veridaneId(), 1);
        download(dialog);
        click(dialog, "btnEditPropertys");
        setCell(dialog, dialog.tables().timer, 0, QStringLiteral("Bezeichnung"),
                QStringLiteral("Licht A"));
        QLineEdit *remark = child<QLineEdit>(dialog, "remark105");
        ASSERT_NE(remark, nullptr);
        QTest::keyClicks(remark, QStringLiteral("Uhr A"));
        click(dialog, "btnCancelPropterys");

        // The other device: its own snapshot, shown without the first device's texts.
        child<QComboBox>(dialog, "cbVeridane")->setCurrentIndex(1);
        ASSERT_EQ(dialog.veridaneId(), 2);
        EXPECT_TRUE(dialog.snapshots().empty());
        download(dialog);
        EXPECT_TRUE(
            dialog.tables().timer.value(0, QStringLiteral("Bezeichnung")).toString().isEmpty());
        EXPECT_TRUE(remark->text().isEmpty());
        click(dialog, "btnEditPropertys");
        setCell(dialog, dialog.tables().timer, 1, QStringLiteral("Bezeichnung"),
                QStringLiteral("Licht B"));
        click(dialog, "btnSavePropterys");

        // Back to the first: its texts as typed.
        child<QComboBox>(dialog, "cbVeridane")->setCurrentIndex(0);
        EXPECT_EQ(dialog.tables().timer.value(0, QStringLiteral("Bezeichnung")).toString(),
                  QStringLiteral("Licht A"));
        EXPECT_EQ(remark->text(), QStringLiteral("Uhr A"));
        // A download of the first device while the second one's texts were stored.
        download(dialog);
        click(dialog, "btnOK");
    });
    EXPECT_TRUE(desktop->dialogs->errors.isEmpty())
        << desktop->dialogs->errors.join('\n').toStdString();

    const QHash<QPair<int, int>, QString> a = labels(1);
    const QHash<QPair<int, int>, QString> b = labels(2);
    EXPECT_EQ(a.value({105, 1}), QStringLiteral("Licht A"));
    EXPECT_EQ(a.value({105, 0}), QStringLiteral("Uhr A"));
    EXPECT_TRUE(a.value({105, 2}).isEmpty());
    EXPECT_EQ(b.value({105, 2}), QStringLiteral("Licht B"));
    for (const QString &text : b)
        EXPECT_FALSE(text.endsWith(QLatin1String(" A"))) << text.toStdString();
}

TEST_F(SettingsEditorWithService, TheWatchdogEndsATransferTheServiceNeverAnswers)
{
    addController(1, QStringLiteral("Becken A"), {"1:24.0:\u00b0C:Te"});
    startService();
    startDesktop();
    ASSERT_TRUE(waitForFirmware(0));

    const pid_t pid = pid_t(service->pid());
    withEditor([&](TdlgEditVeridaneProperties &dialog) {
        // A hung service: the request is taken by the kernel and never answered.
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        click(dialog, "btnPropertiesDownload");
        QElapsedTimer waited;
        waited.start();
        const bool ended = waitForMode(dialog, Mode::Browsing, 90000);
        const qint64 silence = waited.elapsed();
        const QStringList errors = desktop->dialogs->errors;
        const bool downloadEnabled =
            child<QPushButton>(dialog, "btnPropertiesDownload")->isEnabled();
        ::kill(pid, SIGCONT);
        ASSERT_TRUE(ended);
        EXPECT_GE(silence, 29000);
        EXPECT_EQ(errors,
                  QStringList{QStringLiteral("Der Dienst hat die Übertragung nicht beendet.")});
        EXPECT_TRUE(downloadEnabled);
        EXPECT_TRUE(child<QPushButton>(dialog, "btnOK")->isEnabled());

        // The woken service answers late (a snapshot, or a refusal when it saw the device
        // silent meanwhile): the dialog stays as it is.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return dialog.snapshots().size() == 1 ||
                       desktop->dialogs->errors.size() > errors.size();
            },
            transferMs));
        EXPECT_EQ(dialog.mode(), Mode::Browsing);
        click(dialog, "btnOK");
    });
    ::kill(pid, SIGCONT);
}

} // namespace
} // namespace desktop_e2e
