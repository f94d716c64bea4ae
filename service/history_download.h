#pragma once

#include "service/core/history_lines.h"
#include "service/database_outbox.h"
#include "service/history_file.h"
#include "service/value_rows.h"
#include "shared/service_records.h"

#include <QDate>
#include <QFutureWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

// The history download of one device: "DS", the lines collected until "END", then each line
// stored as a row of KURVENAUFZEICHNUNG (or a row of a spreadsheet file). The lines are stored
// across event-loop turns of at most `turnMs` each, so that the other devices are served
// meanwhile; the rows go to the database worker in portions of up to `portion` lines.
// "Fertig" goes out only once every portion is committed (or the file is complete): a user told
// so may clear the controller's memory. While the database does not answer the download stays
// open; a portion that is not written ends it with the error.
class HistoryDownload : public QObject
{
    Q_OBJECT

public:
    static constexpr int portion = 500;
    // Main-thread time per turn of the storing pass; the other devices get the turns between.
    static constexpr int turnMs = 15;
    // Lines of the checking pass per event-loop turn.
    static constexpr int checkPortion = 2000;

    // What the download needs of the service module.
    struct Shell
    {
        // SendCmdToClient with the device number (-1 for every client).
        std::function<void(int device, const QString &command, const QString &data)> send;
        std::function<void(const QString &)> log;
        // A refused row: the journal gets it too.
        std::function<void(const QString &)> warn;
        // "DS"; throws when the link cannot take it.
        std::function<void()> sendDs;
        // Ends a download that got no "END": a serial device is sent the byte 0.
        std::function<void()> abortTransfer;
        std::function<void(DatabaseWrite)> post;
        // Where the file of a download to file goes, its folder made when missing; nothing,
        // and the error through `error`, when it cannot go anywhere.
        std::function<std::optional<QString>(const QString &name, QString *error)> exportPath;
        // Writes that file; runs on a thread of its own, so it must not touch the service.
        // Returns the error, empty on success.
        std::function<QString(const QString &path, const std::vector<HistoryRecord> &records)>
            writeFile = writeHistoryFile;
        std::function<QDate()> today = [] {
            return QDate::currentDate();
        };
        // A download ended, whatever its outcome.
        std::function<void()> ended = [] {
        };
    };

    // A line of the storing pass with its row for the database.
    struct StoredLine
    {
        ValueRow row;
        QString line;
    };

    HistoryDownload(int position, TVeridanesList<service::RVeridane> &devices, QTimer &tiTimeout,
                    Shell shell);

    // StartDownload for this device; `fileName` empty: into the database.
    void StartDownload(service::RVeridane &device, const QString &fileName, bool toFile);
    // The history step of the line pass for one queued line of a device with `Download` set.
    void HistoryStep(service::RVeridane &device, const QString &line);
    // The lines are being stored or wait for their commit: no new download may start.
    bool storing() const { return storing_; }
    // A download runs, from its start until the clients heard how it ended.
    bool running() const { return running_; }
    // The device goes away (reload or stop): a running download ends with the error.
    void CancelDownload();

private:
    void TimeoutTimer();
    void SaveDownload();
    void CheckPortion();
    void StorePortion();
    void StoreLine(const QString &line, std::vector<StoredLine> &rows);
    void PostRows(std::vector<StoredLine> rows, int first);
    void PortionDone(bool stored, int rows);
    void RowsCommitted();
    void FinishDownload();
    void FailDownload(const QString &text);
    // The same on the record the caller holds and writes back.
    void FailDownload(service::RVeridane &device, const QString &text);
    // The device sent no "END" (back at its display, or more than it can hold): the error end.
    void EndUnfinished(service::RVeridane &device, const QString &reason);
    void WriteFile();
    void FileWritten();
    void setAction(service::RVeridane &device, const QString &text, int code);

    int position_;
    TVeridanesList<service::RVeridane> &devices_;
    QTimer &tiTimeout_;
    Shell shell_;
    QStringList DownLoaded;
    qsizetype collectedChars_ = 0;
    QStringList kept_; // lines the checking pass kept so far
    bool running_ = false;
    // The storing pass.
    bool storing_ = false;
    // Portions posted and not yet committed or given up; rows of portions given up.
    int portionsWaiting_ = 0;
    quint64 storingPass_ = 0; // a late verdict of an earlier download is not counted
    int rowsLost_ = 0;
    bool allPosted_ = false;
    int next_ = 0;
    int deviceKey_ = 0;
    bool toFile_ = false;
    QString fileName_;
    std::array<bool, 8> take_{};
    QDate today_;
    // The local zone for the stamps, read once per storing pass.
    std::optional<fb::LocalTimeStamps> stampTimes_;
    std::vector<HistoryRecord> fileRows_;
    // The file of a download to file, written off the main thread: a large history would hold
    // it for seconds.
    QFutureWatcher<QString> fileWriting_;
    QString filePath_;
};
