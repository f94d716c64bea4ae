#include "desktop/core/options/log_rows.h"
#include "desktop/core/options/options_editor.h"
#include "desktop/core/options/test_mail.h"
#include "desktop/ui/com_port_dialog.h"
#include "desktop/ui/options_dialog.h"
#include "recording_dialogs.h"
#include "smtp_test_server.h"
#include "test_certificates.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace desktop;

namespace {

class OptionsDialog : public ::testing::Test, protected testing_support::LogRows
{
protected:
    void SetUp() override
    {
        addDevice(1, "Aquarium");
        for (const char *name : {"Dark.skinres", "Office2010Blue.skinres"}) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    std::unique_ptr<TdlgEinstellungen> open()
    {
        return std::make_unique<TdlgEinstellungen>(fixture.database(), box, dialogs,
                                                   TOptionsDialogContext{folder.path(), {}});
    }
    QVariant committed(const QString &sql)
    {
        fb::Database other = fixture.connectAgain();
        fb::Transaction tr = other.begin();
        return tr.queryValue(sql);
    }
    void setOption(db::OptionId id, const QString &value)
    {
        fb::Transaction tr = fixture.database().begin();
        db::ProgramOptionsStore(box).write(tr, id, value);
        tr.commit();
    }
    // A new device "Teich" with a picture and a renamed first input of "Aquarium".
    QByteArray editSomething(TdlgEinstellungen &dialog)
    {
        dialog.btnNewDevice()->click();
        TDevicesModel &devices = dialog.editor().devices();
        const int row = devices.rowCount() - 1;
        EXPECT_EQ(dialog.devicesGrid()->currentIndex().row(), row);
        devices.setData(devices.index(row, TDevicesModel::NameColumn), "Teich");
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString file = folder.filePath("teich.png");
        EXPECT_TRUE(image.save(file));
        EXPECT_TRUE(dialog.loadPicture(file));
        QFile bytes(file);
        EXPECT_TRUE(bytes.open(QIODevice::ReadOnly));

        dialog.tabs()->setCurrentIndex(1); // stores the device row, reads the inputs again
        TInputsModel &inputs = dialog.editor().inputs();
        EXPECT_EQ(inputs.rowCount(), 8); // "Teich" is not active
        inputs.setData(inputs.index(0, TInputsModel::NameColumn), "pH");
        return bytes.readAll();
    }

    SecretBox box{QByteArray(SecretBox::keySize, 's')};
    QTemporaryDir folder;
    desktop_testing::RecordingDialogs dialogs;
};

} // namespace

TEST_F(OptionsDialog, OkStoresDeviceInputPictureAndOptions)
{
    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), "Einstellungen");
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_TRUE(dialogs.warnings.isEmpty()); // the preset skin does not warn
    const QByteArray picture = editSomething(*dialog);
    TOptionsForm form = dialog->form();
    form.password = "Pa55wort!";
    form.monitoringApiKey = "0123456789abcdef";
    form.valueTimes[0] = QTime(18, 30);
    dialog->setForm(form);
    dialog->btnOK()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();

    EXPECT_EQ(committed("SELECT IMAGE FROM VERIDANE WHERE BEZEICHNUNG = 'Teich'").toByteArray(),
              picture);
    EXPECT_EQ(committed("SELECT BEZEICHNUNG FROM VERIDANE_EINSTELLUNGEN WHERE VERIDANE_ID = 1 "
                        "AND EINGANG_ID = 1")
                  .toString(),
              "pH");
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PROGRAMM_PROPERTY").toInt(), 24);
    EXPECT_EQ(committed("SELECT PROPERTY_VALUE FROM PROGRAMM_PROPERTY WHERE ID = 21").toString(),
              "18:30:00");
    EXPECT_EQ(committed("SELECT PROPERTY_VALUE FROM PROGRAMM_PROPERTY WHERE ID = 10").toString(),
              "Office2010Blue");
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PROGRAMM_PROPERTY WHERE PROPERTY_VALUE "
                        "CONTAINING 'Pa55wort' OR PROPERTY_VALUE CONTAINING '0123456789'")
                  .toInt(),
              0);

    // Opened again: the credentials are back, in masked fields only.
    auto again = open();
    EXPECT_EQ(again->form().password, "Pa55wort!");
    EXPECT_EQ(again->passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(again->apiKeyField()->echoMode(), QLineEdit::Password);
    EXPECT_NE(again->passwordField()->displayText(), "Pa55wort!");
    again->reject();
}

