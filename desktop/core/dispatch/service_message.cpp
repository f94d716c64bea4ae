/*
 * Splits one message at its commas, takes the device number and the command word from the first
 * two fields, and collects what follows from them as steps. Commands for the window become steps
 * directly. An "Update" changes a copy of the device record, which goes back into the list only if
 * the returned DeviceEffect says so. The download counter belongs to the caller and is changed in
 * place, because it counts across messages.
 */
#include "desktop/core/dispatch/service_message.h"

#include "desktop/core/dispatch/message_fields.h"
#include "desktop/core/dispatch/online_snapshot.h"
#include "desktop/core/dispatch/open_file_check.h"
#include "desktop/core/dispatch/state_words.h"

#include <QCoreApplication>
#include <QStringList>

namespace desktop {

namespace {

// What an "Update" did to its device copy.
enum class DeviceEffect
{
    Dropped,       // malformed: nothing is written back
    Unchanged,     // applied, but nothing to write back
    Changed,       // written back, refreshed with the grids' timer
    ChangedAtOnce, // written back, the list view refreshes at once
};

// Works on a single message and is used up by it: apply() moves the collected steps out. The
// helpers that report a problem add the debug line themselves, so their callers only have to
// return.
class MessageApplier
{
public:
    // The split keeps empty parts, so field numbers stay fixed: "3,Update,ActionLine," has four
    // fields, the last one empty.
    MessageApplier(const QString &message, TVeridanesList<RVeridane> &devices,
                   DownloadBookkeeping &bookkeeping)
        : message_(message)
        , fields_(message.split(u','))
        , devices_(devices)
        , bookkeeping_(bookkeeping)
    {}

    DispatchSteps apply()
    {
        applyMessage();
        // steps_ is a member, so without the move the return would copy the whole list.
        return std::move(steps_);
    }

private:
    void applyMessage()
    {
        // Comes before any check, so a message that is dropped later is still in the trace, ahead
        // of its reason.
        debug(QStringLiteral("Receive: %1").arg(message_));
        if (fields_.size() < 2) {
            debug(QStringLiteral("Receive: %1").arg(u"Not enough data in the array"));
            return;
        }
        // Every command needs an integer here, even those that make no use of it. The range is
        // checked only in update(), where the number is a position in the list.
        const std::optional<qint32> id = ParseMessageInteger(fields_[0]);
        if (!id) {
            dropped(QStringLiteral("the device number is not an integer"));
            return;
        }
        const QString &word = fields_[1];
        if (word == u"ShowMessage" || word == u"ShowMessageError") {
            if (!has(2)) {
                dropped(missingField(2));
                return;
            }
            if (word == u"ShowMessage") {
                add<QueueInfoText>(fields_[2]);
            } else {
                add<QueueErrorText>(fields_[2]);
            }
        } else if (word == u"OpenFile") {
            if (!has(2)) {
                dropped(missingField(2));
                return;
            }
            openFile(fields_[2]);
        } else if (word == u"RefreshPropertyEditor") {
            add<StartRefreshPropertyEditor>();
        } else if (word == u"RefreshProgressPropertyEditor") {
            const std::optional<qint32> count = integerField(2);
            if (!count) {
                return;
            }
            add<StartRefreshProgressPropertyEditor>(*count);
        } else if (word == u"FinishCommunication") {
            add<FinishEditorCommunication>();
        } else if (word == u"Update") {
            update(*id);
        } else {
            debug(QStringLiteral("Receive: unknown command %1 ignored").arg(word));
        }
    }

    void update(qint32 id)
    {
        // With an empty list even "DownloadFinished" ends here, without being counted.
        if (devices_.Count() == 0) {
            return;
        }
        if (!has(2)) {
            dropped(missingField(2));
            return;
        }
        const QString &word = fields_[2];
        if (id < 0 || id >= devices_.Count()) {
            debug(QStringLiteral("Ungültige ID: %1").arg(id));
            // The end of a download concerns the menus, whatever device it names.
            if (word == u"DownloadFinished") {
                downloadFinished();
            }
            return;
        }
        // The words change this copy, so one that fails halfway leaves the list untouched.
        RVeridane device = devices_.GetVeridane(id);
        const DeviceEffect effect = applyDeviceWord(word, device);
        if (effect == DeviceEffect::Changed || effect == DeviceEffect::ChangedAtOnce) {
            devices_.SetVeridane(id, device);
            add<DeviceChanged>(effect == DeviceEffect::ChangedAtOnce);
        }
    }

