#pragma once

#include "service/core/come_go_event.h"
#include "service/core/service_texts.h"
#include "shared/service_records.h"

#include <QDateTime>
#include <QString>
#include <variant>
#include <vector>

// The evaluation of one display line of a device: it changes the device record and says what
// the service must do about it, in order. Nothing here touches a link, the database or a mail
// server, so the whole of it can be tried on a record alone.

// The summary and state words a line may set, in the current language. Each is a translation
// lookup, so the service reads them once per pass rather than once per line.
struct DisplayWords
{
    QString ok = ServiceTexts::ok();
    QString warning = ServiceTexts::warning();
    QString alarm = ServiceTexts::alarm();
    QString notRegulating = ServiceTexts::notRegulating();
    QString configuration = ServiceTexts::configuration();
};

struct EvaluationContext
{
    QDateTime now;
    bool mailsOn = false; // event mails are on
    // The configuration-mode mail may go out: mails on, no suppression window and no
    // reconnect pending for the device.
    bool configurationMailAllowed = false;
};

// An "Update" message for the clients with this data.
struct ClientReport
{
    QString data;
    bool operator==(const ClientReport &) const = default;
};
// A mail to the event recipient.
struct EventMail
{
    bool warning = false; // the warning subject, else the alarm subject
    QString body;
    bool operator==(const EventMail &) const = default;
};
struct DebugLine
{
    QString text;
    bool operator==(const DebugLine &) const = default;
};

using EvaluationStep = std::variant<ClientReport, ComeGoEvent, EventMail, DebugLine>;
using EvaluationSteps = std::vector<EvaluationStep>;

// Evaluates an input line, a date line or a "NO CONTROL" line; other lines change nothing. A
// line that cannot be evaluated to its end (an input number outside 1..8, a date that does not
// exist) stops where it fails, with what was done so far kept and a debug line saying why.
EvaluationSteps evaluateDisplayLine(service::RVeridane &device, const QString &line,
                                    const EvaluationContext &context,
                                    const DisplayWords &words = DisplayWords());
