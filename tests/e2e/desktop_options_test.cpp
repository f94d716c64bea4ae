// The options dialog from the main window's menu against the running service: OK makes the
// service reload and follow the new limits; Cancel and the close button leave it as it was.

#include "desktop/core/options/options_editor.h"
#include "desktop/ui/main_actions.h"
#include "desktop/ui/options_dialog.h"
#include "desktop_e2e_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTimer>
#include <functional>

namespace desktop_e2e {
namespace {

namespace item = desktop::item;
using desktop::GridView;
using desktop::TInputsModel;

const QColor red(255, 0, 0);
const QColor yellow(255, 255, 0);

class OptionsWithService : public DesktopWithService
{
protected:
    // Runs the options dialog from the menu; act gets it while it is open (it runs modally).
    void runOptionsDialog(const std::function<void(desktop::TdlgEinstellungen &)> &act)
    {
        bool seen = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<desktop::TdlgEinstellungen *>(widget);
                if (!seen && dialog && dialog->isVisible()) {
                    seen = true;
                    poll.stop();
                    act(*dialog);
                    if (dialog->isVisible()) { // a failed step must not leave it waiting
                        ADD_FAILURE() << "the options dialog stayed open";
                        dialog->reject();
                    }
                    return;
                }
            }
        });
        poll.start();
        desktop->main().actions().aclProperties()->trigger();
        poll.stop();
        EXPECT_TRUE(seen);
        EXPECT_TRUE(desktop->dialogs->errors.isEmpty())
            << desktop->dialogs->errors.join('\n').toStdString();
    }

    // A controller on a port the dialog can enter (the PORT column is a SMALLINT).
    testing_support::ControllerSim *addControllerBelow32768(const QString &input)
    {
        for (int attempt = 0; attempt < 30; ++attempt) {
            const int port = QRandomGenerator::global()->bounded(20000, 32768);
            auto sim = std::make_unique<testing_support::ControllerSim>(
                QStringList{"--tcp", QString::number(port), "--interval", "500", "--firmware",
                            "veridaneI V28 DE", "--memory", "25", "--input", input});
            if (sim->isReady() && sim->tcpPort() == port) {
                sims.push_back(std::move(sim));
                return sims.back().get();
            }
        }
        return nullptr;
    }

    // The inputs grid's row of a device's input; rowCount() when there is none.
    static int inputRow(TInputsModel &inputs, const QString &device, int input)
    {
        int row = 0;
        while (row < inputs.rowCount() &&
               (inputs.index(row, TInputsModel::DeviceColumn).data().toString() != device ||
                inputs.index(row, TInputsModel::InputColumn).data().toInt() != input))
            ++row;
        return row;
    }

    // Input 1 of "Riff": warning and alarm high limits as the dialog's grid edits them.
    static void lowerLimits(desktop::TdlgEinstellungen &dialog, double warning, double alarm)
    {
        dialog.tabs()->setCurrentIndex(1);
        TInputsModel &inputs = dialog.editor().inputs();
        const int row = inputRow(inputs, QStringLiteral("Riff"), 1);
        ASSERT_LT(row, inputs.rowCount());
        ASSERT_TRUE(inputs.setData(inputs.index(row, TInputsModel::WarningHighColumn), warning));
        ASSERT_TRUE(inputs.setData(inputs.index(row, TInputsModel::AlarmHighColumn), alarm));
    }

    // The service's output written after mark contains the text.
    bool serviceSaysAfter(qsizetype mark, const QString &text, int timeoutMs = 30000)
    {
        return QTest::qWaitFor([&] { return service->output().mid(mark).contains(text); },
                               timeoutMs);
    }

    // The value cell shows the text with the colour of a value within its limits.
    bool showsQuietValue(const QString &text)
    {
        return QTest::qWaitFor(
            [&] {
                const QColor colour = cellBackground(table(), 0, item::inputValue(1));
                return cellText(table(), 0, item::inputValue(1)) == text && colour != red &&
                       colour != yellow;
            },
            30000);
    }

    QVariant committed(const QString &sql)
    {
        fb::Transaction tr = folder.database().begin();
        return tr.queryValue(sql);
    }
};

