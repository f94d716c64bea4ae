#pragma once

#include "service/database_outbox.h"
#include "service/history_lines.h"
#include "shared/service_records.h"

#include <QDate>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

// The history download of one device: "DS", the lines collected until "END", then each line
// stored as a row of KURVENAUFZEICHNUNG (or a row of a spreadsheet file). The lines are stored
// in portions across event-loop turns, so that the other devices are served meanwhile; the rows
// go to the database worker in portions of `portion` lines.
class HistoryDownload : public QObject
{
    Q_OBJECT

public:
    static constexpr int portion = 100;
    // Lines of the checking pass per event-loop turn.
    static constexpr int checkPortion = 2000;

    // What the download needs of the service module.
    struct Shell
    {
        // SendCmdToClient with the device number (-1 for every client).
        std::function<void(int device, const QString &command, const QString &data)> send;
        std::function<void(const QString &)> log;
        // "DS"; throws when the link cannot take it.
        std::function<void()> sendDs;
        // Ends a download that got no "END": a serial device is sent the byte 0.
        std::function<void()> abortTransfer;
        std::function<void(DatabaseWrite)> post;
        // Writes the file of a download to file; returns its full path, or the error as text
        // through `error`.
        std::function<QString(const QString &name, const std::vector<HistoryRecord> &records,
                              QString *error)>
            writeFile;
        std::function<QDate()> today = [] {
            return QDate::currentDate();
        };
    };

    HistoryDownload(int position, TVeridanesList<service::RVeridane> &devices, QTimer &tiTimeout,
                    Shell shell);

    // StartDownload for this device; `fileName` empty: into the database.
    void StartDownload(service::RVeridane &device, const QString &fileName, bool toFile);
    // The history step of the line pass for one queued line of a device with `Download` set.
    void HistoryStep(service::RVeridane &device, const QString &line);
    // The lines are being stored: no new download may start.
    bool storing() const { return storing_; }

private:
    void TimeoutTimer();
    void SaveDownload();
    void CheckPortion();
    void StorePortion();
    void FinishDownload();
    void setAction(service::RVeridane &device, const QString &text, int code);

    int position_;
    TVeridanesList<service::RVeridane> &devices_;
    QTimer &tiTimeout_;
    Shell shell_;
    QStringList DownLoaded;
    QStringList kept_; // lines the checking pass kept so far
    // The storing pass.
    bool storing_ = false;
    int next_ = 0;
    int deviceKey_ = 0;
    bool toFile_ = false;
    QString fileName_;
    std::array<bool, 8> take_{};
    QDate today_;
    std::vector<HistoryRecord> fileRows_;
};
