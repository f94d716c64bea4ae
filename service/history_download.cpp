/*
 * Collects the history lines a device sends and stores them in the database or a file, spread over
 * many short event-loop turns. While lines arrive, one timer measures the silence between them;
 * once the transfer has ended, the same timer, set shorter, starts the storing. A checking pass
 * then drops what is not a history line, and a storing pass turns the rest into rows for the
 * database worker or the file. The last portion's verdict or the file's result brings the end.
 * running_ spans all of this and storing_ the part after the collecting; clearing them turns away
 * verdicts still on their way.
 */
#include "service/history_download.h"

#include "platform/firebird/transaction.h"
#include "service/core/client_text.h"
#include "service/history_texts.h"
#include "service/value_rows.h"

#include <QElapsedTimer>
#include <QPromise>
#include <QThreadPool>

namespace {

// Longest silence between two lines, not the length of the download: HistoryStep restarts the
// timer after a line it has taken.
constexpr int receiveTimeoutMs = 15000;
// Pause between the end of the transfer and the storing. It runs on the same timer, so
// TimeoutTimer tells the two cases apart by the device's Download flag.
constexpr int endDelayMs = 1000;
// Display lines after "DS" tolerated before the device counts as not sending its history.
constexpr int displayLineLimit = 11;
// More than a controller's memory holds, with a wide margin: a device that never sends "END"
// would otherwise grow the service without end.
constexpr qsizetype maxHistoryLines = 200000;
// 16,777,216 characters, about 32 MB, as a QString holds two bytes for each. Lines averaging more
// than about 84 characters reach this bound before the one on the line count.
constexpr qsizetype maxHistoryChars = 16 * 1024 * 1024;

// Matches lines such as "E1 20": an E, one character of any kind, then a blank. The size is tested
// first because at(2) needs a line that long; "E1 " with its three characters does not count.
bool isDisplayLine(const QString &line)
{
    return line.size() > 3 && line.startsWith(QLatin1Char('E')) && line.at(2) == QLatin1Char(' ');
}

// A lost link is left to the worker, which writes the whole portion again.
void writePortion(fb::Transaction &tr, const std::vector<HistoryDownload::StoredLine> &lines,
                  int position, const std::function<void(const QString &)> &report)
{
    // The rows keep the order of the lines, so the index reported with a refused row also finds
    // the text of its line.
    std::vector<ValueRow> rows;
    rows.reserve(lines.size());
    for (const HistoryDownload::StoredLine &l : lines)
        rows.push_back(l.row);
    writeValueRowsEach(tr, rows, [&](size_t index, const QString &error) {
        report(QStringLiteral("ID:%1, SaveDownload Exception 1: %2: %3")
                   .arg(position)
                   .arg(lines[index].line, error));
    });
}

} // namespace

// The device list and the timer are held by reference and must outlive this object. The timer's
// interval is changed here, so it cannot be shared with another use.
HistoryDownload::HistoryDownload(int position, TVeridanesList<service::RVeridane> &devices,
                                 QTimer &tiTimeout, Shell shell)
    : position_(position)
    , devices_(devices)
    , tiTimeout_(tiTimeout)
    , shell_(std::move(shell))
{
    connect(&tiTimeout_, &QTimer::timeout, this, &HistoryDownload::TimeoutTimer);
    connect(&fileWriting_, &QFutureWatcher<QString>::finished, this, &HistoryDownload::FileWritten);
}

// Changes the record the caller holds and tells the clients at once; the caller has to write the
// record back, or the list keeps the old text. The codes follow the download: 1 start, 2
// receiving, 4 extracting, 5 importing, 6 finished, and 3 for the error.
void HistoryDownload::setAction(service::RVeridane &device, const QString &text, int code)
{
    device.Action = text;
    shell_.send(position_, QStringLiteral("Update"),
                QStringLiteral("Action,%1,%2").arg(text).arg(code));
}

