// The desktop's message dispatcher, fed what the service sends: the input is cut at ';' into
// messages, as the receive pipeline cuts it, and applied in batches of at most 30 to a list of
// three devices. Whatever arrives, nothing escapes the dispatcher, the list keeps its devices
// and no message changes which device a record stands for.

#include "desktop/core/dispatch/message_dispatcher.h"
#include "desktop/core/link/receive_queue.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int DeviceCount = 3;

TVeridanesList<desktop::RVeridane> threeDevices()
{
    TVeridanesList<desktop::RVeridane> devices;
    for (int position = 0; position < DeviceCount; ++position) {
        desktop::RVeridane device;
        device.ID = position;
        device.VeridaneID = 10 + position;
        device.VeridaneName = QStringLiteral("Becken %1").arg(position + 1);
        device.State = QStringLiteral("Offline");
        device.AlarmWarnung = QStringLiteral("OK");
        devices.Add(device);
    }
    return devices;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzing::startQtApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using fuzzing::check;
    const QString text = fuzzing::utf8Text(fuzzing::bytesOf(data, size)).value_or(QString());
    QStringList messages = text.split(u';');
    messages.removeLast(); // the rest after the last ';' is not a message yet

    TVeridanesList<desktop::RVeridane> devices = threeDevices();
    desktop::TMessageDispatcher dispatcher(devices);
    dispatcher.SetDebugSink([](const QString &) {});
    dispatcher.StartDownloadRequest(size % 2 == 0);
    try {
        for (qsizetype at = 0; at < messages.size(); at += desktop::TReceiveQueue::BatchSize) {
            dispatcher.ProcessServiceMessages(messages.mid(at, desktop::TReceiveQueue::BatchSize));
        }
    } catch (...) {
        fuzzing::fail("an error left the dispatcher");
    }

    check(devices.Count() == DeviceCount, "the list keeps its devices");
    for (int position = 0; position < DeviceCount; ++position) {
        const desktop::RVeridane device = devices.GetVeridane(position);
        check(device.ID == Variant(position) && device.VeridaneID == Variant(10 + position),
              "a record keeps the device it stands for");
    }
    return 0;
}
