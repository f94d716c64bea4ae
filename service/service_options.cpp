/*
 * Translates one stored option row, an id and its text, into the matching field of ServiceOptions.
 * Text and yes/no rows cannot fail; numbers and times go through two helpers that write the field
 * only after a successful parse. An empty result means success, so callers test the returned text
 * for emptiness.
 */
#include "service/service_options.h"

#include "db/program_options.h"

#include <algorithm>

namespace {

QString parseInteger(const QString &value, qint32 &field)
{
    const std::optional<int> n = db::parseOptionInteger(value);
    if (!n)
        return QStringLiteral("'%1' is not an integer").arg(value);
    field = *n;
    return {};
}

QString parseTime(const QString &value, QTime &field)
{
    const auto time = db::parseMailTime(value);
    if (!time)
        return QStringLiteral("'%1' is not a time of day").arg(value);
    field = *time;
    return {};
}

} // namespace

QString applyOption(ServiceOptions &o, int id, const QString &value)
{
    using db::OptionId;
    // Worked out for every row ahead of the switch, though only the yes/no rows use it.
    const bool yes = db::readsAsYesLeniently(value);
    switch (OptionId(id)) {
    case OptionId::SendMail:
        o.AktiveEMail = yes;
        return {};
    case OptionId::EmailReceiver:
        o.EMail_Recipient = value;
        return {};
    case OptionId::EmailSender:
        o.EMail_Sender = value;
        return {};
    case OptionId::EmailSMTP:
        o.EMail_SMTP = value;
        return {};
    case OptionId::EmailPort:
        return parseInteger(value, o.EMail_Port);
    case OptionId::EmailUsername:
        o.EMail_Username = value;
        return {};
    case OptionId::EmailPasswort:
        o.EMail_Password = value;
        return {};
    case OptionId::EmailAuth:
        o.EMail_Auth = yes;
        return {};
    case OptionId::SendWerte1:
    case OptionId::SendWerte2:
    case OptionId::SendWerte3:
    case OptionId::SendWerte4:
    case OptionId::SendWerte5:
        // The ids must lie from 20 to 29 to hit one of the five slots: 24 gives (24 - 20) / 2 = 2,
        // the third mail. A smaller id would wrap to a huge index.
        o.SendEmailDaily[size_t(id - 20) / 2] = yes;
        return {};
    case OptionId::Email_Zeit1:
    case OptionId::Email_Zeit2:
    case OptionId::Email_Zeit3:
    case OptionId::Email_Zeit4:
    case OptionId::Email_Zeit5:
        // Times are counted from one id later: 25 gives (25 - 21) / 2 = 2, the same slot as the
        // switch with id 24.
        return parseTime(value, o.SendTime[size_t(id - 21) / 2]);
    case OptionId::MonitoringActivate:
        o.Mon_Active = yes;
        return {};
    case OptionId::MonitoringApiKey:
        o.Mon_ApiKey = value;
        return {};
    case OptionId::MonitoringHomepage:
        o.Mon_Homepage = value;
        return {};
    case OptionId::MonitoringUpdateInterval: {
        const QString error = parseInteger(value, o.Mon_UpdateInterval);
        // Limited only after a good parse, so a failed one keeps the old interval. 0 or -5 becomes
        // 1, and 50000 becomes 35791, which is 2,147,460,000 ms.
        if (error.isEmpty())
            o.Mon_UpdateInterval = std::clamp(o.Mon_UpdateInterval, 1, maxMonitoringMinutes);
        return error;
    }
    // Known options without a field here: they are accepted and dropped.
    case OptionId::ScrollbarOldStyle:
    case OptionId::Skin:
        return {};
    }
    return {};
}