TEST_F(OptionsDialog, CancelAndCloseButtonKeepNothing)
{
    for (const bool viaCloseButton : {false, true}) {
        auto dialog = open();
        dialog->show();
        editSomething(*dialog);
        if (viaCloseButton)
            dialog->close();
        else
            dialog->btnCancel()->click();
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_FALSE(dialog->editor().isActive());
        EXPECT_EQ(committed("SELECT COUNT(*) FROM VERIDANE").toInt(), 1);
        EXPECT_EQ(committed("SELECT COUNT(*) FROM VERIDANE_EINSTELLUNGEN").toInt(), 8);
        EXPECT_EQ(committed("SELECT BEZEICHNUNG FROM VERIDANE_EINSTELLUNGEN WHERE EINGANG_ID = 1")
                      .toString(),
                  "Sensor 1");
        EXPECT_EQ(committed("SELECT COUNT(*) FROM PROGRAMM_PROPERTY").toInt(), 0);
    }
}

TEST_F(OptionsDialog, PictureOfAnExistingDeviceOnlyAfterOk)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QString file = folder.filePath("aquarium.png");
    ASSERT_TRUE(image.save(file));
    QFile bytes(file);
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    const QByteArray picture = bytes.readAll();
    const QString stored = "SELECT IMAGE FROM VERIDANE WHERE VERIDANE_ID = 1";

    for (const bool viaCloseButton : {false, true}) {
        auto dialog = open();
        dialog->show();
        dialog->devicesGrid()->setCurrentIndex(
            dialog->editor().devices().index(0, TDevicesModel::NameColumn));
        ASSERT_TRUE(dialog->loadPicture(file));
        if (viaCloseButton)
            dialog->close();
        else
            dialog->btnCancel()->click();
        EXPECT_TRUE(committed(stored).isNull()) << viaCloseButton;
    }
    auto dialog = open();
    dialog->devicesGrid()->setCurrentIndex(
        dialog->editor().devices().index(0, TDevicesModel::NameColumn));
    ASSERT_TRUE(dialog->loadPicture(file));
    dialog->btnOK()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(committed(stored).toByteArray(), picture);
}

TEST_F(OptionsDialog, BadStoredValuesShowAnErrorAndTheDefault)
{
    setOption(db::OptionId::EmailPort, "abc");
    setOption(db::OptionId::Email_Zeit3, "halb acht");
    setOption(db::OptionId::Skin, "Dark");
    auto dialog = open();
    EXPECT_EQ(dialogs.errors.size(), 2);
    EXPECT_EQ(dialog->form().smtpPort, 0);
    EXPECT_EQ(dialog->form().skin, "Dark");
    EXPECT_TRUE(dialogs.warnings.isEmpty());

    // The user picks the blue skin: the HDPI warning.
    dialog->findChild<QComboBox *>()->setCurrentText("Office2010Blue");
    EXPECT_EQ(dialogs.warnings.size(), 1);
    dialog->reject();
}

// A database from another installation: its credentials were protected with another key.
TEST_F(OptionsDialog, CredentialsOfAnotherKeyAreReportedAndKeptUnlessRetyped)
{
    const SecretBox otherKey{QByteArray(SecretBox::keySize, 'o')};
    for (const db::OptionId id : {db::OptionId::EmailPasswort, db::OptionId::MonitoringApiKey}) {
        fb::Transaction tr = fixture.database().begin();
        db::ProgramOptionsStore(otherKey).write(tr, id, "alt");
        tr.commit();
    }
    const QString storedPassword =
        committed("SELECT PROPERTY_VALUE FROM PROGRAMM_PROPERTY WHERE ID = 7").toString();

    auto dialog = open();
    ASSERT_EQ(dialogs.errors.size(), 2);
    EXPECT_TRUE(dialogs.errors.first().contains("Einstellung 7"));
    EXPECT_TRUE(dialogs.errors.last().contains("Einstellung 31"));
    EXPECT_TRUE(dialog->form().password.isEmpty());
    EXPECT_TRUE(dialog->form().monitoringApiKey.isEmpty());

    // The user types a new key but leaves the password alone.
    dialog->show();
    dialog->tabs()->setCurrentIndex(3);
    QTest::keyClicks(dialog->apiKeyField(), "neu");
    dialog->btnOK()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(committed("SELECT PROPERTY_VALUE FROM PROGRAMM_PROPERTY WHERE ID = 7").toString(),
              storedPassword);
    fb::Database other = fixture.connectAgain();
    fb::Transaction tr = other.begin();
    EXPECT_EQ(db::ProgramOptionsStore(box).read(tr, db::OptionId::MonitoringApiKey), "neu");
}