TEST_F(OptionsWithService, OkMakesTheServiceFollowTheNewLimitsCancelAndCloseDoNot)
{
    testing_support::ControllerSim &sim =
        addController(1, QStringLiteral("Riff"), {"1:24.0:\u00b0C:Te"});
    setInput(1, 1, QStringLiteral("Temperatur"), QStringLiteral("\u00b0C"), 30.0, 26.0);
    startService();
    startDesktop();
    desktop->grid().setActiveView(GridView::Table);
    ASSERT_TRUE(waitForDevicesOnline(1));
    ASSERT_TRUE(showsQuietValue(QStringLiteral("24.0")));

    // Cancel, then the window's close button: the lowered limits never reach the database or
    // the service, and a later value above them stays quiet.
    int step = 0;
    for (const bool closeButton : {false, true}) {
        const qsizetype mark = service->output().size();
        runOptionsDialog([&](desktop::TdlgEinstellungen &dialog) {
            lowerLimits(dialog, 20.0, 22.0);
            if (closeButton)
                dialog.close();
            else
                dialog.btnCancel()->click();
        });
        EXPECT_EQ(committed("SELECT ALARM_HL FROM VERIDANE_EINSTELLUNGEN WHERE VERIDANE_ID = 1 "
                            "AND EINGANG_ID = 1")
                      .toDouble(),
                  30.0);
        const QString value = QStringLiteral("24.%1").arg(++step + 1);
        ASSERT_TRUE(sim.set(QStringLiteral("INPUT 1 VALUE ") + value));
        EXPECT_TRUE(showsQuietValue(value)) << closeButton;
        const QString after = service->output().mid(mark);
        EXPECT_FALSE(after.contains(QStringLiteral("ChangeProperties"))) << closeButton;
        EXPECT_FALSE(after.contains(QStringLiteral("ClearProperty"))) << closeButton;
        EXPECT_FALSE(after.contains(QStringLiteral("EID=1, Typ=1, Mode=True"))) << closeButton;
    }

    // OK with a new device, the limits below the value and the credentials: the service is
    // told, drops and reads its devices again, connects the new one and raises the high alarm
    // of the input.
    testing_support::ControllerSim *pond = addControllerBelow32768(QStringLiteral("1:7.1:pH:pH"));
    ASSERT_NE(pond, nullptr);
    const QString password = QStringLiteral("Kl4r-Nie-Sichtbar");
    const QString apiKey = QStringLiteral("f00dfeedc0ffee42");
    const qsizetype mark = service->output().size();
    runOptionsDialog([&](desktop::TdlgEinstellungen &dialog) {
        dialog.btnNewDevice()->click();
        desktop::TDevicesModel &devices = dialog.editor().devices();
        const int row = devices.rowCount() - 1;
        using D = desktop::TDevicesModel;
        EXPECT_TRUE(devices.setData(devices.index(row, D::NameColumn), "Teich"));
        EXPECT_TRUE(devices.setData(devices.index(row, D::ActiveColumn), true));
        EXPECT_TRUE(devices.setData(devices.index(row, D::AddressColumn), "127.0.0.1"));
        EXPECT_TRUE(devices.setData(devices.index(row, D::PortColumn), int(pond->tcpPort())));
        lowerLimits(dialog, 20.0, 22.0);
        TInputsModel &inputs = dialog.editor().inputs();
        const int pondInput = inputRow(inputs, QStringLiteral("Teich"), 1);
        ASSERT_LT(pondInput, inputs.rowCount()); // the new device's inputs are there at once
        EXPECT_TRUE(inputs.setData(inputs.index(pondInput, TInputsModel::ActiveColumn), true));
        desktop::TOptionsForm form = dialog.form();
        form.password = password;
        form.monitoringApiKey = apiKey;
        dialog.setForm(form);
        dialog.btnOK()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    EXPECT_TRUE(serviceSaysAfter(mark, QStringLiteral("Receive WinSocket: -1,ChangeProperties")));
    EXPECT_TRUE(serviceSaysAfter(mark, QStringLiteral("Receive WinSocket: -1,ClearProperty")));
    EXPECT_TRUE(serviceSaysAfter(mark, QStringLiteral("Receive WinSocket: -1,CheckProperty")));
    EXPECT_TRUE(serviceSaysAfter(mark, QStringLiteral("LoggingSensor: AID=1, EID=1, Typ=1, "
                                                      "Mode=True")))
        << service->output().mid(mark).toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return cellBackground(table(), 0, item::inputValue(1)) == red; }, 30000));
    EXPECT_EQ(cellText(table(), 0, item::AlarmWarnung), QStringLiteral("Alarm"));
    EXPECT_TRUE(waitForDevicesOnline(2)); // "Teich" too
    // Online comes with the device's first line; its value may follow a refresh later.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return cellText(table(), 1, item::inputValue(1)) == QLatin1String("7.1"); }, 30000))
        << cellText(table(), 1, item::inputValue(1)).toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return committed("SELECT COUNT(*) FROM LOGGING_SENSOR WHERE VERIDANE_ID = 1 AND "
                             "EINGANG_ID = 1 AND TYP = 1 AND GEHT IS NULL")
                       .toInt() == 1;
        },
        30000));

    // The credentials went through the service's reload without showing up in clear anywhere.
    for (const QString &secret : {password, apiKey}) {
        EXPECT_FALSE(service->output().contains(secret)) << secret.toStdString();
        EXPECT_FALSE(desktop->trace().join('\n').contains(secret)) << secret.toStdString();
        EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PROGRAMM_PROPERTY WHERE "
                                           "PROPERTY_VALUE CONTAINING '%1'")
                                .arg(secret))
                      .toInt(),
                  0);
        EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM LOGGING WHERE MELDUNG "
                                           "CONTAINING '%1'")
                                .arg(secret))
                      .toInt(),
                  0);
    }
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PROGRAMM_PROPERTY").toInt(), 24);
}

} // namespace
} // namespace desktop_e2e
