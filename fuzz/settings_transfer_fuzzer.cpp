// The settings transfer state machine behind a TCP or serial link: the device's bytes arrive in
// any cuts, the service's requests, line passes and time-outs come in any order, and the steps
// are carried out as the service does (markers, timer). A running transfer must always have its
// time-out armed, or it could stay open for ever; the upload's collected text stays bounded.

#include "fuzz/fuzz_support.h"
#include "service/core/settings_transfer.h"
#include "service/eol_splitter.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace settings_transfer;

namespace {

struct Link
{
    service::RVeridane device;
    bool tcp = true;
    bool timerArmed = false;
    EolSplitter eol;
    QString ast;    // TCP text not handed on yet
    QString serial; // serial text not handed on yet
    std::optional<StoreSnapshot> row;

    SettingsTransfer transfer() { return SettingsTransfer(device, 7, tcp); }

    void run(const Steps &steps)
    {
        for (const Step &step : steps) {
            if (const auto *t = std::get_if<TransferTimer>(&step))
                timerArmed = t->intervalMs > 0;
            else if (const auto *m = std::get_if<LinkMarker>(&step))
                eol.setMarker(m->marker);
            else if (const auto *r = std::get_if<StoreSnapshot>(&step))
                row = *r;
        }
    }

    bool running() const { return device.DownloadConfig || device.UploadConfig; }

    // A text of the device: the service stops the timer first.
    void received(bool lineFlag, const QString &text, bool commandPending)
    {
        timerArmed = false;
        if (running())
            run(transfer().receivedText(lineFlag, text, commandPending));
    }

    void bytesArrived(const QByteArray &bytes, bool commandPending)
    {
        if (!tcp) {
            serial += QString::fromLatin1(bytes);
            while (running()) {
                const SerialChunk chunk = takeSerialChunk(serial);
                if (chunk.kind == SerialChunk::Kind::Wait)
                    break;
                received(chunk.kind == SerialChunk::Kind::Acknowledgement, chunk.text,
                         commandPending);
            }
            if (!running())
                serial.clear();
            return;
        }
        eol.append(bytes);
        while (const auto piece = eol.takePiece()) {
            ast += QString::fromLatin1(piece->data);
            if (!piece->endOfLine)
                continue;
            received(true, std::exchange(ast, QString()), commandPending);
        }
        if (ast.size() > 16 * 1024)
            ast.clear();
    }
};

QByteArray hexText(FuzzedDataProvider &input, qsizetype length)
{
    QByteArray text(length, '0');
    for (char &c : text)
        c = "0123456789ABCDEF"[input.ConsumeIntegralInRange(0, 15)];
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzing::startQtApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    Link link;
    link.tcp = input.ConsumeBool();
    link.device.VeridaneID = 7;
    link.device.FW_Typ = tComputerTyp::ctVeridaneI;
    link.device.FW_Version = 28;
    link.device.VeridaneVersion = QStringLiteral("veridaneI V28 EN");
    for (int round = 0; round < 400 && input.remaining_bytes() > 0; ++round) {
        switch (input.ConsumeIntegralInRange(0, 6)) {
        case 0: // a client's request, accepted only while nothing runs
            if (!link.running())
                link.run(input.ConsumeBool()
                             ? link.transfer().startDownload()
                             : link.transfer().startUpload(hexText(input, 8), hexText(input, 4)));
            break;
        case 1: {
            const std::string bytes = input.ConsumeRandomLengthString(64);
            link.bytesArrived(QByteArray(bytes.data(), qsizetype(bytes.size())),
                              input.ConsumeBool());
            break;
        }
        case 2: { // the answers a device gives, in any order and cut anywhere
            static const char *const words[] = {
                "RECEIVE START\r\n",   "\x06",         "\r\n\x06",       "F9 CHECKSUM OK\r\n",
                "E1 (Te ) 20.0 C\r\n", "DATA RAM\r\n", "SOCKET END\r\n", "HELLO"};
            const QByteArray word(words[input.ConsumeIntegralInRange(0, 7)]);
            const qsizetype cut = input.ConsumeIntegralInRange<qsizetype>(0, word.size());
            link.bytesArrived(word.left(cut), false);
            link.bytesArrived(word.mid(cut), false);
            break;
        }
        case 3: // the line pass
            if (link.device.UploadConfig && link.device.SendData)
                link.run(link.transfer().beginSending());
            break;
        case 4:
            if (link.timerArmed)
                link.run(link.transfer().timedOut());
            break;
        case 5:
            if (link.row)
                link.run(link.transfer().snapshotEnded(*std::exchange(link.row, std::nullopt),
                                                       input.ConsumeBool()));
            break;
        case 6: // many acknowledgements at once
            link.bytesArrived(QByteArray(input.ConsumeIntegralInRange(1, 40), '\x06'), false);
            break;
        }
        fuzzing::check(!link.running() || link.timerArmed, "a running transfer has its timer");
        fuzzing::check(!link.device.SendData || link.device.UploadConfig,
                       "a prepared upload belongs to a running one");
        fuzzing::check(!link.device.UploadConfig || link.device.ReceivingData.size() <= 300,
                       "an upload keeps a bounded text");
    }
    return 0;
}