// The database link drops while the dialog is open: each action shows the error, the dialog
// stays open and keeps what the user typed.
TEST_F(OptionsDialog, LostDatabaseIsShownAndTheDialogStaysOpen)
{
    auto dialog = open();
    dialog->show();
    TOptionsForm form = dialog->form();
    form.smtpServer = "mail.example.org";
    dialog->setForm(form);
    fixture.database().abort();

    dialog->btnNewDevice()->click();
    EXPECT_EQ(dialogs.errors.size(), 1);
    dialog->tabs()->setCurrentIndex(1);
    EXPECT_EQ(dialogs.errors.size(), 2);
    dialog->btnOK()->click();
    EXPECT_EQ(dialogs.errors.size(), 3);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->form().smtpServer, "mail.example.org");
    dialog->reject();
}

TEST_F(OptionsDialog, TestMailWithoutServerIsRefused)
{
    auto dialog = open();
    dialog->btnEmailTest()->click();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.errors.first(), "Sie haben noch keinen SMTP-Host eingetragen");
    EXPECT_FALSE(dialog->mailSender().isBusy());
    dialog->reject();
}

TEST_F(OptionsDialog, DuplicateDeviceNameIsReportedAndNothingCommitted)
{
    auto dialog = open();
    dialog->btnNewDevice()->click();
    TDevicesModel &devices = dialog->editor().devices();
    devices.setData(devices.index(1, TDevicesModel::NameColumn), "Aquarium");
    dialog->btnOK()->click();
    EXPECT_EQ(dialog->result(), 0);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors.first().contains("UQ_VERIDANE"));
    EXPECT_TRUE(devices.isPending(1));
    devices.setData(devices.index(1, TDevicesModel::NameColumn), "Teich");
    dialog->btnOK()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM VERIDANE").toInt(), 2);
}

TEST(ComPortDialog, ChosenNumberOnOk)
{
    const QStringList choices{"COM1", "COM10", "COM3", "Kein Com-Port"};
    TdlgGetComPort chooser(choices);
    EXPECT_EQ(chooser.windowTitle(), "Auswahl Com-Port");
    chooser.FindComPort(4);
    EXPECT_EQ(chooser.ports()->currentIndex(), -1);
    chooser.accept(); // nothing chosen: stays open
    EXPECT_EQ(chooser.result(), 0);
    chooser.FindComPort(10);
    chooser.accept();
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.ComPortNr(), 10);

    TdlgGetComPort none(choices);
    none.FindComPort(0);
    none.accept();
    EXPECT_EQ(none.result(), QDialog::Accepted);
    EXPECT_EQ(none.ComPortNr(), 0);
}

TEST_F(OptionsDialog, ComPortChoicesFollowThePattern)
{
    for (const char *name : {"port2", "port11"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto dialog = std::make_unique<TdlgEinstellungen>(
        fixture.database(), box, dialogs,
        TOptionsDialogContext{folder.path(), {}, folder.filePath("port%n")});
    EXPECT_EQ(dialog->comPortChoices(), (QStringList{"COM11", "COM2", "Kein Com-Port"}));
    dialog->reject();
}

TEST_F(OptionsDialog, TestMailReachesALoopbackServerWithTheFieldsAsTheyStand)
{
    testing_support::TestCertificateAuthority authority(QStringLiteral("dialog"));
    const auto certificate =
        authority.issue(QStringLiteral("localhost"),
                        {QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")});
    testing_support::SmtpTestServer server({testing_support::SmtpTestServer::Tls::Implicit,
                                            certificate.certificate,
                                            certificate.key,
                                            {QStringLiteral("PLAIN")},
                                            "dienst@veridane.test",
                                            "Geheim-4711!"});
    ASSERT_TRUE(server.start());

    TSSLEmail base;
    base.caFile = authority.caFile();
    auto dialog = std::make_unique<TdlgEinstellungen>(
        fixture.database(), box, dialogs, TOptionsDialogContext{folder.path(), base, {}});
    TOptionsForm form = dialog->form();
    form.smtpServer = "localhost";
    form.smtpPort = server.port();
    form.sender = "dienst@veridane.test";
    form.receiver = "wart@veridane.test";
    form.authentication = true;
    form.user = "dienst@veridane.test";
    form.password = "Geheim-4711!";
    dialog->setForm(form); // not saved: the test mail takes the fields as they are

    QSignalSpy finished(&dialog->mailSender(), &TTestMailSender::finished);
    dialog->btnEmailTest()->click();
    EXPECT_FALSE(dialog->btnEmailTest()->isEnabled()); // one test mail at a time
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(finished.first().first().toString(), "");
    EXPECT_TRUE(dialog->btnEmailTest()->isEnabled());
    ASSERT_TRUE(server.waitForMessages(1));
    EXPECT_EQ(server.messages().first().header("Subject"), "Test Alarm Veridane");
    EXPECT_TRUE(dialogs.errors.isEmpty());
    dialog->reject();
}
