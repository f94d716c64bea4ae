/*
 * Runs the service from start to stop and keeps its devices in step with the configuration in the
 * database. A start sets up parameters and timers; the configuration is read later, and an answer
 * counts only while its load number is still the current one. The rows are then checked, added as
 * devices and connected, in that order. A device is known by its position, which is the same in
 * the records, the components and the owned objects, so the three are filled and emptied together.
 * A shutdown ends what still produces rows before it stops the database.
 */
#include "service/veridane_srv.h"

#include "platform/firebird/connection_lines.h"
#include "platform/settings/serial_port_path.h"
#include "service/core/sensor_unit_lines.h"
#include "service/core/service_texts.h"
#include "service/database_file.h"
#include "service/serial_link_transport.h"
#include "service/stopped_mails.h"
#include "service/tcp_link_transport.h"

#include <QDateTime>
#include <QDir>

namespace {

QString trueFalse(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

TVeriDane_Srv::TVeriDane_Srv(ServiceEnvironment environment, QObject *parent)
    : QObject(parent)
    , env_(std::move(environment))
    , recorder_([this](DatabaseWrite write) { database_.PostDatabaseWrite(std::move(write)); },
                [this](const QString &line) { WriteMsg(line); })
    , emoncms_([this](const QString &line) { WriteMsg(line); })
{
    // None of the three timers runs yet: ServiceStart starts this one, a failed read starts the
    // retry, and a load with complete monitoring options starts the monitoring.
    tiStartup_.setInterval(5000);
    connect(&tiStartup_, &QTimer::timeout, this, &TVeriDane_Srv::tiStartupTimer);
    tiReloadRetry_.setSingleShot(true);
    tiReloadRetry_.setInterval(reloadRetry);
    // The retry keeps the goal of the read that failed, so a failed clear is tried again as a
    // clear and not as a load.
    connect(&tiReloadRetry_, &QTimer::timeout, this,
            [this] { ReadAndApplyConfiguration(reload_.goal()); });
    connect(&tiMonitoring_, &QTimer::timeout, this,
            [this] { emoncms_.tiMonitoringUpdateTimer(devices_.list, ServiceTexts::online()); });
    connect(&mails_, &ServiceMailing::debugLine, this, &TVeriDane_Srv::WriteMsg);
    connect(&mails_, &ServiceMailing::warningLine, this,
            [this](const QString &line) { debugLog_.warn(line); });
    connect(&mails_, &ServiceMailing::loggingRow, &database_,
            [this](const QString &text) { database_.AddLogging(text); });
    connect(&language_, &ServiceLanguage::debugLine, this, &TVeriDane_Srv::WriteMsg);
    secretMask_.add(env_.settings.database.password);
    clientLink_.SetupMessageServer(env_.settings.messageLinkPort, env_.settings.allowedClients);
}

TVeriDane_Srv::~TVeriDane_Srv()
{
    // Links and timers go before the lists that name them.
    for (auto &objects : devices_.objects)
        objects->quiesce();
}

// Start and stop

void TVeriDane_Srv::ServiceStart()
{
    // Comes before LoadStoredLanguage, so that a stale file is gone by the time the stored
    // language is loaded.
    language_.DeleteStaleLanguageFile(env_.programFile);
    meMsg_.clear();
    WriteMsg(QStringLiteral("am starten"));
    language_.LoadStoredLanguage();
    SetupDatabaseParameters();
    devices_.list.Clear();
    devices_.components.Clear();
    mails_.tiSecond().start();
    // The start returns without devices; the configuration is read when this timer fires, five
    // seconds later.
    tiStartup_.start();
    started_ = true;
    WriteMsg(QStringLiteral("erfolgreich gestartet"));
}

void TVeriDane_Srv::SetupDatabaseParameters()
{
    database_.SetupDatabaseParameters(env_.settings.database);
    programProperties_.LoadKey(env_.settings.keyFile);
}

void TVeriDane_Srv::tiStartupTimer()
{
    WriteMsg(QStringLiteral("tiStartup: Einstellungen laden"));
    // The timer repeats by itself, so it is stopped at its first tick: the startup load is begun
    // once per start.
    tiStartup_.stop();
    // With several database files and none chosen, no database is opened, since picking one could
    // mean the wrong devices.
    if (const QStringList files = database_.UnchosenDatabaseFiles(); !files.isEmpty()) {
        StayWithoutDatabase(files);
        return;
    }
    // The number marks this read. When its answer comes, it is compared with the current one, as a
    // clear or a newer read may have happened in between.
    const quint64 load = reload_.begin(ConfigurationReload::Goal::Load);
    database_.ReadConfiguration(
        [this, load](std::optional<ConfigurationRows> rows, bool opened, const QString &error) {
            if (!reload_.current(load))
                return;
            // A database that does not open ends the startup without a retry. One that opens but
            // cannot be read goes on to ApplyConfiguration, which tries again.
            if (!opened) {
                debugLog_.error(QStringLiteral("tiStartup: Exception Open Database: %1; the "
                                               "service runs without devices until it is "
                                               "restarted")
                                    .arg(error));
                ClearProperty();
                emit propertiesLoaded(false);
                return;
            }
            mails_.tiSecond().start();
            AnnounceLoad();
            ApplyConfiguration(rows, error);
            WriteMsg(QStringLiteral("tiStartup: erfolgreich gestartet"));
        });
}

void TVeriDane_Srv::StayWithoutDatabase(const QStringList &files)
{
    debugLog_.error(QStringLiteral("tiStartup: %1 database files lie in %2 and none is named %3: "
                                   "the service works without a database and monitors no "
                                   "device until one is left or chosen and it is restarted")
                        .arg(files.size())
                        .arg(env_.programFolder, fixedDatabaseName));
    // The clients learn why they see no device.
    clientLink_.SetConnectNotice(
        [count = files.size()] { return ServiceTexts::severalDatabaseFiles(count); });
    // The message server runs even without devices, as it is the way the notice reaches the
    // clients.
    if (!clientLink_.StartMessageServer())
        WriteMsg(QStringLiteral("Exception: Activate TCPMsgServer"));
    emit propertiesLoaded(false);
}

void TVeriDane_Srv::ServiceStop()
{
    // Opened before the links are closed, so that the closing falls into the window.
    mails_.OpenMailSuppressionWindow();
    WriteMsg(QStringLiteral("Stop"));
    // Queued before DoShutdown, which stops the database; afterwards the row could no longer be
    // written.
    database_.AddLogging(ServiceTexts::serviceStopped());
    DoShutdown();
}

void TVeriDane_Srv::ServiceShutdown()
{
    DoShutdown();
}

// The order matters. Timers stop first, so that no load, text check or monitoring update begins
// during the teardown. Devices and mails come next, as both may still have rows to store, and then
// the database. The clients' server goes near the end, because clearing the devices still tells
// clients of transfers cut short.
void TVeriDane_Srv::DoShutdown()
{
    tiStartup_.stop();
    mails_.tiSecond().stop();
    protocol_.tiCheckReceivedText().stop();
    tiMonitoring_.stop();
    // The history rows first, while the downloads that wait for them are still there: one whose
    // rows all land ends with "Fertig", any other with the error.
    database_.StopHistoryDatabase();
    ClearProperty();
    // Every mail queued ends as sent or as its failure row, while the database still takes rows.
    const QStringList givenUp = mails_.Mailer().Stop();
    StoppedMails stoppedMails(int(givenUp.size()));
    for (const QString &row : givenUp)
        database_.AddLogging(row, stoppedMails.rowDone());
    // The summary below needs the final count, so the database stops first. With three mails given
    // up and two rows written, it reports two logged and one not.
    database_.StopDatabase();
    if (!givenUp.isEmpty())
        debugLog_.warn(stoppedMails.summary());
    WriteMsg(QStringLiteral("Shutdown"));
    // Saved before the store is cleared; storing is then switched off, so that later lines are not
    // kept.
    meMsg_.SaveKeptMessagesAtShutdown(env_.ExceptionFolder());
    meMsg_.setStoring(false);
    meMsg_.clear();
    clientLink_.StopMessageServer();
    emit stopped();
}

QString ServiceEnvironment::ExceptionFolder() const
{
    return QDir(programFolder).filePath(QStringLiteral("Exception"));
}

// Configuration

void TVeriDane_Srv::CreateProperties()
{
    // Without a database a retry could not succeed either, so the caller is told at once that
    // nothing was loaded.
    if (!database_.Database()) {
        WriteMsg(QStringLiteral("CreateProperties: no database, nothing to load"));
        emit propertiesLoaded(false);
        return;
    }
    AnnounceLoad();
    ReadAndApplyConfiguration(ConfigurationReload::Goal::Load);
}

// Devices are not dropped at the request itself. While some are loaded and a database is there,
// the configuration is read first, and they go once that read has succeeded; until then they stay
// monitored.
void TVeriDane_Srv::RequestClearProperty()
{
    if (devices_.list.Count() == 0 || !database_.Database()) {
        ClearProperty(); // nothing monitored that a database outage could cost
        return;
    }
    WriteMsg(QStringLiteral("ClearProperty: the devices go once the configuration is read"));
    ReadAndApplyConfiguration(ConfigurationReload::Goal::Clear);
}

// Runs at startup and for CreateProperties, but not for a retry, so a load that needs several
// reads logs one start row.
void TVeriDane_Srv::AnnounceLoad()
{
    mails_.OpenMailSuppressionWindow();
    WriteMsg(QStringLiteral("CreateProperties"));
    // The mask stands in for the secret parts of the connection parameters, as these lines go to
    // the debug log.
    for (const QString &p :
         fb::connectionDefinitionLines(database_.ConnectionParams(), SecretMask::mask()))
        WriteMsg(QStringLiteral("Connectionparameter: ") + p);
    database_.AddLogging(ServiceTexts::serviceStarted());
}

void TVeriDane_Srv::ReadAndApplyConfiguration(ConfigurationReload::Goal goal)
{
    // A waiting retry would begin a second read and make this one outdated.
    tiReloadRetry_.stop();
    const quint64 load = reload_.begin(goal);
    database_.ReadConfiguration(
        [this, load](std::optional<ConfigurationRows> rows, bool, const QString &error) {
            // An answer overtaken by a newer read or by ClearProperty is dropped without a word;
            // no propertiesLoaded follows from it.
            if (reload_.current(load))
                ApplyConfiguration(rows, error);
        });
}

// Receives the result of the startup read, of a requested one and of a retry. Without rows it
// keeps the present devices and plans another read; with rows it clears or loads, as the goal
// says.
void TVeriDane_Srv::ApplyConfiguration(const std::optional<ConfigurationRows> &rows,
                                       const QString &error)
{
    if (!rows) {
        // The devices in hand stay linked and monitored: a reload that cannot read must not
        // leave fewer devices than the database holds.
        const QString line = QStringLiteral("Exception: Create Properties: %1; the %2 devices "
                                            "loaded stay, the configuration is read again every "
                                            "%3 s until it is read whole")
                                 .arg(error)
                                 .arg(devices_.list.Count())
                                 .arg(reloadRetry.count() / 1000);
        if (reload_.failed())
            debugLog_.error(line);
        else
            WriteMsg(line);
        if (database_.Database())
            tiReloadRetry_.start();
        // Needed after a failed read too: devices still in hand have texts to be checked, and
        // clients must be able to connect.
        StartServiceTimers();
        emit propertiesLoaded(false);
        return;
    }
    if (reload_.succeeded())
        debugLog_.warn(QStringLiteral("CreateProperties: the configuration was read again"));
    // For a clear the rows themselves are not used; that they could be read is the condition for
    // letting the devices go.
    if (reload_.goal() == ConfigurationReload::Goal::Clear) {
        ClearProperty();
        return;
    }
    LoadConfiguration(*rows);
}

void TVeriDane_Srv::LoadConfiguration(const ConfigurationRows &rows)
{
    if (devices_.list.Count() > 0 || devices_.components.Count() > 0)
        ClearProperty(); // a second load must not link any device twice
    mails_.OpenMailSuppressionWindow();
    // Reads the program options as well as the devices, so the monitoring options are looked at
    // after it.
    CheckProperty(rows);
    const bool monitoring = options_.Mon_Active && !options_.Mon_ApiKey.isEmpty() &&
                            !options_.Mon_Homepage.isEmpty() && options_.Mon_UpdateInterval > 0;
    // The option is in minutes: 5 gives 300000 ms. The timer runs only if monitoring is switched
    // on and key, address and interval are all set.
    tiMonitoring_.setInterval(options_.Mon_UpdateInterval * 60000);
    if (monitoring) {
        emoncms_.configure(options_.Mon_Homepage, options_.Mon_ApiKey, env_.settings.emoncmsCaFile);
        tiMonitoring_.start();
    } else {
        tiMonitoring_.stop();
        WriteMsg(
            QStringLiteral("Monitoring Active: %1, ApiKey: %2, URL: %3")
                .arg(trueFalse(options_.Mon_Active), SecretMask::mask(), options_.Mon_Homepage));
    }
    StartServiceTimers();
    WriteMsg(QStringLiteral("VeridaneList: Before Setup Devices %1").arg(devices_.list.Count()));
    mails_.ClearDailySent();
    // Connecting waits until every device is in the lists, so a signal from the first link already
    // finds them complete.
    for (int i = 0; i < devices_.list.Count(); ++i)
        ConnectDevice(i);
    emit propertiesLoaded(true);
}

void TVeriDane_Srv::StartServiceTimers()
{
    WriteMsg(QStringLiteral("VeridaneList: tiCheckReceivedText.Enabled"));
    protocol_.tiCheckReceivedText().start();
    WriteMsg(QStringLiteral("VeridaneList: TCPMsgServer.Active"));
    // A server that does not start costs a debug line and no more; the devices are monitored all
    // the same.
    if (!clientLink_.StartMessageServer())
        WriteMsg(QStringLiteral("Exception: Activate TCPMsgServer"));
}

// Tells two kinds of problem apart. A row that deviceRowProblem rejects is left out; a row with a
// link problem is reported but still added, so the device stays in the list.
void TVeriDane_Srv::CheckProperty(const ConfigurationRows &rows)
{
    WriteMsg(QStringLiteral("CheckProperty"));
    for (const DeviceRow &row : rows.devices) {
        WriteMsg(QStringLiteral("CheckProperty, Read Veridane values ID:%1").arg(row.VERIDANE_ID));
        // A device the service does not monitor is news for its operator, not a debug line.
        if (const QString problem = deviceRowProblem(row); !problem.isEmpty()) {
            debugLog_.warn(QStringLiteral("CheckProperty, device %1 not loaded: %2")
                               .arg(row.VERIDANE_ID)
                               .arg(problem));
            // A row left out leaves no gap: if the second of three is rejected, the first and
            // third get positions 0 and 1.
            continue;
        }
        if (const QString problem = deviceLinkProblem(row); !problem.isEmpty())
            debugLog_.warn(QStringLiteral("CheckProperty, device %1 not linked: %2")
                               .arg(row.VERIDANE_ID)
                               .arg(problem));
        // A device without input rows gets an empty set here.
        AddDevice(row, rows.inputs.value(row.VERIDANE_ID));
    }
    programProperties_.ReadProgramProperties(rows.options);
    WriteMsg(QStringLiteral("CheckProperty, RestClient %1 %2")
                 .arg(options_.Mon_Homepage, SecretMask::mask()));
}

// Builds the record, the owned objects and the component pointers before adding any of them, then
// appends to all three lists. Signals are connected last, because their handlers look the device
// up by its position.
void TVeriDane_Srv::AddDevice(const DeviceRow &row, const fb::Rows &inputRows)
{
    const int position = devices_.list.Count();
    service::RVeridane device =
        deviceRecordFor(row, position, ServiceTexts::offline(), ServiceTexts::ok());
    // A bad input row costs that input, not the device.
    applyInputRows(inputRows, device, [&](const QString &problem) {
        debugLog_.warn(QStringLiteral("CheckProperty, device %1: %2 (input skipped)")
                           .arg(row.VERIDANE_ID)
                           .arg(problem));
    });
    auto objects = std::make_unique<DeviceObjects>();
    service::RVeridaneComponents components;
    components.VeridaneID = row.VERIDANE_ID;
    CreateLinkObjects(row, *objects, components);
    devices_.list.Add(device);
    devices_.components.Add(components);
    // Taken before the move below empties `objects`. The timer itself stays where it is, so the
    // pointer remains good.
    QTimer *dataSave = objects->tiDataSave.get();
    devices_.objects.push_back(std::move(objects));
    links_.ConnectLinkSignals(position);
    sensorUnits_.ConnectSensorUnit(position);
    histories_.SetupHistoryDownload(position);
    // The connection ends when the timer is destroyed, so the captured pointer is not used after
    // it. The position stays right because devices are appended and later cleared as a whole,
    // never removed singly.
    connect(dataSave, &QTimer::timeout, this, [this, position, dataSave] {
        recorder_.tiDataSaveTimer(position, devices_.list[position], dataSave->isActive(),
                                  ServiceTexts::online(), QDateTime::currentDateTime());
    });
}

// `objects` owns what is made here, while `components` gets pointers to it for the code that works
// with the device lists. Nothing is opened or started yet; ConnectDevice does that.
void TVeriDane_Srv::CreateLinkObjects(const DeviceRow &row, DeviceObjects &objects,
                                      service::RVeridaneComponents &components)
{
    auto makeTimer = [this](std::unique_ptr<QTimer> &slot, int interval) {
        slot = std::make_unique<QTimer>();
        slot->setInterval(interval);
        return QPointer<QTimer>(slot.get());
    };
    components.tiReconnect = makeTimer(objects.tiReconnect, 30000);
    components.tiTimeout = makeTimer(objects.tiTimeout, 15000);
    components.tiTimeoutUpload = makeTimer(objects.tiTimeoutUpload, 3000);
    // The row gives seconds: 60 becomes 60000 ms. With 0 the timer is made, but ConnectDevice
    // leaves it stopped.
    components.tiDataSave = makeTimer(objects.tiDataSave, row.UPDATE_INTERVAL * 1000);
    components.tiCheckReceivingData = makeTimer(objects.tiCheckReceivingData, 120000);
    // For other device types this timer stays null, so code that goes through all timers has to
    // test for it.
    if (row.GERAETE_TYP == climateSensorUnit || row.GERAETE_TYP == ozoneSensorUnit)
        components.tiCorvikUpdate = makeTimer(objects.tiCorvikUpdate, 5000);

    switch (linkKindOf(row)) {
    case LinkKind::None:
        objects.restClient = std::make_unique<QNetworkAccessManager>();
        components.RESTClientCorvik = objects.restClient.get();
        // An address that gives no usable URL leaves an empty one; the device is still created.
        components.RESTRequestCorvik = sensor_units::climateUrl(row.IP_ADRESSE).value_or(QUrl());
        break;
    case LinkKind::Serial: {
        objects.comNumber = row.COMPORT;
        objects.serialPath = serialPortPath(env_.settings.serialPortPattern, row.COMPORT);
        auto link = std::make_unique<SerialLinkTransport>(objects.serialPath);
        // The pointer to the port is taken before the link is moved; the move hands over ownership
        // and leaves the link object in place.
        components.ComPort = &link->port();
        objects.link = std::move(link);
        const QString base = QDir(env_.ExceptionFolder())
                                 .filePath(QStringLiteral("Veridane%1").arg(row.VERIDANE_ID));
        WriteMsg(QStringLiteral("ComPort TaceName: component ID: %1, %2.trc")
                     .arg(row.VERIDANE_ID)
                     .arg(base));
        WriteMsg(QStringLiteral("ComPort LogName: component ID: %1, %2.log")
                     .arg(row.VERIDANE_ID)
                     .arg(base));
        break;
    }
    case LinkKind::Tcp:
        objects.host = row.IP_ADRESSE;
        // A number above the ports leaves the link closed, not cut to some other port.
        objects.port = row.PORT > 65535 ? 0 : row.PORT;
        auto link =
            std::make_unique<TcpLinkTransport>(deviceSockets_, objects.host, quint16(objects.port));
        components.IPPort = &link->socket();
        objects.link = std::move(link);
        break;
    }
}

// Errors are caught here for each device, so one that cannot be opened does not keep the rest from
// being connected.
void TVeriDane_Srv::ConnectDevice(int position)
{
    try {
        // This is a copy of the record; changes reach the list through SetVeridane below.
        service::RVeridane device = devices_.list[position];
        WriteMsg(QStringLiteral("VeridaneList: Name: %1").arg(device.VeridaneName.toText()));
        DeviceObjects &objects = *devices_.objects.at(size_t(position));
        if (device.DeviceTyp == climateSensorUnit || device.DeviceTyp == ozoneSensorUnit) {
            objects.tiCorvikUpdate->start();
            device.State = ServiceTexts::offline();
            device.ErrorCountCorvik = 11;
            devices_.list.SetVeridane(position, device);
        }
        // Devices read over REST have no link to open; for the sensor units the update timer
        // started above does the work.
        if (objects.link)
            links_.OpenLink(position, QStringLiteral("IPPort.Connect: %1"),
                            QStringLiteral("ComPort.Connect: %1"));
        // A QTimer with interval 0 fires on every pass of the event loop, so 0 has to mean no
        // recording.
        if (objects.tiDataSave->interval() != 0)
            objects.tiDataSave->start();
    } catch (const std::exception &e) {
        WriteMsg(QStringLiteral("VeridaneList: device %1: %2")
                     .arg(position)
                     .arg(QString::fromUtf8(e.what())));
    }
}

// Frees each device while the lists are still whole, because closing a link raises events that
// look the device up. The lists are emptied after that. With no devices loaded it just drops a
// pending read and its retry.
void TVeriDane_Srv::ClearProperty()
{
    WriteMsg(QStringLiteral("ClearProperty"));
    reload_.drop(); // a load still on its way is not applied
    tiReloadRetry_.stop();
    for (int i = 0; i < devices_.components.Count(); ++i)
        FreeDevice(i);
    devices_.list.Clear();
    devices_.components.Clear();
    devices_.objects.clear();
    WriteMsg(QStringLiteral("ClearProperty: VeridaneList and VeridaneComponentsList cleared"));
}

// Ends the device's work in order: first the history download and the settings transfer, which
// still need the record and the link, then the timers, then the link itself. The list entries
// stay, so the positions of the other devices do not shift.
void TVeriDane_Srv::FreeDevice(int position)
{
    WriteMsg(QStringLiteral("ClearProperty: free the component ID: %1").arg(position));
    mails_.OpenMailSuppressionWindow();
    // Guards the access below in case the component list is longer than the list of objects.
    if (size_t(position) >= devices_.objects.size())
        return;
    DeviceObjects &objects = *devices_.objects[size_t(position)];
    if (objects.history)
        objects.history->CancelDownload();
    // The transfer's state lives in the device record, so it can be cancelled only while that
    // record exists.
    if (position < devices_.list.Count())
        transfers_.CancelTransfer(position);
    for (QTimer *timer : {objects.tiReconnect.get(), objects.tiTimeout.get(),
                          objects.tiTimeoutUpload.get(), objects.tiDataSave.get(),
                          objects.tiCheckReceivingData.get(), objects.tiCorvikUpdate.get()})
        if (timer)
            timer->stop();
    // Cuts off arriving bytes before the link is closed, so that leftover input is not handled for
    // a device on its way out; the closing signal stays connected.
    if (objects.link)
        disconnect(objects.link.get(), &LinkTransport::bytesArrived, nullptr, nullptr);
    // Closing raises the link's own closing event for this device while the lists still
    // hold it; after that nothing of the link may reach the lists again.
    objects.closeLinks();
    objects.quiesce();
    // Empties the entry, so that later lookups find no pointers to objects about to be destroyed.
    devices_.components.SetVeridane(position, service::RVeridaneComponents{});
}

// Power events

void TVeriDane_Srv::PowerEvent(int code)
{
    WriteMsg(QStringLiteral("PowerBroadcast"));
    try {
        // Codes 4 and 5 lead to the suspend path and return, so the wakeup row below is not logged
        // for them; 6, 7 and 8 open the links again.
        if (code == 4 || code == 5) {
            Suspend();
            return;
        }
        if (code == 6 || code == 7 || code == 8)
            Resume();
        database_.AddLogging(QStringLiteral("PC: wakeup")); // the worker opens the database for it
    } catch (const std::exception &e) {
        WriteMsg(QStringLiteral("PowerBroadcast: %1").arg(QString::fromUtf8(e.what())));
    }
}

void TVeriDane_Srv::Suspend()
{
    WriteMsg(QStringLiteral("Standby/Ruhezustand"));
    for (int i = 0; i < devices_.list.Count(); ++i) {
        const DeviceObjects &objects = *devices_.objects.at(size_t(i));
        // Devices without a link, such as those read over REST, keep their state.
        if (!objects.link)
            continue;
        service::RVeridane device = devices_.list[i];
        // Marks the record only; the link is not closed here.
        device.Active = false;
        devices_.list.SetVeridane(i, device);
    }
    database_.AddLogging(QStringLiteral("PC: Suspend"));
    // Asked for after the suspend row is queued, so that the row can still be written before the
    // database closes.
    database_.CloseWhenIdle();
    emit suspendHandled();
}

void TVeriDane_Srv::Resume()
{
    WriteMsg(QStringLiteral("Rückkehr aus Standby/Ruhezustand"));
    for (int i = 0; i < devices_.list.Count(); ++i) {
        // The try stands inside the loop, so a link that cannot be opened again does not stop the
        // devices after it.
        try {
            links_.OpenLink(i, QStringLiteral("IPPort.Connect: %1"),
                            QStringLiteral("ComPort.Connect: %1"));
        } catch (const std::exception &e) {
            WriteMsg(QStringLiteral("Rückkehr aus Standby/Ruhezustand: device %1: %2")
                         .arg(i)
                         .arg(QString::fromUtf8(e.what())));
        }
    }
}

// Logging
