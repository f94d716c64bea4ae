// The service's side of the value evaluation: it evaluates a display line on the device record
// and carries out what the evaluation asks for, in order.

#include "service/core/display_evaluation.h"
#include "service/device_protocol.h"

void DeviceProtocol::SetVeridaneValues(service::RVeridane &device, const QString &line)
{
    const int id = int(device.ID.integer().value_or(-1));
    WriteMsgIfWanted(
        [&] { return QStringLiteral("ID:%1, SetVeridaneValues %2").arg(id).arg(line); });
    const QTimer *reconnect = id >= 0 && id < devices_.components.Count()
                                  ? devices_.components.At(id).tiReconnect.data()
                                  : nullptr;
    // Outside a pass a line gets a time and words of its own.
    std::optional<LinePass> single;
    LinePass &pass = pass_ ? *pass_ : single.emplace();
    if (single)
        pass.context.now = QDateTime::currentDateTime();
    EvaluationContext &context = pass.context;
    context.mailsOn = options_.AktiveEMail;
    context.configurationMailAllowed =
        mails_.StateMailsAllowed() && !(reconnect && reconnect->isActive());
    const int key = int(device.VeridaneID.integer().value_or(0));
    for (const EvaluationStep &step : evaluateDisplayLine(device, line, context, pass.words)) {
        if (const auto *report = std::get_if<ClientReport>(&step))
            clientLink_.SendCmdToClient(id, QStringLiteral("Update"), report->data);
        else if (const auto *event = std::get_if<ComeGoEvent>(&step))
            links_.loggingSensor(key, event->input, event->come, event->type);
        else if (const auto *mail = std::get_if<EventMail>(&step))
            mails_.SendEventMail(mail->warning, mail->body);
        else if (const auto *debug = std::get_if<DebugLine>(&step))
            WriteMsg(debug->text);
    }
}
