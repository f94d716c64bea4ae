// The service's client command interpreter, fed what a desktop client sends: the input is a
// run of frame texts separated by the byte 0, each decoded as the message link decodes it.
// The service module runs without a database, with two controllers loaded (keys 1 and 2, at
// positions 0 and 1, one over TCP, one serial, never opened) that show their display, so that
// the device commands and the settings transfers reach a device; "CheckProperty" (a load from
// the database, which also opens the message server) is left out. Whatever arrives, every
// message the service sends back must be one message: "%d,%s,%s;" with no other ";", and a
// settings transfer that runs has its time-out armed.

#include "fuzz/fuzz_support.h"
#include "platform/logging/logger.h"
#include "service/core/service_texts.h"
#include "service/veridane_srv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

namespace {

struct Service
{
    QTemporaryDir folder;
    std::unique_ptr<TVeriDane_Srv> module;
    quint64 connection = 0;
    bool brokenReply = false;
};

Service &fuzzedService()
{
    static Service s;
    return s;
}

ConfigurationRows fuzzedDevices()
{
    ConfigurationRows rows;
    DeviceRow tcp;
    tcp.VERIDANE_ID = 1;
    tcp.BEZEICHNUNG = QStringLiteral("Riff");
    tcp.IP_ADRESSE = QStringLiteral("127.0.0.1");
    tcp.PORT = 9;
    DeviceRow serial;
    serial.VERIDANE_ID = 2;
    serial.BEZEICHNUNG = QStringLiteral("Teich");
    serial.COMPORT = 1;
    rows.devices = {tcp, serial};
    return rows;
}

// Both controllers loaded, online and free, as every input finds them.
void prepareDevices(TVeriDane_Srv &module)
{
    const auto &list = module.VeridaneList();
    bool ready = list.Count() == 2;
    for (int i = 0; ready && i < list.Count(); ++i) {
        const service::RVeridane d = list[i];
        ready = !d.Download && !d.DownloadConfig && !d.UploadConfig &&
                d.State.text() == ServiceTexts::online();
    }
    if (ready)
        return;
    module.ClearProperty();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    module.CheckProperty(fuzzedDevices());
    for (int i = 0; i < list.Count(); ++i)
        module.Links().ipwIPPortDataIn(i, QStringLiteral("E1 (Te ) 20.0 C"), {}, true);
}

bool isOneMessage(const QString &text)
{
    return text.endsWith(QLatin1Char(';')) && text.count(QLatin1Char(';')) == 1 &&
           text.count(QLatin1Char(',')) >= 2;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzing::startQtApplication();
    // No log output: set up without stderr, then drop the TCP output as well.
    logging::setupLogger({QStringLiteral("127.0.0.1"), 0, false});
    logging::shutdownLogger();

    Service &s = fuzzedService();
    fuzzing::check(s.folder.isValid(), "temporary program folder");
    const QDir folder(s.folder.path());
    // A file where the folder "Exception" would go: "SaveMemo" writes nothing.
    QFile exception(folder.filePath(QStringLiteral("Exception")));
    fuzzing::check(exception.open(QIODevice::WriteOnly), "Exception file");
    folder.mkdir(QStringLiteral("user"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       folder.filePath(QStringLiteral("user")));

    ServiceEnvironment env;
    env.programFolder = s.folder.path();
    env.settings.database.password = QStringLiteral("fuzz-password");
    env.offline = true;
    env.computerName = QStringLiteral("fuzz");
    s.module = std::make_unique<TVeriDane_Srv>(env);
    QObject::connect(&s.module->ClientLink(), &ServiceClientLink::clientMessage,
                     [&s](const QString &text) {
                         if (!isOneMessage(text))
                             s.brokenReply = true;
                     });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Service &s = fuzzedService();
    const QList<QByteArray> payloads = fuzzing::bytesOf(data, size).split('\0');
    QStringList texts;
    for (const QByteArray &payload : payloads)
        texts << fuzzing::utf8Text(payload).value_or(QString());
    if (texts.join(QString()).contains(QLatin1String("CheckProperty")))
        return 0;

    prepareDevices(*s.module);
    const QString remote = QStringLiteral("127.0.0.1");
    const quint64 connection = ++s.connection;
    for (const QString &text : texts)
        s.module->ClientLink().TcpMsgServerMsgData(text, remote, connection);
    s.module->ClientLink().TcpMsgServerMsgDisconnect(remote, connection);
    fuzzing::check(!s.brokenReply, "every reply is one message");
    const auto &devices = s.module->VeridaneList();
    for (int i = 0; i < devices.Count(); ++i) {
        const service::RVeridane d = devices[i];
        const QTimer *timer = s.module->VeridaneComponentsList()[i].tiTimeoutUpload;
        fuzzing::check(!(d.DownloadConfig || d.UploadConfig) || (timer && timer->isActive()),
                       "a running settings transfer has its time-out armed");
    }

    // The next input starts from the same state.
    s.module->meMsg().setStoring(false);
    s.module->meMsg().clear();
    if (s.module->Language().CurrentLanguage() != QLatin1String("DE"))
        s.module->Language().SwitchLanguage(QStringLiteral("DE"));
    return 0;
}