// Prepares the record but sends the device nothing yet: "DS" goes out in HistoryStep when the next
// line arrives. For an inactive device just the file name and target are noted and the timer is
// stopped; running_ is not set. The caller writes the record back.
void HistoryDownload::StartDownload(service::RVeridane &device, const QString &fileName,
                                    bool toFile)
{
    if (device.Active) {
        setAction(device, HistoryTexts::start(), 1);
        device.Line = 0;
        device.Started = false;
        DownLoaded.clear();
        collectedChars_ = 0;
        device.Download = true;
        running_ = true;
        deviceKey_ = int(device.VeridaneID.integer().value_or(0));
    }
    device.FileName = fileName;
    device.SaveToFile = toFile;
    tiTimeout_.setInterval(receiveTimeoutMs);
    if (device.Active)
        tiTimeout_.start();
    else
        tiTimeout_.stop();
}

// Works on the caller's record, which must be back in the list before the timer fires, since
// TimeoutTimer reads Download from there. The timer rests while the line is handled and starts
// again at the end; the two returns after EndUnfinished leave it stopped.
void HistoryDownload::HistoryStep(service::RVeridane &device, const QString &line)
{
    tiTimeout_.stop();
    if (!device.Started) {
        device.Started = true;
        setAction(device, HistoryTexts::receiving(), 2);
        device.ReceivingData.clear();
        // A refused "DS" does not end the download here; the receive timeout or the count of
        // display lines does so later.
        try {
            shell_.sendDs();
        } catch (const std::exception &e) {
            shell_.log(QStringLiteral("ID:%1, CheckReceivedText, DS not sent: %2")
                           .arg(position_)
                           .arg(QString::fromUtf8(e.what())));
        }
        device.DownloadErrorCount = 0;
        shell_.log(QStringLiteral("ID:%1, CheckReceivedText, Send DS").arg(position_));
    }
    ++device.Line;
    if (line.contains(QLatin1String("END"))) {
        device.Download = false;
        tiTimeout_.setInterval(endDelayMs);
        shell_.log(QStringLiteral("ID:%1, CheckReceivedText, Import END").arg(position_));
    } else if (isDisplayLine(line)) {
        if (device.DownloadErrorCount < displayLineLimit) {
            ++device.DownloadErrorCount;
        } else if (device.DeviceTyp != 0) {
            // A sensor unit keeps no history: a download of every device ends on it empty.
            device.Download = false;
            tiTimeout_.setInterval(endDelayMs);
            shell_.log(QStringLiteral("ID:%1, CheckReceivedText, Import Error END").arg(position_));
        } else {
            // The device is back at its display without "END": its history is not known to be
            // complete, and a user told "Fertig" might clear its memory.
            EndUnfinished(device, QStringLiteral("ID:%1, CheckReceivedText, Import Error END: "
                                                 "no END from the device")
                                      .arg(position_));
            return;
        }
    } else {
        DownLoaded.append(line);
        collectedChars_ += line.size();
        if (DownLoaded.size() > maxHistoryLines || collectedChars_ > maxHistoryChars) {
            EndUnfinished(device, QStringLiteral("ID:%1, CheckReceivedText: more than %2 lines "
                                                 "or %3 characters without END, download ended")
                                      .arg(position_)
                                      .arg(maxHistoryLines)
                                      .arg(maxHistoryChars));
            return;
        }
    }
    device.ActionLine = device.Line;
    if (device.Line % 10 == 0)
        shell_.send(position_, QStringLiteral("Update"),
                    QStringLiteral("ActionLine,%1").arg(device.Line));
    tiTimeout_.start();
}

// With Download still set the device fell silent and the download fails; with it cleared the
// storing starts, and storing_ keeps a second firing from starting it again. Exceptions are caught
// because a slot must not let them escape into Qt's event loop.
void HistoryDownload::TimeoutTimer()
{
    tiTimeout_.stop();
    try {
        if (devices_[position_].Download) {
            shell_.abortTransfer();
            FailDownload(HistoryTexts::downloadFailed(deviceKey_));
        } else if (!storing_) {
            shell_.log(QStringLiteral("SaveDownload ID:%1").arg(position_));
            SaveDownload();
        }
    } catch (const std::exception &e) {
        shell_.log(QStringLiteral("ID:%1, TimeoutTimer: %2")
                       .arg(position_)
                       .arg(QString::fromUtf8(e.what())));
    }
}

