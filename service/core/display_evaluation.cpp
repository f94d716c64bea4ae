/*
 * Turns one display line into changes of the device record and a list of steps: client reports,
 * come and go events, mails and debug lines. Nothing is sent or stored here; the caller gets the
 * steps in the order they arose. An input line runs through value, status, limits, mails, levels
 * and summary, each stage using what the one before left in the record. The tmp fields hold what
 * was last reported, so only changes go out. As the record carries over from line to line, a
 * device's lines must be evaluated in the order they came.
 */
#include "service/core/display_evaluation.h"

#include "service/core/client_text.h"
#include "service/core/display_line.h"
#include "service/core/service_texts.h"
#include "shared/variant_text.h"

#include <QStringBuilder>
#include <optional>

namespace {

using service::RInputs;
using service::RVeridane;

// The texts a line may mail, in the order they go out.
struct LineMails
{
    QString first; // hardware alarm or its end
    QString alarm;
    QString warning;
};

// For mail texts, with two decimals where the client report has three: 3.14159 reads "3.14" here
// and "3.142" there. A value that is no number is given as its text.
QString valueText(const Variant &value)
{
    if (const auto number = value.number())
        return QString::number(*number, 'f', 2);
    return value.toText();
}

// "Value,n,v" for an input 1..8 and a value read as a number: made in one piece, as it is the
// report most lines that change something make.
QString valueReport(int n, double value)
{
    return QStringLiteral("Value,") % QChar(u'0' + n) % u',' % QString::number(value, 'f', 3);
}

QString limitText(double limit)
{
    return QString::number(limit, 'f', 2);
}

// The status characters that set a flag of the status group, and the event each comes with.
struct StatusFlag
{
    QChar character;
    bool RInputs::*flag;
    int type;
};

constexpr StatusFlag statusFlags[] = {
    {u'+', &RInputs::RegelungPlus, come_go::regulatingUp},
    {u'-', &RInputs::RegelungMinus, come_go::regulatingDown},
    {u'*', &RInputs::Alarm_HW, come_go::hardwareAlarm},
};

// A status as the record keeps it. The usual characters are static texts, shared by every
// input: comparing a status then reads memory that is hot instead of a text of its own.
QString statusText(QChar status)
{
    switch (status.unicode()) {
    case u' ':
        return QStringLiteral(" ");
    case u'+':
        return QStringLiteral("+");
    case u'-':
        return QStringLiteral("-");
    case u'*':
        return QStringLiteral("*");
    }
    return QString(status);
}

// A level without a number counts as not set.
bool isSet(const Variant &level)
{
    return level.integer() == 1;
}

class LineEvaluation
{
public:
    // Keeps references only, so device, context and words must outlive the object. It serves a
    // single line: the steps and the formatted time belong to that line.
    LineEvaluation(RVeridane &device, const EvaluationContext &context, const DisplayWords &words)
        : device_(device)
        , context_(context)
        , words_(words)
    {}

    void inputLine(const QString &line);
    void dateLine(const QString &line);
    void noControlLine();
    // Moves the steps out, so it is called once, at the end.
    EvaluationSteps take() { return std::move(steps_); }

private:
    void report(const QString &data) { steps_.emplace_back(ClientReport{data}); }
    void event(int input, bool come, int type)
    {
        steps_.emplace_back(ComeGoEvent{input, come, type});
    }
    void debug(const QString &text) { steps_.emplace_back(DebugLine{text}); }
    int id() const { return int(device_.ID.integer().value_or(-1)); }

    void endNoControl();
    void readValue(RInputs &in, int n, QStringView field);
    void readStatus(RInputs &in, int n, QChar status, LineMails &mails);
    void testLimits(RInputs &in, LineMails &mails, int n);
    void sendMails(const LineMails &mails);
    void reportLevels(RInputs &in, int n);
    void reportSummary();

    // Only mail texts print the time, so it is formatted only for them.
    const QString &now() const
    {
        if (!now_)
            now_ = context_.now.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        return *now_;
    }
    QString normalisedText(const RInputs &in) const
    {
        return ServiceTexts::normalisedMailText(now(), in.Remark.toText(), valueText(in.Value),
                                                in.Units.toText());
    }
    QString limitMailText(const RInputs &in, bool warning, bool above, double limit) const
    {
        return ServiceTexts::limitMailText(warning, now(), in.Remark.toText(), valueText(in.Value),
                                           in.Units.toText(), above, limitText(limit));
    }

