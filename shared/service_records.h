#pragma once

#include "shared/computer_type.h"
#include "shared/variant.h"
#include "shared/veridanes_list.h"

#include <QByteArray>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <array>

class QNetworkAccessManager;
class QNetworkReply;
class QSerialPort;
class DeviceTcpSocket;

// The service's device records: the whole run-time state of every configured device. The
// desktop program has records of its own under the same names (desktop_records.h).
namespace service {

inline constexpr int InputCount = 8;
// Size of the raw settings image a settings download collects in Config.
inline constexpr qsizetype ConfigSize = 20001;

// One measuring input: its live state, the levels last reported to the clients and its
// configured limits.
struct RInputs
{
    Variant Alarm;   // integer 0 or 1: 1 while a limit or hardware alarm holds
    Variant Warnung; // integer 0 or 1
    Variant Remark;  // the input's name
    Variant Value;   // float, or text when the display showed no number; empty when unknown
    Variant Units;
    Variant Status; // one character: "+", "-", "*", " ", or "x" for not yet seen or offline
    bool Active = false;
    Variant tmpAlarm_HW; // the values last reported to the clients
    Variant tmpAlarm;
    Variant tmpWarnung;
    bool ValueOK = false; // Value was read as a number from the current line
    bool RegelungPlus = false;
    bool RegelungMinus = false;
    bool Alarm_HW = false;
    bool Alarm_HL = false;
    bool Alarm_LL = false;
    double Hysterese = 0;
    bool Warnung_HL = false;
    bool Warnung_LL = false;
    double Warnung_Hysterese = 0;
    double HiHi = 0;
    double LoLo = 0;
    double Hi = 0;
    double Lo = 0;
    qint32 GraphicColor = 0; // chart colour as stored in the device table
    bool LeftAxis = false;
    qint32 Decimal = 0;
    bool Export_emoncms = false;

    bool operator==(const RInputs &) const = default;
};

struct RVeridane
{
    Variant ID;         // position in the device list when it was loaded: the device number
    Variant VeridaneID; // database key
    Variant VeridaneName;
    Variant AlarmWarnung;    // summary word
    Variant tmpAlarmWarnung; // summary last reported to the clients
    qint32 NoControl = 0;    // consecutive "NO CONTROL" display lines
    Variant State;           // link state word
    Variant TimeStamp;       // the device's clock from its last date line
    Variant Memory;          // used share of the log memory in percent
    bool ReadMemory = false;
    bool CheckMemory = false;
    bool SaveToFile = false;
    Variant FileName;
    qint32 ErrorCoundCheckMemory = 0;
    qint32 ErrorCoundCheckVersion = 0;
    qint32 ErrorCountCorvik = 0;
    qint32 DeviceTyp = 0; // 0 controller, 1 climate sensor unit, 2 ozone sensor unit
    Variant Action;
    Variant ActionLine; // integer progress count, or empty
    Variant VeridaneVersion;
    std::array<RInputs, InputCount> Inputs{}; // input n is Inputs[n - 1]
    QString ST;                               // unused
    QString AST;                              // receive buffer of the TCP link
    QString ComRecStr;                        // receive buffer of the serial link
    qint32 SendTimeout = 0;                   // ms between the two letters of a device command
    qint32 Line = 0;                          // progress of the running transfer
    qint32 DownloadErrorCount = 0;
    bool Download = false;
    bool Started = false;
    bool DownloadFinished = false; // unused
    bool Active = false;           // the device's link is in use
    bool CheckVersion = false;
    bool DownloadConfig = false;
    bool UploadConfig = false;
    bool SendData = false;
    tComputerTyp FW_Typ = tComputerTyp::ctUnknown;
    tFirmwareLanguage FW_Language = tFirmwareLanguage::flUnknown;
    qint32 FW_Version = 0;
    QByteArray Config; // raw settings image of a download, ConfigSize bytes once in use
    quint8 CheckSum1 = 0;
    quint8 CheckSum2 = 0;
    QByteArray DataRAM;    // hex text of the settings image of a transfer
    QByteArray SocketData; // hex text of the socket table of a transfer
    QByteArray SendingData;
    QByteArray ReceivingData;
    qint32 SendIndex = 0;
    // A settings transfer: when it was asked for (steady clock, ms) and how often its command
    // went out.
    qint64 TransferSince = 0;
    qint32 TransferTries = 0;
    QDateTime RecTime; // unused

    bool operator==(const RVeridane &) const = default;
};

// The link objects of one device. The record only refers to them: the configuration loading
// creates them and clearing the configuration frees them, so the pointers turn null once the
// objects are gone.
struct RVeridaneComponents
{
    Variant VeridaneID;
    QStringList DownLoaded;   // history lines received
    QStringList ReceivedText; // device lines waiting for the protocol cycle
    QPointer<QSerialPort> ComPort;
    QPointer<DeviceTcpSocket> IPPort;
    QPointer<QTimer> tiReconnect;
    QPointer<QTimer> tiCorvikUpdate;
    QPointer<QTimer> tiTimeout;
    QPointer<QTimer> tiTimeoutUpload;
    QPointer<QTimer> tiDataSave;
    QPointer<QTimer> tiCheckReceivingData;
    QPointer<QNetworkAccessManager> RESTClientCorvik; // climate sensor unit only
    QUrl RESTRequestCorvik;                           // address its poll asks for
    QPointer<QNetworkReply> RESTResponseCorvik;       // the poll's reply while it runs
};

using TVeridanesComponentsList = TVeridanesList<RVeridaneComponents>;

} // namespace service
