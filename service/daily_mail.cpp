/*
 * Decides when the daily mail is due and builds its text. dailyMailDue keeps its state in the
 * caller's `sent` flag, while dailyReport joins one block for each active device, with the values
 * of its active inputs if it is online.
 */
#include "service/daily_mail.h"

#include "service/core/service_texts.h"

#include <algorithm>

namespace {

const QString lineBreak = QStringLiteral("\r\n");
const QString dateTimeFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");
// An empty time stamp shows as the date-time zero.
const QString zeroDateTime = QStringLiteral("30.12.1899 00:00:00");
constexpr int maxDecimals = 15;

QString timeStampText(const Variant &stamp)
{
    if (stamp.isEmpty() || stamp.isNull())
        return zeroDateTime;
    // The variant's own text leaves out a midnight time; the mail always shows it.
    if (const auto dateTime = stamp.dateTime())
        return dateTime->toString(dateTimeFormat);
    return stamp.toText();
}

QString valueText(const service::RInputs &input)
{
    // Only floating-point values are rounded: 21.456 with Decimal 1 becomes "21.5". Clamping holds
    // the decimals between 0 and 15.
    if (const auto number = input.Value.number();
        number && input.Value.type() == Variant::Type::Float)
        return QString::number(*number, 'f', std::clamp(input.Decimal, 0, maxDecimals));
    if (input.Value.isEmpty() || input.Value.isNull())
        return QStringLiteral("n/a");
    return input.Value.toText();
}

QString deviceReport(const service::RVeridane &device, const QDateTime &now)
{
    const QString name = device.VeridaneName.toText();
    const QString state = device.State.toText();
    // A device that is not online is reported with the current time and its state, without input
    // values.
    if (state != ServiceTexts::online())
        return QStringLiteral("%1: %2: ist %3").arg(name, now.toString(dateTimeFormat), state) +
               lineBreak + lineBreak;
    QString text = QStringLiteral("%1: %2:").arg(name, timeStampText(device.TimeStamp)) + lineBreak;
    for (const service::RInputs &input : device.Inputs)
        if (input.Active)
            text += QStringLiteral("%1 %2 %3 ")
                        .arg(input.Remark.toText(), valueText(input), input.Units.toText());
    return text + lineBreak + lineBreak;
}

} // namespace

// Has to be called at least once within the set minute, or that day is skipped. For 06:00, a call
// at 06:00:05 answers true, one at 06:00:35 false, and one at 06:01 clears `sent` for the next
// day.
bool dailyMailDue(bool enabled, QTime at, QTime now, bool &sent)
{
    if (!enabled)
        return false;
    if (at.hour() != now.hour() || at.minute() != now.minute()) {
        sent = false;
        return false;
    }
    if (sent)
        return false;
    sent = true;
    return true;
}

QString dailyReport(const TVeridanesList<service::RVeridane> &devices, const QDateTime &now)
{
    QString report;
    for (qsizetype i = 0; i < devices.Count(); ++i) {
        const service::RVeridane device = devices[i];
        if (device.Active)
            report += deviceReport(device, now);
    }
    return report;
}
