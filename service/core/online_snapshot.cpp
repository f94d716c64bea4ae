/*
 * Flattens a device record into a list of texts whose meaning lies in their position alone. Three
 * leading fields, four runs over the inputs and two single fields between the third and fourth run
 * make 37 entries with eight inputs. A missing value therefore becomes a placeholder and is never
 * left out, which would shift everything behind it.
 */
#include "service/core/online_snapshot.h"

#include "service/core/client_text.h"
#include "shared/variant_text.h"

namespace {

QString valueText(const Variant &v)
{
    // Only Float values take the number format; other types go out as their own text.
    if (const auto number = v.number(); number && v.type() == Variant::Type::Float)
        return formatFloat(*number);
    if (v.isEmpty() || v.isNull())
        return {};
    return clientSafe(v.toText());
}

QString integerText(const Variant &v)
{
    const auto n = v.integer();
    return n ? QString::number(*n) : QString();
}

QString statusText(const Variant &v)
{
    // A missing status gives a blank, while one that is present but empty, blank or "x" gives "_",
    // so the two cases stay distinct.
    if (v.isEmpty() || v.isNull())
        return QStringLiteral(" ");
    const QString s = v.toText();
    if (s.isEmpty() || s == QLatin1String(" ") || s == QLatin1String("x"))
        return QStringLiteral("_");
    return clientSafe(s);
}

} // namespace

QStringList onlineValues(const service::RVeridane &device, const QString &okWord)
{
    QStringList values;
    values << dateTimeFieldText(device.TimeStamp);
    values << clientSafe(device.State.text().value_or(QString()));
    values << clientSafe(device.VeridaneVersion.text().value_or(QString()));
    for (const auto &input : device.Inputs)
        values << valueText(input.Value);
    for (const auto &input : device.Inputs)
        values << integerText(input.Alarm);
    for (const auto &input : device.Inputs)
        values << integerText(input.Warnung);
    values << clientSafe(device.AlarmWarnung.text().value_or(okWord));
    values << QString::number(device.Memory.integer().value_or(0));
    for (const auto &input : device.Inputs)
        values << statusText(input.Status);
    return values;
}
