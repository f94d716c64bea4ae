// Display lines of a controller evaluated on a device record with fuzzed limits: the record
// must stay consistent (levels follow their flags, one status flag at most, a known summary
// word) and no update for the clients may carry a ";" that would end its message early.

#include "fuzz/fuzz_support.h"
#include "service/core/display_evaluation.h"
#include "service/core/display_line.h"
#include "service/core/service_texts.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

using service::RInputs;
using service::RVeridane;

// Builds a device record from part of the fuzz input and runs the rest through the evaluation as
// display lines. One record is carried from line to line, so the flags and levels left by one line
// meet the next, and it is checked after each line instead of once at the end. Settings and
// context flags must be drawn before the display text, because that takes all the bytes that
// remain.
double limitFrom(FuzzedDataProvider &input)
{
    return input.ConsumeFloatingPointInRange(-1000.0, 1000.0);
}

// Once the data runs out, the provider returns the low end of a range and false for a bool. An
// empty input therefore gives an offline device with inactive inputs, limits of -1000 and
// hystereses of 0.
RVeridane deviceFrom(FuzzedDataProvider &input)
{
    RVeridane d;
    d.ID = 0;
    d.VeridaneID = 1;
    d.VeridaneName = QStringLiteral("Becken");
    d.State = input.ConsumeBool() ? ServiceTexts::online() : ServiceTexts::offline();
    d.AlarmWarnung = ServiceTexts::ok();
    for (RInputs &in : d.Inputs) {
        in.Active = input.ConsumeBool();
        in.Remark = QStringLiteral("Eingang");
        in.Units = QStringLiteral("\u00b0C");
        in.Status = QStringLiteral("x");
        // The four limits are drawn independently, so HiHi may lie below LoLo; the record has to
        // stay consistent with contradictory limits too.
        in.HiHi = limitFrom(input);
        in.LoLo = limitFrom(input);
        in.Hi = limitFrom(input);
        in.Lo = limitFrom(input);
        in.Hysterese = input.ConsumeFloatingPointInRange(0.0, 50.0);
        in.Warnung_Hysterese = input.ConsumeFloatingPointInRange(0.0, 50.0);
    }
    return d;
}

// A level that holds no integer is passed over; one that does must be exactly 1 or 0, matching its
// flags.
void checkLevel(const Variant &level, bool expected, const char *what)
{
    if (const auto value = level.integer())
        fuzzing::check(*value == (expected ? 1 : 0), what);
}

void checkDevice(const RVeridane &d)
{
    using fuzzing::check;
    for (const RInputs &in : d.Inputs) {
        check(int(in.RegelungPlus) + int(in.RegelungMinus) + int(in.Alarm_HW) <= 1,
              "one status flag at most");
        checkLevel(in.Alarm, in.Alarm_HW || in.Alarm_HL || in.Alarm_LL, "alarm level");
        checkLevel(in.Warnung, in.Warnung_HL || in.Warnung_LL, "warning level");
        check(in.Status.toText().size() == 1, "one status character");
        check(!in.ValueOK || in.Value.number().has_value(), "a read value is a number");
    }
    const QString summary = d.AlarmWarnung.toText();
    check(summary == ServiceTexts::ok() || summary == ServiceTexts::warning() ||
              summary == ServiceTexts::alarm() || summary == ServiceTexts::notRegulating(),
          "a summary word");
    check(d.NoControl >= 0, "a count of lines");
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
    RVeridane device = deviceFrom(input);
    EvaluationContext context;
    // A fixed clock makes a saved input give the same run again; it stands 30 seconds before
    // midnight on a leap day.
    context.now = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 30));
    context.mailsOn = input.ConsumeBool();
    context.configurationMailAllowed = input.ConsumeBool();

    // The rest is what the device printed, one byte per character, lines ended by LF.
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QString text = QString::fromLatin1(rest.data(), qsizetype(rest.size()));
    // Empty parts are kept, so even an empty text gives one empty line and the record is checked
    // at least once.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        for (const QChar c : ExtractNumber(line))
            fuzzing::check(c == u'-' || c == u'.' || c.isDigit(), "digits, - and . only");
        if (isInputLineStart(line) || isDateLineStart(line))
            fuzzing::check(isDisplayLine(line), "a display line");
        for (const EvaluationStep &step : evaluateDisplayLine(device, line, context)) {
            if (const auto *report = std::get_if<ClientReport>(&step))
                fuzzing::check(!report->data.contains(QLatin1Char(';')),
                               "an update ends no message");
            else if (const auto *event = std::get_if<ComeGoEvent>(&step))
                fuzzing::check(event->input >= 0 && event->input <= service::InputCount,
                               "an event of a device input");
        }
        checkDevice(device);
    }
    return 0;
}