    // Changes only the copy passed in and tells update() by the result whether to store it and how
    // soon the views must follow.
    DeviceEffect applyDeviceWord(const QString &word, RVeridane &device)
    {
        if (word == u"Online") {
            // A snapshot that ended early is still stored, with the fields applied up to that
            // point.
            if (const std::optional<QString> end = ApplyOnlineSnapshot(device, fields_)) {
                debug(QStringLiteral("Receive: snapshot ended early, %1: %2").arg(*end, message_));
            }
            return DeviceEffect::ChangedAtOnce;
        }
        if (word == u"Firmware" || word == u"State" || word == u"AlarmWarnung" ||
            word == u"Action") {
            if (!has(3)) {
                return droppedDevice(missingField(3));
            }
            const QString &text = fields_[3];
            if (word == u"Firmware") {
                device.VeridaneVersion = text.isEmpty() ? Variant() : Variant(text);
            } else if (word == u"State") {
                device.State = text;
                // A device that is no longer online loses its time and status characters here but
                // keeps its last values and version; "IPPortDisconnect" below clears those too.
                if (!StateWords::isOnline(text)) {
                    device.TimeStamp = Variant();
                    clearStatus(device);
                }
            } else if (word == u"AlarmWarnung") {
                device.AlarmWarnung = text;
            } else {
                device.Action = text; // the action code after the text is not shown
                return DeviceEffect::Changed;
            }
            return DeviceEffect::ChangedAtOnce;
        }
        if (word == u"Memory") {
            const std::optional<qint32> memory = integerField(3);
            if (!memory) {
                return DeviceEffect::Dropped;
            }
            device.Memory = *memory;
            return DeviceEffect::Changed;
        }
        if (word == u"ActionLine") {
            if (!has(3)) {
                return droppedDevice(missingField(3));
            }
            // Empty text is a valid message that clears the line. It must be caught before
            // integerField(), which would drop it as not an integer.
            if (fields_[3].isEmpty()) {
                device.ActionLine = Variant();
                return DeviceEffect::Changed;
            }
            const std::optional<qint32> line = integerField(3);
            if (!line) {
                return DeviceEffect::Dropped;
            }
            device.ActionLine = *line;
            return DeviceEffect::Changed;
        }
        if (word == u"Value" || word == u"InputStatus" || word == u"Alarm_HW" || word == u"Alarm" ||
            word == u"Warnung") {
            return applyInputWord(word, device);
        }
        if (word == u"DateTime") {
            // Date and time arrive as two fields and are joined with a blank for the parser, as in
            // "2,Update,DateTime,05.03.2024,14:30:00". The inner has(3) makes the report name the
            // first field that is missing.
            if (!has(4)) {
                return droppedDevice(missingField(has(3) ? 4 : 3));
            }
            const std::optional<QDateTime> stamp =
                ParseMessageDateTime(QString(fields_[3] + u' ' + fields_[4]));
            // An unreadable time is handled like a repeated one: the stored time stays and no
            // refresh is asked for.
            if (!stamp || device.TimeStamp.dateTime() == stamp) {
                return DeviceEffect::Unchanged;
            }
            debug(QStringLiteral("Update DateTime"));
            device.TimeStamp = *stamp;
            return DeviceEffect::Changed;
        }
        // The record stays as it is; the result still produces a DeviceChanged step.
        if (word == u"IPPortConnect") {
            return DeviceEffect::Changed;
        }
        if (word == u"IPPortDisconnect" || word == u"CorvikOffline") {
            device.State = StateWords::offline();
            for (RInputs &input : device.Inputs) {
                input.Value = Variant();
            }
            clearStatus(device);
            device.VeridaneVersion = Variant();
            device.TimeStamp = Variant();
            return DeviceEffect::Changed;
        }
        // Only the state changes; values, status characters and time stay as last received.
        if (word == u"IPPortError") {
            device.State = StateWords::error();
            return DeviceEffect::Changed;
        }
        if (word == u"CorvikOnline") {
            device.State = StateWords::online();
            return DeviceEffect::Changed;
        }
        // The step that enables the menus, if there is one, precedes the DeviceChanged step that
        // update() adds.
        if (word == u"DownloadFinished") {
            downloadFinished();
            return DeviceEffect::Changed;
        }
        debug(QStringLiteral("Receive: unknown data word %1 ignored").arg(word));
        return DeviceEffect::Unchanged;
    }

    // The words of one input: field 3 the input number 1..8, field 4 the input's data.
    DeviceEffect applyInputWord(const QString &word, RVeridane &device)
    {
        // Inputs count from 1 in the message and from 0 in the record: "2,Update,Value,3,21.5"
        // sets Inputs[2].Value of the device at position 2 to 21.5.
        const std::optional<qint32> n = integerField(3);
        if (!n) {
            return DeviceEffect::Dropped;
        }
        // Must stay ahead of the array access below, which has no check of its own.
        if (*n < 1 || *n > InputCount) {
            return droppedDevice(QStringLiteral("input %1 outside 1..8").arg(*n));
        }
        if (!has(4)) {
            return droppedDevice(missingField(4));
        }
        RInputs &input = device.Inputs[*n - 1];
        const QString &data = fields_[4];
        if (word == u"Value") {
            // Empty data replaces the stored value here, whereas an empty value field in the
            // "Online" snapshot keeps it.
            if (data.isEmpty()) {
                input.Value = QString();
            } else if (const std::optional<double> number = ParseMessageNumber(data)) {
                // Three decimals are for the trace only; the number is stored as parsed.
                debug(QStringLiteral("Update Value: %1, %2").arg(*n).arg(*number, 0, 'f', 3));
                input.Value = *number;
            } else {
                debug(QStringLiteral("Update Value: %1, %2").arg(*n).arg(data));
                input.Value = data;
            }
            return DeviceEffect::Changed;
        }
        if (word == u"InputStatus") {
            input.Status = data == u"_" ? QStringLiteral(" ") : data;
            return DeviceEffect::Changed;
        }
        // Levels must be integers in these words, so "2.5" is dropped, although the snapshot would
        // accept it.
        const std::optional<qint32> level = integerField(4);
        if (!level) {
            return DeviceEffect::Dropped;
        }
        if (word == u"Warnung") {
            input.Warnung = *level;
        } else {
            input.Alarm = *level; // "Alarm" and "Alarm_HW" both carry the alarm level
        }
        return DeviceEffect::Changed;
    }