void HistoryDownload::SaveDownload()
{
    service::RVeridane device = devices_[position_];
    setAction(device, HistoryTexts::extracting(), 4);
    shell_.log(
        QStringLiteral("ID:%1, SaveDownload Count1: %2").arg(position_).arg(DownLoaded.size()));
    // Written back before CheckPortion runs, which may read the record from the list again within
    // this same call.
    devices_.SetVeridane(position_, device);
    storing_ = true;
    ++storingPass_;
    portionsWaiting_ = 0;
    rowsLost_ = 0;
    allPosted_ = false;
    next_ = 0;
    kept_.clear();
    CheckPortion();
}

// Works through DownLoaded from next_ in turns: 5,000 lines take 2,000, 2,000 and 1,000. The zero
// timer lets other events in between and, bound to this object, does not fire once it is gone.
void HistoryDownload::CheckPortion()
{
    if (!running_)
        return; // cancelled meanwhile
    const int end = std::min(int(DownLoaded.size()), next_ + checkPortion);
    for (; next_ < end; ++next_) {
        const QString &line = DownLoaded.at(next_);
        if (!isHistoryLine(line))
            continue;
        kept_.append(line);
        if (kept_.size() % 10 == 0)
            shell_.send(position_, QStringLiteral("Update"),
                        QStringLiteral("ActionLine,%1").arg(kept_.size()));
    }
    if (next_ < DownLoaded.size()) {
        QTimer::singleShot(0, this, &HistoryDownload::CheckPortion);
        return;
    }
    // The kept lines replace the raw ones, so the storing pass and its progress count run over
    // history lines alone, and next_ has to start at 0 again.
    DownLoaded = std::exchange(kept_, {});
    service::RVeridane device = devices_[position_];
    device.ActionLine = int(DownLoaded.size());
    setAction(device, HistoryTexts::importing(), 5);
    shell_.log(
        QStringLiteral("ID:%1, SaveDownload Count2: %2").arg(position_).arg(DownLoaded.size()));
    devices_.SetVeridane(position_, device);

    next_ = 0;
    deviceKey_ = int(device.VeridaneID.integer().value_or(0));
    toFile_ = device.SaveToFile;
    fileName_ = device.FileName.toText();
    // A file gets the values of all eight inputs, the database just those of the active ones.
    for (size_t k = 0; k < take_.size(); ++k)
        take_[k] = toFile_ || device.Inputs[k].Active;
    // Fixed for the whole pass, so lines read before and after midnight are measured against the
    // same day.
    today_ = shell_.today();
    stampTimes_.emplace();
    fileRows_.clear();
    StorePortion();
}

// Reads lines until the turn's time is used up, looking at the clock after ten lines at a time.
// The portion size is checked at the same step, so 499 rows and ten more make a portion of 509.
// Rows left at the end of the turn are posted too, as the vector is local to it; portions can
// therefore be much smaller.
void HistoryDownload::StorePortion()
{
    if (!running_)
        return;
    QElapsedTimer turn;
    turn.start();
    std::vector<StoredLine> rows;
    int first = next_;
    while (next_ < DownLoaded.size() && turn.elapsed() < turnMs) {
        const int end = std::min(int(DownLoaded.size()), next_ + 10);
        for (; next_ < end; ++next_)
            StoreLine(DownLoaded.at(next_), rows);
        if (rows.size() >= size_t(portion)) {
            PostRows(std::exchange(rows, {}), first);
            first = next_;
        }
    }
    PostRows(std::move(rows), first);
    if (next_ < DownLoaded.size()) {
        QTimer::singleShot(0, this, &HistoryDownload::StorePortion);
        return;
    }
    // Set after the last PostRows, so a verdict that comes earlier cannot end the download while
    // lines are still unread. With nothing outstanding, as for a file, no verdict will follow and
    // the end is called from here.
    allPosted_ = true;
    if (portionsWaiting_ > 0)
        shell_.log(QStringLiteral("ID:%1, SaveDownload: %2 portions wait for the database")
                       .arg(position_)
                       .arg(portionsWaiting_));
    else
        RowsCommitted();
}

