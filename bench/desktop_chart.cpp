// The chart dialog with 4.2 million points: 525 000 stored rows of one device with eight
// inputs in a fresh database. Prints, per round, a plain fetch of the range through the
// Firebird client and the chart end to end (a click on "Aktualisieren" to the full range
// painted), with their ratio.
#include "bench/plain_fetch.h"
#include "bench/wait_until.h"
#include "desktop/ui/charts/graph_chart.h"
#include "desktop/ui/charts/graph_dialog.h"
#include "test_environment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <qcustomplot.h>

namespace {

// Answers for a user who is not there: confirm() refuses and askText() gives nothing, so no modal
// box can halt the run. Errors go to stderr.
class NoQuestions final : public desktop::TChartQuestions
{
public:
    bool confirm(QWidget *, const QString &) override { return false; }
    std::optional<QString> askText(QWidget *, const QString &, const QString &, int) override
    {
        return std::nullopt;
    }
    void error(QWidget *, const QString &text) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
};

constexpr int rows = 525'000;

} // namespace

int main(int argc, char **argv)
{
    // A full-HD screen, as the users' (the offscreen default of 800 pixels fits the window to
    // a third of the columns).
    QTemporaryDir screenDir;
    // Has to happen before QApplication is constructed, because that is when Qt reads the variable
    // and loads the platform plugin. A platform already set by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        QFile screen(screenDir.filePath(QStringLiteral("screen.json")));
        if (screen.open(QIODevice::WriteOnly))
            screen.write(R"({"screens":[{"name":"hd","x":0,"y":0,"width":1920,"height":1080,)"
                         R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
        // Closing flushes the JSON to disk before the plugin opens it by name.
        screen.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screen.fileName().toLocal8Bit());
    }
    QApplication app(argc, argv);
    testing_support::TestDatabase fixture;
    // 525,000 rows at 10 seconds each reach back 5,250,000 seconds, about 61 days, so the last row
    // lies 10 seconds before now.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-rows * 10);
    {
        fb::Transaction tr = fixture.database().begin();
        tr.execute(QStringLiteral("INSERT INTO VERIDANE (VERIDANE_ID, AKTIV, BEZEICHNUNG, COMPORT, "
                                  "IP_ADRESSE, PORT, GERAETE_TYP) VALUES (1, TRUE, 'Becken', 0, "
                                  "'127.0.0.1', 4001, 0)"));
        // An UPDATE, so it relies on the settings rows of device 1 being there once the device has
        // been inserted. It names each input and gives it a colour of its own.
        tr.execute(QStringLiteral("UPDATE VERIDANE_EINSTELLUNGEN SET AKTIV = TRUE, BEZEICHNUNG = "
                                  "'Eingang ' || EINGANG_ID, FARBE = 255 * EINGANG_ID "
                                  "WHERE VERIDANE_ID = 1"));
        QElapsedTimer fill;
        fill.start();
        // Rows every 10 seconds, made by the server.
        tr.execute(
            QStringLiteral(
                "EXECUTE BLOCK (T0 TIMESTAMP = ?, N INTEGER = ?) AS DECLARE I INTEGER = 0; "
                "BEGIN WHILE (I < N) DO BEGIN INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, "
                "DATUM_ZEIT, INPUT1, INPUT2, INPUT3, INPUT4, INPUT5, INPUT6, INPUT7, INPUT8) "
                "VALUES (1, DATEADD(:I * 10 SECOND TO :T0), SIN(:I / 1000.0) * 10 + 25, "
                "MOD(:I, 97), 7 + COS(:I / 500.0), 300 + MOD(:I, 13), 40 + SIN(:I / 50.0), "
                "MOD(:I, 1000) / 10.0, 1000 + :I / 1000.0, 5); I = I + 1; END END"),
            {start, rows});
        // The rows must be committed before the dialog and the plain fetch read them in other
        // transactions. The printed fill time includes the commit.
        tr.commit();
        std::printf("filled %d rows in %.1f s\n", rows, fill.elapsed() / 1000.0);
    }

    NoQuestions questions;
    QTemporaryDir settingsDir;
    // The first opening: to the first painted range, and the reads once the plot has settled.
    QElapsedTimer opening;
    opening.start();
    desktop::TdlgGraph dialog(
        fixture.database(), questions,
        std::make_unique<QSettings>(settingsDir.filePath("user.ini"), QSettings::IniFormat));
    dialog.resize(1920, 1050);
    dialog.show();
    if (!waitUntil([&] { return dialog.view().loadCount() > 0; }, std::chrono::seconds(60))) {
        std::fprintf(stderr, "the first opening read nothing\n");
        return 1;
    }
    // Paints at once, so the opening time ends with a painted range and not merely a loaded one.
    dialog.chart().repaint();
    const double openingSeconds = opening.elapsed() / 1000.0;
    bool settled = false;
    QObject::connect(&static_cast<desktop::TGraphChart &>(dialog.chart()),
                     &desktop::TGraphChart::viewSettled, &dialog, [&] { settled = true; });
    // The result is not checked: a plot that does not report itself settled costs 60 seconds here
    // and the run goes on.
    waitUntil([&] { return settled; }, std::chrono::seconds(60));
    std::printf("first opening: first painted range after %.3f s (read %lld ms, %lld points "
                "of input 1); %d range read(s) once settled\n",
                openingSeconds, static_cast<long long>(dialog.lastLoadMs()),
                static_cast<long long>(dialog.series(11)->dataCount()), dialog.view().loadCount());
    // The eight inputs of device 1; tag 11 is input 1, and the loop over the series below uses the
    // same tags.
    dialog.setChoice({11, 12, 13, 14, 15, 16, 17, 18});
    // Taken after the fill, so the range from start to end holds every row.
    const QDateTime end = QDateTime::currentDateTime();
    dialog.setRange({start, end});
    QPushButton *refresh = nullptr;
    // Found by its visible caption; if the caption changes, this search must change with it or the
    // run stops with exit code 1.
    for (QPushButton *button : dialog.findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Aktualisieren"))
            refresh = button;
    if (!refresh) {
        std::fprintf(stderr, "no refresh button\n");
        return 1;
    }
    // Laid out at its size before the first click, as on the screen.
    QCoreApplication::processEvents();
    // Brings the layout up to date, so round 1 does not pay for it and the width printed next is
    // the real one.
    dialog.chart().replot();
    std::printf("chart plot area %d pixels wide\n", dialog.chart().axisRect()->width());
    for (int round = 1; round <= 3; ++round) {
        // Repeated in every round over the same range, so each ratio compares two reads made one
        // after the other.
        const bench_support::PlainFetch plain =
            bench_support::plainChartFetch(fixture.database().params(), 1, start, end);
        QElapsedTimer clock;
        clock.start();
        refresh->click();
        // An ordinary update() would wait for the event loop, which does not run before the clock
        // is read. The time is therefore what click() and this repaint do on the GUI thread.
        dialog.chart().repaint();
        const double endToEnd = clock.elapsed() / 1000.0;
        // Adds up what the eight series hold after the load; the database has 8 × 525,000 =
        // 4,200,000 values for the range.
        qsizetype points = 0;
        for (int tag = 11; tag <= 18; ++tag)
            points += dialog.series(tag)->dataCount();
        // For example, 0.6 s for the chart against 2 s for the plain fetch prints 0.300 x.
        std::printf("round %d: plain fetch %lld rows in %.2f s; chart end to end %.3f s "
                    "(read %lld ms, %lld points drawn) = %.3f x the plain fetch "
                    "(goal < 1 s and < 0.5 x)\n",
                    round, plain.rows, plain.seconds, endToEnd,
                    static_cast<long long>(dialog.lastLoadMs()), static_cast<long long>(points),
                    endToEnd / plain.seconds);
        // Shows each round as it ends, even when the output goes to a pipe.
        std::fflush(stdout);
    }
    return 0;
}
