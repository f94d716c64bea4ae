/*
 * Converts between the stored option rows, a map from option number to text, and the typed form
 * the dialog edits. ReadOptionsForm starts from a form with its defaults; numbers, times and the
 * skin replace them only when their row is present and usable. OptionsFormRows goes the other way
 * and turns the form back into one text per catalogue option. The functions keep no state between
 * calls, so the two directions must agree on the ids and text forms they use.
 */
#include "desktop/core/options/options_form.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace desktop {

namespace {

using db::OptionId;

// The texts of this file, under one context that lupdate can see.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(desktop::TOptionsForm)
};

QString badValue(OptionId id, const QString &value)
{
    // Both values go into one arg() call, so a stored text that itself contains "%2" is shown as
    // it is and not filled in.
    return Texts::
        tr("Der gespeicherte Wert \"%1\" der Einstellung %2 ist ungültig; der Standardwert wird "
           "angezeigt.")
            .arg(value, QString::number(int(id)));
}

} // namespace

QString UnreadableOptionText(OptionId id)
{
    return Texts::tr("Der geschützte Wert der Einstellung %1 kann mit dem Schlüssel dieser "
                     "Installation nicht gelesen werden (Datenbank einer anderen Installation?). "
                     "Das Feld bleibt leer; ohne neue Eingabe bleibt der gespeicherte Wert "
                     "unverändert.")
        .arg(int(id));
}

// An id other than EmailPasswort is judged by apiKeyEdited, so another protected option would need
// its own flag. With both rows unreadable and only the password retyped, the result holds just the
// API key's id.
QList<OptionId> KeptUnreadable(const QList<OptionId> &unreadable, bool passwordEdited,
                               bool apiKeyEdited)
{
    QList<OptionId> kept;
    for (const OptionId id : unreadable) {
        if (!(id == OptionId::EmailPasswort ? passwordEdited : apiKeyEdited))
            kept << id;
    }
    return kept;
}

OptionsFormRead ReadOptionsForm(const QMap<int, QString> &rows, const QStringList &skins)
{
    OptionsFormRead result;
    TOptionsForm &f = result.form;
    const auto text = [&rows](OptionId id) {
        return rows.value(int(id));
    };
    const auto has = [&rows](OptionId id) {
        return rows.contains(int(id));
    };
    // A missing row gives `missing`, but a present row with unexpected text gives false. For
    // ScrollbarOldStyle, whose missing value is true, the two cases therefore differ.
    const auto yes = [&](OptionId id, bool missing) {
        return has(id) ? db::readsAsYesExactly(text(id)) : missing;
    };
    // The target keeps its default both without a row and with an unreadable one; only the second
    // adds an error text.
    const auto integer = [&](OptionId id, int &target) {
        if (!has(id))
            return;
        if (const std::optional<int> value = db::parseOptionInteger(text(id)))
            target = *value;
        else
            result.errors << badValue(id, text(id));
    };

    f.sendMail = yes(OptionId::SendMail, false);
    f.receiver = text(OptionId::EmailReceiver);
    f.sender = text(OptionId::EmailSender);
    f.smtpServer = text(OptionId::EmailSMTP);
    integer(OptionId::EmailPort, f.smtpPort);
    f.user = text(OptionId::EmailUsername);
    f.password = text(OptionId::EmailPasswort);
    f.authentication = yes(OptionId::EmailAuth, false);
    f.scrollbarOldStyle = yes(OptionId::ScrollbarOldStyle, true);
    if (has(OptionId::Skin)) {
        // A path or an extension in the row is dropped; only a listed skin file counts.
        const QString skin = QFileInfo(text(OptionId::Skin).trimmed()).completeBaseName();
        // An unlisted skin leaves the default without an error text. SkinNames takes its names
        // with completeBaseName() too, so "A.b.skinres" is "A.b" on both sides.
        if (skins.contains(skin))
            f.skin = skin;
    }
    for (int i = 0; i < TOptionsForm::mailTimes; ++i) {
        // The ids of a slot's flag and time lie 2 apart from those of the next slot: i = 3 reads
        // SendWerte1 + 6 and Email_Zeit1 + 6. OptionsFormRows uses the same step, so both depend
        // on the enum's numbering.
        const auto sendId = OptionId(int(OptionId::SendWerte1) + 2 * i);
        const auto timeId = OptionId(int(OptionId::Email_Zeit1) + 2 * i);
        f.sendValues[i] = yes(sendId, false);
        if (!has(timeId))
            continue;
        if (const std::optional<QTime> time = db::parseMailTime(text(timeId)))
            f.valueTimes[i] = *time;
        else
            result.errors << badValue(timeId, text(timeId));
    }
    f.monitoringActive = yes(OptionId::MonitoringActivate, false);
    f.monitoringApiKey = text(OptionId::MonitoringApiKey);
    f.monitoringHomepage = text(OptionId::MonitoringHomepage);
    integer(OptionId::MonitoringUpdateInterval, f.monitoringUpdateInterval);
    // A smaller stored interval is raised without an error text: 3 becomes 10, while a missing row
    // keeps 15.
    f.monitoringUpdateInterval =
        std::max(f.monitoringUpdateInterval, TOptionsForm::minUpdateInterval);
    return result;
}

QList<QPair<db::OptionId, QString>> OptionsFormRows(const TOptionsForm &f)
{
    QMap<OptionId, QString> values{
        {OptionId::SendMail, db::yesNoText(f.sendMail)},
        {OptionId::EmailReceiver, f.receiver},
        {OptionId::EmailSender, f.sender},
        {OptionId::EmailSMTP, f.smtpServer},
        {OptionId::EmailPort, QString::number(f.smtpPort)},
        {OptionId::EmailUsername, f.user},
        {OptionId::EmailPasswort, f.password},
        {OptionId::EmailAuth, db::yesNoText(f.authentication)},
        {OptionId::ScrollbarOldStyle, db::yesNoText(f.scrollbarOldStyle)},
        {OptionId::Skin, f.skin},
        {OptionId::MonitoringActivate, db::yesNoText(f.monitoringActive)},
        {OptionId::MonitoringApiKey, f.monitoringApiKey},
        {OptionId::MonitoringHomepage, f.monitoringHomepage},
        {OptionId::MonitoringUpdateInterval, QString::number(f.monitoringUpdateInterval)},
    };
    for (int i = 0; i < TOptionsForm::mailTimes; ++i) {
        values.insert(OptionId(int(OptionId::SendWerte1) + 2 * i), db::yesNoText(f.sendValues[i]));
        values.insert(OptionId(int(OptionId::Email_Zeit1) + 2 * i),
                      db::formatMailTime(f.valueTimes[i]));
    }
    QList<QPair<OptionId, QString>> rows;
    // The catalogue decides which rows come out and in what order. An option without an entry in
    // `values` gets an empty text and is not left out.
    for (const db::OptionDefinition &definition : db::optionCatalogue())
        rows.append({definition.id, values.value(definition.id)});
    return rows;
}

QStringList SkinNames(const QString &folder)
{
    QStringList names;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.skinres")}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : files)
        names << file.completeBaseName();
    // Sorting again matters because the extension took part in the folder's order: "A-b.skinres"
    // comes before "A.skinres", but "A" comes before "A-b".
    names.sort();
    return names;
}

} // namespace desktop