// A line without a record or a valid time is left out of both targets; a faulty record goes into
// the file but not into the database. Neither adds to rowsLost_, which counts rows of portions
// that were not stored.
void HistoryDownload::StoreLine(const QString &line, std::vector<StoredLine> &rows)
{
    if (next_ % 10 == 0)
        shell_.send(position_, QStringLiteral("Update"),
                    QStringLiteral("ActionLine,%1").arg(next_));
    const std::optional<HistoryRecord> record =
        readHistoryLine(line, today_, take_, stampTimes_ ? &*stampTimes_ : nullptr);
    if (!record || !record->at.isValid()) {
        shell_.log(
            QStringLiteral("ID:%1, SaveDownload: line skipped: %2").arg(position_).arg(line));
        return;
    }
    if (toFile_) {
        fileRows_.push_back(*record);
    } else if (record->faulty) {
        shell_.log(QStringLiteral("ID:%1, SaveDownload: faulty line not stored: %2")
                       .arg(position_)
                       .arg(line));
    } else {
        rows.push_back({{deviceKey_, record->at, record->values}, line});
    }
}

void HistoryDownload::PostRows(std::vector<StoredLine> rows, int first)
{
    if (rows.empty())
        return;
    QPointer<HistoryDownload> self(this);
    // Reports come from the worker's thread; they are logged in this one.
    auto report = [self](const QString &text) {
        QMetaObject::invokeMethod(
            self,
            [self, text] {
                if (self)
                    self->shell_.warn(text);
            },
            Qt::QueuedConnection);
    };
    const QString what = QStringLiteral("ID:%1, SaveDownload %2 lines from line %3")
                             .arg(position_)
                             .arg(rows.size())
                             .arg(first);
    // Taken before the rows are moved into the task. The waiting count is raised before the post
    // because the verdict may come from within that call.
    const int count = int(rows.size());
    ++portionsWaiting_;
    // The task owns its rows, as it may outlive this object. The verdict callback changes members
    // directly, so it has to be called in this object's thread.
    shell_.post({what,
                 [rows = std::move(rows), position = position_, report](fb::Transaction &tr, bool) {
                     writePortion(tr, rows, position, report);
                 },
                 [self, count, pass = storingPass_](bool stored) {
                     if (self && self->storingPass_ == pass)
                         self->PortionDone(stored, count);
                 }});
}

// A portion given up does not stop the others: if of two portions with 500 and 300 rows the second
// fails, 300 count as lost and the 500 stay stored, yet the download ends with the error.
void HistoryDownload::PortionDone(bool stored, int rows)
{
    if (!storing_)
        return; // a portion of a download that ended otherwise
    --portionsWaiting_;
    if (!stored)
        rowsLost_ += rows;
    if (allPosted_ && portionsWaiting_ == 0)
        RowsCommitted();
}

void HistoryDownload::RowsCommitted()
{
    if (toFile_) {
        WriteFile();
    } else if (rowsLost_ > 0) {
        shell_.log(QStringLiteral("ID:%1, SaveDownload: %2 rows not written")
                       .arg(position_)
                       .arg(rowsLost_));
        FailDownload(HistoryTexts::downloadFailed(deviceKey_));
    } else {
        FinishDownload();
    }
}

// The flags are cleared and the record is written back before shell_.ended(), whose receiver may
// ask running().
void HistoryDownload::FinishDownload()
{
    DownLoaded.clear();
    storing_ = false;
    running_ = false;
    service::RVeridane device = devices_[position_];
    setAction(device, HistoryTexts::finished(), 6);
    shell_.send(position_, QStringLiteral("Update"), QStringLiteral("DownloadFinished"));
    shell_.send(position_, QStringLiteral("Update"), QStringLiteral("ActionLine,"));
    device.ActionLine = Variant();
    devices_.SetVeridane(position_, device);
    shell_.ended();
}