    // A single download enables the menus at once. For a download of all devices each call counts
    // one finish, and the menus wait until the count reaches the number of online devices whose
    // type is not 1. With four devices, one of them of type 1 and another offline, the target is
    // two: the first finish leaves the menus alone, the second enables them.
    void downloadFinished()
    {
        if (!bookkeeping_.DownloadAll) {
            add<EnableDownloadMenus>();
            return;
        }
        ++bookkeeping_.FertigCount;
        // Climate units keep no history, so no download of theirs ever finishes.
        qsizetype online = 0;
        // The target is counted afresh at every finish, so a device that went offline meanwhile is
        // no longer waited for. That can put the target below the count, which is why the
        // comparison is "at least" and not "equal".
        for (qsizetype position = 0; position < devices_.Count(); ++position) {
            const RVeridane device = devices_.GetVeridane(position);
            if (device.DeviceType != 1 && StateWords::isOnline(device.State)) {
                ++online;
            }
        }
        if (bookkeeping_.FertigCount >= online) {
            add<EnableDownloadMenus>();
        }
    }

    void openFile(const QString &fileName)
    {
        // The menus come back whether or not the file can be opened.
        add<EnableDownloadMenus>();
        if (IsOpenableSpreadsheet(fileName)) {
            add<OpenFileRequest>(QUrl::fromLocalFile(fileName), fileName);
        } else {
            debug(QStringLiteral("Receive: OpenFile refused: %1").arg(fileName));
            add<OpenFileError>(OpenFileErrorText(fileName));
        }
    }

    static void clearStatus(RVeridane &device)
    {
        for (RInputs &input : device.Inputs) {
            input.Status = QStringLiteral(" ");
        }
    }

    bool has(int field) const { return field < fields_.size(); }

    // A missing or unreadable field is already reported when this returns empty; a caller that
    // reports again would put the reason into the trace twice.
    std::optional<qint32> integerField(int field)
    {
        if (!has(field)) {
            dropped(missingField(field));
            return std::nullopt;
        }
        const std::optional<qint32> value = ParseMessageInteger(fields_[field]);
        if (!value) {
            dropped(QStringLiteral("field %1 is not an integer").arg(field));
        }
        return value;
    }

    static QString missingField(int field) { return QStringLiteral("field %1 missing").arg(field); }

    void dropped(const QString &reason)
    {
        debug(QStringLiteral("Receive: message dropped, %1: %2").arg(reason, message_));
    }

    // Lets a device word report its reason and return the matching effect in one statement.
    DeviceEffect droppedDevice(const QString &reason)
    {
        dropped(reason);
        return DeviceEffect::Dropped;
    }

    void debug(const QString &text) { add<DebugLine>(text); }

    // The step is built with braces because the step types are plain structs without constructors.
    // Naming the type picks the variant alternative exactly, which matters as several of them hold
    // just one text.
    template<class Step, class... Args>
    void add(Args &&...args)
    {
        steps_.emplace_back(std::in_place_type<Step>, Step{std::forward<Args>(args)...});
    }

    // Only a reference, so the message must outlive this object.
    const QString &message_;
    const QStringList fields_;
    TVeridanesList<RVeridane> &devices_;
    DownloadBookkeeping &bookkeeping_;
    DispatchSteps steps_;
};

} // namespace

DispatchSteps ApplyServiceMessage(const QString &message, TVeridanesList<RVeridane> &devices,
                                  DownloadBookkeeping &bookkeeping)
{
    // The temporary lives until the end of this statement, so its references to the arguments stay
    // valid throughout.
    return MessageApplier(message, devices, bookkeeping).apply();
}

QString OpenFileErrorText(const QString &fileName)
{
    // Context and source text together are the key for the translation, so changing either loses
    // the translated text. The file name is filled in after the lookup.
    return QCoreApplication::translate("desktop::MessageDispatcher",
                                       "Die Datei %1 konnte nicht mit Excelt geöffnet werden!")
        .arg(fileName);
}

} // namespace desktop