    RVeridane &device_;
    const EvaluationContext &context_;
    const DisplayWords &words_;
    mutable std::optional<QString> now_;
    EvaluationSteps steps_;
};

// Called first by input and date lines, which show that the device is regulating again. Resetting
// the count means the ten lines of noControlLine() must start over. Both summary fields are set to
// the ok word, so a later reportSummary() in the same line reports only if an input has an alarm
// or warning. State is left as it is.
void LineEvaluation::endNoControl()
{
    if (device_.NoControl <= 0)
        return;
    device_.NoControl = 0;
    device_.AlarmWarnung = words_.ok;
    device_.tmpAlarmWarnung = device_.AlarmWarnung;
    report(QStringLiteral("AlarmWarnung,%1").arg(words_.ok));
}

void LineEvaluation::inputLine(const QString &line)
{
    endNoControl();
    // digitValue() is -1 for anything but a digit, so the range check also refuses letters and
    // blanks.
    const int n = line.at(input_line::numberAt).digitValue();
    if (n < 1 || n > service::InputCount) {
        debug(QStringLiteral("ID:%1, SetVeridaneValues no input %2").arg(id()).arg(line.at(1)));
        return;
    }
    RInputs &in = device_.Inputs[size_t(n - 1)];
    // An inactive input keeps its record untouched, but the summary is still brought up to date.
    if (in.Active) {
        LineMails mails;
        readValue(in, n, QStringView(line).mid(input_line::valueAt, input_line::valueWidth));
        readStatus(in, n, line.at(input_line::statusAt), mails);
        // With an unreadable value the limits are not tested and their flags stay, so a standing
        // alarm is not ended by a disturbed line.
        if (in.ValueOK)
            testLimits(in, mails, n);
        // Formed only now, after status and limits have settled the flags, and before
        // reportLevels() compares them with what was last reported.
        in.Alarm = qint64(in.Alarm_HW || in.Alarm_HL || in.Alarm_LL ? 1 : 0);
        in.Warnung = qint64(in.Warnung_HL || in.Warnung_LL ? 1 : 0);
        sendMails(mails);
        reportLevels(in, n);
    }
    reportSummary();
}

// ValueOK tells whether this very line gave a number. If not, the trimmed raw text becomes the
// value, and the next number then differs from it and is reported.
void LineEvaluation::readValue(RInputs &in, int n, QStringView field)
{
    in.ValueOK = false;
    const QStringView raw = field.trimmed();
    if (const auto v = parseFloat(FieldNumber(field).text())) {
        if (in.Value.number() != v)
            report(valueReport(n, *v));
        in.Value = *v;
        in.ValueOK = true;
        return;
    }
    debug(QStringLiteral("ID:%1, SetVeridaneValues could not convert to float %2")
              .arg(id())
              .arg(raw));
    // A text that follows an empty value is stored without a report; after a known value it is
    // reported once, until the text changes.
    if (!in.Value.isNull() && !in.Value.holdsText(raw))
        report(QStringLiteral("Value,%1,%2").arg(n).arg(clientSafe(raw.toString())));
    in.Value = raw.toString();
}

// Acts only when the status character differs from the stored one. A blank ends whatever flag was
// set; "+", "-" and "*" each set their own flag and clear the others. Any other character is
// stored but leaves the flags alone, so "+", "A", "+" makes only one come.
void LineEvaluation::readStatus(RInputs &in, int n, QChar status, LineMails &mails)
{
    if (in.Status.holdsText(QStringView(&status, 1)))
        return;
    // A stored "x" stands for a status not read yet. The flags are then cleared and a blank status
    // is reported, but no go is made and no mail written, as nothing is known to have ended.
    const bool unseen = in.Status.holdsText(u"x");
    const bool ended = status == u' ' && (in.RegelungPlus || in.RegelungMinus || in.Alarm_HW);
    if (ended || unseen) {
        in.RegelungPlus = false;
        in.RegelungMinus = false;
        if (!unseen) {
            // All three types get a go, because changing straight from one flag to another makes
            // none: after "+" and then "*", the blank has to end both.
            for (const int type :
                 {come_go::hardwareAlarm, come_go::regulatingUp, come_go::regulatingDown})
                event(n, false, type);
            // Must be asked before the flag is cleared below.
            if (in.Alarm_HW)
                mails.first = normalisedText(in);
        }
        in.Alarm_HW = false;
        report(QStringLiteral("InputStatus,%1,_").arg(n));
    }
    // At most one flag of the status group is set; a status character sets its own.
    for (const StatusFlag &s : statusFlags) {
        if (status != s.character || in.*s.flag)
            continue;
        in.RegelungPlus = false;
        in.RegelungMinus = false;
        in.Alarm_HW = false;
        in.*s.flag = true;
        event(n, true, s.type);
        report(QStringLiteral("InputStatus,%1,%2").arg(n).arg(status));
        if (s.type == come_go::hardwareAlarm)
            mails.first = ServiceTexts::hardwareMailText(now(), in.Remark.toText(),
                                                         valueText(in.Value), in.Units.toText());
    }
    // Stored last, since the checks above need the previous status.
    in.Status = statusText(status);
}

// The four limits of an input, each with the flag that holds its alarm or warning; each comes
// when the value passes the limit and goes once it is back beyond the hysteresis.
struct Limit
{
    double RInputs::*limit;
    double RInputs::*hysteresis;
    bool RInputs::*flag;
    bool above;   // the value rises above the limit, or falls below it
    bool warning; // a warning, or an alarm
    int type;
};

constexpr Limit limits[] = {
    {&RInputs::HiHi, &RInputs::Hysterese, &RInputs::Alarm_HL, true, false, come_go::highAlarm},
    {&RInputs::LoLo, &RInputs::Hysterese, &RInputs::Alarm_LL, false, false, come_go::lowAlarm},
    {&RInputs::Hi, &RInputs::Warnung_Hysterese, &RInputs::Warnung_HL, true, true,
     come_go::highWarning},
    {&RInputs::Lo, &RInputs::Warnung_Hysterese, &RInputs::Warnung_LL, false, true,
     come_go::lowWarning},
};

// The comparisons are strict: a value on the limit, or on its hysteresis mark, changes nothing.
void LineEvaluation::testLimits(RInputs &in, LineMails &mails, int n)
{
    // Needs a numeric value; inputLine() calls this only when ValueOK is set.
    const double v = *in.Value.number();
    for (const Limit &l : limits) {
        const double limit = in.*l.limit;
        // With HiHi at 30 and a hysteresis of 2, the alarm comes above 30 and goes below 28; at 29
        // it stays as it was. With LoLo at 5 it comes below 5 and goes above 7.
        const double back = l.above ? limit - in.*l.hysteresis : limit + in.*l.hysteresis;
        // Two limits share each text and the later one in the table wins. If a value falls from
        // above HiHi to below LoLo in one line, both events are made, but only the low alarm is
        // mailed.
        QString &text = l.warning ? mails.warning : mails.alarm;
        if ((l.above ? v > limit : v < limit) && !(in.*l.flag)) {
            in.*l.flag = true;
            text = limitMailText(in, l.warning, l.above, limit);
            event(n, true, l.type);
        }
        if ((l.above ? v < back : v > back) && in.*l.flag) {
            in.*l.flag = false;
            text = normalisedText(in);
            event(n, false, l.type);
        }
    }
}

// Switching mails off drops only the texts; the flags and events of the line are already made. The
// first member of EventMail is true for a warning and false for the others.
void LineEvaluation::sendMails(const LineMails &mails)
{
    if (!context_.mailsOn ||
        (mails.first.isEmpty() && mails.alarm.isEmpty() && mails.warning.isEmpty()))
        return;
    const QString prefix = device_.VeridaneName.toText() + QStringLiteral(": ");
    if (!mails.first.isEmpty())
        steps_.emplace_back(EventMail{false, prefix + mails.first});
    if (!mails.alarm.isEmpty())
        steps_.emplace_back(EventMail{false, prefix + mails.alarm});
    if (!mails.warning.isEmpty())
        steps_.emplace_back(EventMail{true, prefix + mails.warning});
}

void LineEvaluation::reportLevels(RInputs &in, int n)
{
    const qint64 alarm = in.Alarm.integer().value_or(0);
    if (const Variant hardware(in.Alarm_HW); hardware != in.tmpAlarm_HW) {
        in.tmpAlarm_HW = hardware;
        report(QStringLiteral("Alarm_HW,%1,%2").arg(n).arg(alarm));
    }
    if (in.Alarm != in.tmpAlarm) {
        in.tmpAlarm = in.Alarm;
        report(QStringLiteral("Alarm,%1,%2").arg(n).arg(alarm));
    }
    if (in.Warnung != in.tmpWarnung) {
        in.tmpWarnung = in.Warnung;
        report(QStringLiteral("Warnung,%1,%2").arg(n).arg(in.Warnung.integer().value_or(0)));
    }
}

// Looks at the stored levels of all inputs, not just the one on this line. An alarm outranks a
// warning: one input with a warning and another with an alarm give the alarm word. The word is
// reported only when it differs from the last one reported.
void LineEvaluation::reportSummary()
{
    bool warning = false;
    bool alarm = false;
    for (const RInputs &in : device_.Inputs) {
        warning = warning || isSet(in.Warnung);
        alarm = alarm || isSet(in.Alarm);
    }
    const QString &word = alarm ? words_.alarm : warning ? words_.warning : words_.ok;
    if (!device_.AlarmWarnung.holdsText(word))
        device_.AlarmWarnung = word;
    if (device_.AlarmWarnung != device_.tmpAlarmWarnung) {
        device_.tmpAlarmWarnung = device_.AlarmWarnung;
        report(QStringLiteral("AlarmWarnung,%1").arg(device_.AlarmWarnung.toText()));
    }
}

void LineEvaluation::dateLine(const QString &line)
{
    endNoControl();
    // Read by hand, and a date-time made only when the clock moved on: the conversions of a
    // local date-time are the dearest part of a line.
    const auto clock = readDisplayClock(line);
    const QDate date =
        clock ? QDate(context_.now.date().year(), clock->month, clock->day) : QDate();
    const QTime time = clock ? QTime(clock->hour, clock->minute) : QTime();
    if (!date.isValid() || !time.isValid()) {
        debug(QStringLiteral("ID:%1, SetVeridaneValues no date in %2").arg(id()).arg(line));
        return;
    }
    // The display shows minutes only, so repeated lines within the same minute end here without a
    // report.
    if (const QDateTime *stamp = device_.TimeStamp.heldDateTime();
        stamp && stamp->date() == date && stamp->time() == time)
        return;
    const QDateTime at(date, time);
    // A valid date and a valid time can still name a local time that a clock change skips, so the
    // pair is checked as well.
    if (!at.isValid()) {
        debug(QStringLiteral("ID:%1, SetVeridaneValues no date in %2").arg(id()).arg(line));
        return;
    }
    report(QStringLiteral("DateTime,%1,%2")
               .arg(date.toString(QStringLiteral("dd.MM.yyyy")),
                    time.toString(QStringLiteral("HH:mm:ss"))));
    device_.TimeStamp = at;
}

void LineEvaluation::noControlLine()
{
    if (device_.AlarmWarnung != device_.tmpAlarmWarnung) {
        device_.AlarmWarnung = words_.notRegulating;
        device_.tmpAlarmWarnung = device_.AlarmWarnung;
        report(QStringLiteral("AlarmWarnung,%1").arg(words_.notRegulating));
    }
    // The tenth such line without an input or date line in between switches the state to
    // configuration; the first nine only count. Later ones return because the state is already
    // set, so report and mail go out once.
    ++device_.NoControl;
    if (device_.NoControl < 10 || device_.State.holdsText(words_.configuration))
        return;
    device_.State = words_.configuration;
    report(QStringLiteral("State,%1").arg(words_.configuration));
    // With the values emptied, the first number read afterwards is reported even if it equals the
    // old one.
    for (RInputs &in : device_.Inputs) {
        in.Value = Variant();
        in.ValueOK = false;
    }
    if (context_.configurationMailAllowed)
        steps_.emplace_back(
            EventMail{false, ServiceTexts::configurationMailText(device_.VeridaneName.toText())});
}

} // namespace

// Changes `device` in place and returns the steps for the caller to carry out. An ignored line
// returns none and leaves the record, including the NoControl count, as it was.
EvaluationSteps evaluateDisplayLine(service::RVeridane &device, const QString &line,
                                    const EvaluationContext &context, const DisplayWords &words)
{
    LineEvaluation evaluation(device, context, words);
    switch (classifyDisplayLine(line)) {
    case DisplayLineKind::Input:
        evaluation.inputLine(line);
        break;
    case DisplayLineKind::Date:
        evaluation.dateLine(line);
        break;
    case DisplayLineKind::NoControl:
        evaluation.noControlLine();
        break;
    case DisplayLineKind::Ignored:
        break;
    }
    return evaluation.take();
}