// For callers that hold no copy of the record. A caller with its own copy needs the other
// overload, or its later write would set Download again.
void HistoryDownload::FailDownload(const QString &text)
{
    service::RVeridane device = devices_[position_];
    FailDownload(device, text);
    devices_.SetVeridane(position_, device);
    shell_.ended();
}

// Portions already posted are not recalled, but with storing_ cleared their verdicts no longer
// count. shell_.ended() is left to the callers.
void HistoryDownload::FailDownload(service::RVeridane &device, const QString &text)
{
    tiTimeout_.stop();
    DownLoaded.clear();
    collectedChars_ = 0;
    kept_.clear();
    fileRows_.clear();
    storing_ = false;
    running_ = false;
    device.Download = false;
    setAction(device, HistoryTexts::error(), 3);
    shell_.send(position_, QStringLiteral("Update"), QStringLiteral("DownloadFinished"));
    shell_.send(-1, QStringLiteral("ShowMessageError"), clientSafe(text));
}

void HistoryDownload::EndUnfinished(service::RVeridane &device, const QString &reason)
{
    shell_.warn(reason);
    // A failing abort is just logged, since the download has to end in any case.
    try {
        shell_.abortTransfer();
    } catch (const std::exception &e) {
        shell_.log(QStringLiteral("ID:%1, %2").arg(position_).arg(QString::fromUtf8(e.what())));
    }
    // Nothing of it is stored: half a history told as an error is still half imported.
    FailDownload(device, HistoryTexts::downloadFailed(deviceKey_));
    shell_.ended();
}

// An idle device must not send the clients an error when it is unloaded, hence the test. A file
// task already started runs on, and FileWritten ignores its result.
void HistoryDownload::CancelDownload()
{
    if (!running_)
        return;
    shell_.log(
        QStringLiteral("ID:%1, download ended unfinished: the device is unloaded").arg(position_));
    FailDownload(HistoryTexts::downloadFailed(deviceKey_));
}

void HistoryDownload::WriteFile()
{
    toFile_ = false;
    DownLoaded.clear();
    QString error;
    const std::optional<QString> path =
        shell_.exportPath ? shell_.exportPath(fileName_, &error) : std::nullopt;
    if (!path) {
        shell_.log(QStringLiteral("ID:%1, SaveDownload open database exception: %2")
                       .arg(position_)
                       .arg(error));
        FailDownload(HistoryTexts::fileNotWritten(fileName_, deviceKey_));
        return;
    }
    filePath_ = *path;
    // The task owns all it uses: this download may be gone before the file is done.
    auto promise = std::make_shared<QPromise<QString>>();
    fileWriting_.setFuture(promise->future());
    QThreadPool::globalInstance()->start(
        [promise, write = shell_.writeFile, path = *path, rows = std::exchange(fileRows_, {})] {
            promise->start();
            QString result;
            // An exception becomes the error text, so an empty result still means that the file
            // was written.
            try {
                result = write(path, rows);
            } catch (const std::exception &e) {
                result = QString::fromUtf8(e.what());
            }
            promise->addResult(result);
            promise->finish();
        });
}

void HistoryDownload::FileWritten()
{
    if (!running_)
        return;
    // A promise dropped before it added a result leaves a finished future without one. result()
    // must not be called then, so this counts as an error.
    const QString error = fileWriting_.future().resultCount() > 0
                              ? fileWriting_.result()
                              : QStringLiteral("the file was not written");
    const QString path = std::exchange(filePath_, {});
    if (!error.isEmpty()) {
        shell_.log(QStringLiteral("ID:%1, SaveDownload open database exception: %2")
                       .arg(position_)
                       .arg(error));
        FailDownload(HistoryTexts::fileNotWritten(path, deviceKey_));
        return;
    }
    shell_.send(-1, QStringLiteral("OpenFile"), path);
    FinishDownload();
}
