#include "desktop/settings_editor/core/sensor_columns.h"

#include <array>

namespace settings_editor {

namespace {

enum Column
{
    Vorgang,
    Bezeichnung,
    Regelart,
    Anwendungsort,
    Alarm_nach,
    Sommer_Tag,
    Sommer_Nacht,
    Winter_Tag,
    Winter_Nacht,
    Hysterese,
    Alarm_Hoch,
    Alarm_Tief,
    Alarm_Hoch_2,
    Alarm_Tief_2,
    Sensor_Max,
    Dose,
    Ein_Proz,
    Aus_Proz,
};

// What a kind sets for one column.
struct Shown
{
    Column column;
    const char *caption;
    const char *format;
    double min;
    double max;
    QString unit; // replaces %s in the caption
    bool expert = false;
};

QString captionWith(const char *caption, const QString &unit)
{
    QString text = QString::fromUtf8(caption);
    return text.replace(QStringLiteral("%s"), unit);
}

} // namespace

std::vector<ColumnSpec> SensorColumns(const QStringList &socketNames)
{
    auto spec = [](const char *name, const char *caption, CellKind kind) {
        ColumnSpec column;
        column.name = QString::fromLatin1(name);
        column.caption = QString::fromUtf8(caption);
        column.kind = kind;
        return column;
    };
    std::vector<ColumnSpec> columns{
        spec("Vorgang", "Vorgang", CellKind::Number),
        spec("Bezeichnung", "Bezeichnung", CellKind::Text),
        spec("Regelart", "Regelart", CellKind::Byte),
        spec("Anwendungsort", "Anwendungsort", CellKind::Byte),
        spec("Alarm_nach", "Alarm nach", CellKind::Time),
        spec("Sommer_Tag", "Sommer Tag", CellKind::Float),
        spec("Sommer_Nacht", "Sommer Nacht", CellKind::Float),
        spec("Winter_Tag", "Winter Tag", CellKind::Float),
        spec("Winter_Nacht", "Winter Nacht", CellKind::Float),
        spec("Hysterese", "Hysterese", CellKind::Float),
        spec("Alarm_Hoch", "oberer Alarm", CellKind::Float),
        spec("Alarm_Tief", "unterer Alarm", CellKind::Float),
        spec("Alarm_Hoch_2", "oberer Alarm", CellKind::Float),
        spec("Alarm_Tief_2", "unterer Alarm", CellKind::Float),
        spec("Sensor_Max", "Sensor max.", CellKind::Socket),
        spec("Dose", "Dose", CellKind::Socket),
        spec("Ein_Proz", "Ein [%]", CellKind::Percent),
        spec("Aus_Proz", "Aus [%]", CellKind::Percent),
    };
    columns[Vorgang].readOnly = true;
    columns[Bezeichnung].maxLength = 30;
    columns[Sensor_Max].items = socketNames;
    columns[Dose].items = socketNames;
    for (Column percent : {Ein_Proz, Aus_Proz}) {
        columns[percent].min = 0;
        columns[percent].max = 100;
    }
    return columns;
}

void SetupSensorColumns(std::vector<ColumnSpec> &columns, int kind,
                        const SensorColumnContext &context)
{
    if (kind < 1 || kind > 8) {
        return;
    }
    auto items = [](std::initializer_list<const char *> texts) {
        QStringList list;
        for (const char *text : texts) {
            list << QString::fromUtf8(text);
        }
        return list;
    };
    columns[Anwendungsort].items.clear();
    for (int column = Anwendungsort; column <= Sensor_Max; ++column) {
        ColumnSpec &spec = columns[static_cast<std::size_t>(column)];
        spec.visible = false;
        spec.expert = false;
        spec.format.clear();
        spec.min.reset();
        spec.max.reset();
    }

    std::vector<Shown> shown;
    switch (kind) {
    case 1:
        columns[Regelart].items = items({"Aus", "pH senken", "pH erhöhen"});
        columns[Anwendungsort].visible = true;
        columns[Anwendungsort].caption = QStringLiteral("Anwendungsort");
        columns[Anwendungsort].items = items({"Aquarium", "Teich"});
        shown = {{Sommer_Tag, "pH am Tag", "0.00", 3, 13, {}},
                 {Sommer_Nacht, "pH am Nacht", "0.00", 3, 13, {}},
                 {Hysterese, "Hysterese", "0.00", context.dadSpez ? 0.05 : 0.01, 2, {}},
                 {Alarm_Hoch, "oberer Alarm", "0.00", 3, 13, {}},
                 {Alarm_Tief, "unterer Alarm", "0.00", 3, 13, {}}};
        break;
    case 2: {
        columns[Regelart].items = items({"Aus", "Kühlen", "Heizen"});
        const QString unit = context.anzTemp != 0 ? QStringLiteral("°F") : QStringLiteral("°C");
        const double low = context.dadSpez ? -50 : 0;
        shown = {{Sommer_Tag, "Sommer Tag [%s]", "0.00", low, 50, unit},
                 {Sommer_Nacht, "Sommer Nacht [%s]", "0.00", low, 50, unit},
                 {Winter_Tag, "Winter Tag [%s]", "0.00", low, 50, unit, true},
                 {Winter_Nacht, "Winter Nacht [%s]", "0.00", low, 50, unit, true},
                 {Hysterese, "Hysterese [%s]", "0.00", context.dadSpez ? 0.05 : 0.2, 5, unit},
                 {Alarm_Hoch, "oberer Alarm [%s]", "0.00", low, 50, unit},
                 {Alarm_Tief, "unterer Alarm [%s]", "0.00", low, 50, unit}};
        break;
    }
    case 3: {
        columns[Regelart].items = items({"Aus", "Redox senken", "Redox erhöhen"});
        const QString unit = context.anzRedox != 0 ? QStringLiteral("RH") : QStringLiteral("mV");
        shown = {{Sommer_Tag, "Redox [%s]", "0", -300, 600, unit},
                 {Hysterese, "Hysterese [%s]", "0", 5, 200, unit},
                 {Alarm_Hoch, "oberer Alarm [%s]", "0", -300, 600, unit},
                 {Alarm_Tief, "unterer Alarm [%s]", "0", -300, 600, unit}};
        break;
    }
    case 4:
    case 5: {
        columns[Regelart].items = items({"Aus", "Leitwert erhöhen", "Leitwert senken"});
        QString unit;
        if (context.anzLeitwert == 0) {
            unit = kind == 4 ? QStringLiteral("mS") : QStringLiteral("μS");
        }
        shown = {{Sommer_Tag, "Wert [%s]", "0.0", 0, 999, unit},
                 {Hysterese, "Hysterese [%s]", "0.0", kind == 4 ? 0.2 : 10.0,
                  kind == 4 ? 10.0 : 100.0, unit},
                 {Alarm_Hoch, "oberer Alarm [%s]", "0.0", 0, 999, unit},
                 {Alarm_Tief, "unterer Alarm [%s]", "0.0", 0, 999, unit}};
        break;
    }
    case 6:
        columns[Regelart].items = items({"Aus", "O2 senken", "O2 erhöhen"});
        if (context.secondAlarmLimits) {
            const QString percent = QStringLiteral("%");
            const QString mgl = QStringLiteral("mg/l");
            columns[Anwendungsort].visible = true;
            columns[Anwendungsort].caption = QStringLiteral("Regeleinheit");
            columns[Anwendungsort].items = items({"%", "mg/l"});
            shown = {{Sommer_Tag, "O2 am Tag [%s]", "0.0", 0, 150, percent},
                     {Sommer_Nacht, "O2 bei Nacht [%s]", "0.0", 0, 150, percent},
                     {Winter_Tag, "O2 am Tag [%s]", "0.00", 0, 20, mgl},
                     {Winter_Nacht, "O2 bei Nacht [%s]", "0.00", 0, 20, mgl},
                     {Hysterese, "Hysterese [%s]", "0.00", 0.5, 40, mgl},
                     {Alarm_Hoch, "oberer Alarm [%s]", "0.0", 0, 150, percent},
                     {Alarm_Tief, "unterer Alarm [%s]", "0.0", 0, 150, percent},
                     {Alarm_Hoch_2, "oberer Alarm [%s]", "0.00", 0, 100, mgl},
                     {Alarm_Tief_2, "unterer Alarm [%s]", "0.00", 0, 100, mgl}};
        } else {
            const QString unit =
                context.anzSauerstoff != 0 ? QStringLiteral("mg/l") : QStringLiteral("%");
            shown = {{Sommer_Tag, "O2 am Tag [%s]", "0.0", 0, 150, unit},
                     {Sommer_Nacht, "O2 bei Nacht [%s]", "0.0", 0, 150, unit},
                     {Hysterese, "Hysterese [%s]", "0.0", 1, 40, unit},
                     {Alarm_Hoch, "oberer Alarm [%s]", "0.0", 0, 150, unit},
                     {Alarm_Tief, "unterer Alarm [%s]", "0.0", 0, 150, unit}};
        }
        break;
    case 7:
        columns[Regelart].items = items({"Aus", "ablassen", "nachfüllen"});
        columns[Alarm_nach].visible = true;
        columns[Alarm_nach].caption = QStringLiteral("Alarm nach");
        columns[Sensor_Max].visible = true;
        columns[Sensor_Max].caption = QStringLiteral("Sensor max.");
        break;
    case 8: {
        columns[Regelart].items = items({"Aus", "Druck erhöhen", "Druck senken"});
        const QString unit = QStringLiteral("mbar");
        shown = {{Sommer_Tag, "Druck [%s]", "0", 0, 150, unit},
                 {Alarm_Hoch, "oberer Alarm [%s]", "0", 0, 150, unit},
                 {Alarm_Tief, "unterer Alarm [%s]", "0", 0, 150, unit}};
        break;
    }
    default:
        break;
    }

    for (const Shown &item : shown) {
        ColumnSpec &spec = columns[static_cast<std::size_t>(item.column)];
        spec.visible = true;
        spec.expert = item.expert;
        spec.caption = captionWith(item.caption, item.unit);
        spec.format = QString::fromLatin1(item.format);
        spec.min = item.min;
        spec.max = item.max;
    }
    // A V26 image has no switching hysteresis.
    if (!context.isV27I) {
        columns[Hysterese].visible = false;
    }
}

} // namespace settings_editor
