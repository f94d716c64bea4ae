/*
 * Drives the chart dialog against a test database, from the rows in the tables to the curves,
 * axes, comment marks, pictures and printouts. Most tests commit rows, call open(), act through
 * widgets or the dialog's methods, and compare the result with the database or with values worked
 * out from the rows. The dialog reads when it opens, refreshes or changes its view, so later rows
 * need a refresh. Long ranges are read reduced to the plot's columns, and several tests compare
 * that reduced drawing with one of the full rows. Dialogs within one test share a settings file,
 * which carries choice and placement over.
 */
#include "desktop/ui/charts/graph_chart.h"
#include "desktop/ui/charts/graph_dialog.h"
#include "test_environment.h"
#include "tests/desktop/core/charts/berlin_time.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QWheelEvent>
#include <ctime>
#include <gtest/gtest.h>
#include <qcustomplot.h>

using namespace desktop;
using namespace desktop::charts;
using testing_support::TestDatabase;

namespace {

// Answers the chart's questions and records them.
class ScriptedQuestions final : public TChartQuestions
{
public:
    bool confirm(QWidget *, const QString &text) override
    {
        questions << text;
        return answerYes;
    }
    // Returns at once with the text the test has set, so no box blocks the run. The text stays set
    // between calls; an empty optional, the initial state, is also what the real box returns when
    // it is closed. Caption and prompt are joined with a slash so one list entry holds both.
    std::optional<QString> askText(QWidget *, const QString &caption, const QString &prompt,
                                   int maxLength) override
    {
        captions << caption + " / " + prompt;
        lastMaxLength = maxLength;
        return text;
    }
    void error(QWidget *, const QString &text) override { errors << text; }

    QStringList questions;
    QStringList captions;
    QStringList errors;
    bool answerYes = true;
    std::optional<QString> text;
    int lastMaxLength = 0;
};

// Times are built on the current date because the dialog's opening range ends today. Rows on a
// fixed date would lie outside it.
QDateTime today(int hour, int minute)
{
    return QDateTime(QDate::currentDate(), QTime(hour, minute));
}

// The dialog names a series by a number: 21 is input 1 of device 2 and 43 is input 3 of device 4,
// as the series names in the tests show.
class GraphDialog : public ::testing::Test
{
protected:
    // The temperature is put on the left axis with equal limits 0 and 0, which leaves that axis to
    // scale itself to the values. The redox input goes on the right axis with the fixed limits 2
    // and 500.
    void SetUp() override
    {
        addDevice(2, "Becken");
        addDevice(4, "Sump");
        setInput(2, 1, "Temperatur", true, 0x0000ff, 0, 0);
        setInput(4, 3, "Redox", false, 0x00ff00, 2, 500);
        // Values 10 minutes apart: 20, 30, 40 in the aquarium, 300 .. 320 in the sump.
        for (int i = 0; i < 3; ++i) {
            addValue(2, today(10, i * 10), 1, 20.0 + 10 * i);
            addValue(4, today(10, i * 10), 3, 300.0 + 10 * i);
        }
    }
    void addDevice(int id, const QString &name)
    {
        fb::Transaction tr = fixture.database().begin();
        tr.execute(QStringLiteral("INSERT INTO VERIDANE (VERIDANE_ID, AKTIV, BEZEICHNUNG, COMPORT, "
                                  "IP_ADRESSE, PORT, GERAETE_TYP) VALUES (?, TRUE, ?, 0, "
                                  "'127.0.0.1', 4001, 0)"),
                   {id, name});
        tr.commit();
    }
    // This is an update, and an update without a matching row changes nothing, so the device has
    // to be added first. The values in the list follow the order of the question marks, with the
    // device and input of the condition at the end.
    void setInput(int device, int input, const QString &name, bool left, int colour, double min,
                  double max)
    {
        fb::Transaction tr = fixture.database().begin();
        tr.execute(
            QStringLiteral("UPDATE VERIDANE_EINSTELLUNGEN SET AKTIV = TRUE, BEZEICHNUNG = ?, "
                           "FARBE = ?, SKALA_LINKS = ?, SKALA_MIN = ?, SKALA_MAX = ? "
                           "WHERE VERIDANE_ID = ? AND EINGANG_ID = ?"),
            {name, colour, left, min, max, device, input});
        tr.commit();
    }
    // The input number becomes part of the column name, as in INPUT3 for input 3, because a column
    // name cannot be passed as a parameter. Each call commits, so an open dialog sees the row at
    // its next refresh.
    void addValue(int device, const QDateTime &time, int input, double value)
    {
        fb::Transaction tr = fixture.database().begin();
        tr.execute(
            QStringLiteral("INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, INPUT%1) "
                           "VALUES (?, ?, ?)")
                .arg(input),
            {device, time, value});
        tr.commit();
    }
    // The aquarium's temperature on that day, a row every 10 seconds.
    void addDayOfRows(const QDate &day)
    {
        fb::Transaction tr = fixture.database().begin();
        tr.execute(QStringLiteral("EXECUTE BLOCK (T0 TIMESTAMP = ?) AS DECLARE I INTEGER = 0; "
                                  "BEGIN WHILE (I < 8640) DO BEGIN INSERT INTO KURVENAUFZEICHNUNG "
                                  "(VERIDANE_ID, DATUM_ZEIT, INPUT1) VALUES (2, DATEADD(:I * 10 "
                                  "SECOND TO :T0), 20 + MOD(:I, 37) / 10.0); I = I + 1; END END"),
                   {QDateTime(day, QTime(0, 0))});
        tr.commit();
    }
    // The aquarium's temperature above its alarm level from 10:00 to 10:05.
    void addHighAlarm()
    {
        // Both the start and the end of the event are set, unlike the event without an end that
        // the event bar test adds beside it.
        fb::Transaction tr = fixture.database().begin();
        tr.execute(
            QStringLiteral("INSERT INTO LOGGING_SENSOR (VERIDANE_ID, EINGANG_ID, TYP, KOMMT, "
                           "GEHT) VALUES (2, 1, 1, ?, ?)"),
            {today(10, 0), today(10, 5)});
        tr.commit();
    }
    // Creates and shows a dialog of known size and returns it once the start-up is over. The wait
    // covers both the restored choice and the first read, since a test that acted earlier would
    // have its choice overwritten or find no data. The dialog uses the fixture's database,
    // questions and settings folder and has to be gone before them.
    std::unique_ptr<TdlgGraph> open()
    {
        auto dialog = std::make_unique<TdlgGraph>(
            fixture.database(), questions,
            std::make_unique<QSettings>(settingsDir.filePath("user.ini"), QSettings::IniFormat));
        dialog->resize(1200, 800);
        dialog->show();
        // The start-up timer restores the choice and ticks the first entry when none is; the
        // range is read once the plot has come to rest at the window's place.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !dialog->choice().isEmpty() && dialog->view().loadCount() > 0; }, 5000));
        return dialog;
    }

    TestDatabase fixture;
    // The folder lives as long as one test. A second dialog in that test finds what the first one
    // stored, while the next test starts without a stored choice or placement.
    QTemporaryDir settingsDir;
    ScriptedQuestions questions;
};

} // namespace

// The inner block destroys the first dialog before the second opens, so the choice of 21 and 43
// can reach the second one just through the settings file.
TEST_F(GraphDialog, TwoDevicesOnTheirAxesAndTheChoiceRemembered)
{
    {
        auto dialog = open();
        EXPECT_EQ(dialog->choice(), QList<int>{21}); // the first entry
        EXPECT_TRUE(dialog->noDataNoticeVisible() == false);
        dialog->setChoice({21, 43});
        QCPGraph *temperature = dialog->series(21);
        QCPGraph *redox = dialog->series(43);
        ASSERT_TRUE(temperature && redox);
        EXPECT_TRUE(temperature->visible());
        EXPECT_TRUE(redox->visible());
        EXPECT_EQ(temperature->valueAxis(), dialog->chart().yAxis);
        EXPECT_EQ(redox->valueAxis(), dialog->chart().yAxis2);
        EXPECT_EQ(temperature->dataCount(), 3);
        EXPECT_EQ(temperature->name(), "Becken, Temperatur");
        // The sump's input fixes the right axis to 2 .. 500; the left one scales itself.
        EXPECT_EQ(dialog->chart().yAxis2->range(), QCPRange(2, 500));
        EXPECT_LE(dialog->chart().yAxis->range().lower, 20);
        EXPECT_GE(dialog->chart().yAxis->range().upper, 40);
        dialog->grab().save(QDir(VERIDANE_REVIEW_DIR).filePath("graph_dialog.png"));
    }
    auto again = open();
    EXPECT_EQ(again->choice(), (QList<int>{21, 43}));
}

TEST_F(GraphDialog, CursorReadsInterpolatedValues)
{
    QDir().mkpath(VERIDANE_REVIEW_DIR);
    auto dialog = open();
    dialog->setChoice({21, 43});
    dialog->cbShowValues().setChecked(true);
    // 10:02:30 is a quarter of the way from 10:00 to 10:10. The temperature there is 20 + 0.25 *
    // 10 = 22.5 and the redox value 300 + 0.25 * 10 = 302.5, neither of which is a stored value.
    const double x = chartX(today(10, 2).addSecs(30)); // 2.5 min after the first point
    const QPointF pixel(dialog->chart().xAxis->coordToPixel(x), 100);
    // The cursor's handler is called directly with an axis position and a pixel, so the result
    // does not depend on where the real mouse stands.
    dialog->ChartTool1Change(x, pixel);
    EXPECT_EQ(dialog->series(21)->name(),
              "Becken, Temperatur  " + QLocale().toString(22.5, 'f', 2));
    EXPECT_EQ(dialog->series(43)->name(), "Sump, Redox  " + QLocale().toString(302.5, 'f', 2));
    EXPECT_TRUE(dialog->annotationVisible());
    dialog->chart().replot();
    dialog->grab().save(QDir(VERIDANE_REVIEW_DIR).filePath("graph_dialog_cursor.png"));

    // Outside the time axis there is no annotation.
    dialog->ChartTool1Change(chartX(today(0, 0).addDays(-30)), QPointF(10, 10));
    EXPECT_FALSE(dialog->annotationVisible());
    dialog->cbShowValues().setChecked(false);
    EXPECT_EQ(dialog->series(21)->name(), "Becken, Temperatur");
}

// Clicks are passed to the handler as a series and a point index; index 1 is the row at 10:10. The
// comment is checked both in the marks of the dialog and through a new ChartData, which reads what
// reached the database. The tags in the text have to come back exactly as written.
TEST_F(GraphDialog, CommentStoredShownRemovedAndRefusedWithoutRow)
{
    auto dialog = open();
    dialog->cbComment().setChecked(true);
    QCPGraph *temperature = dialog->series(21);
    questions.text = QStringLiteral("<b>Futter</b>");
    dialog->ChartClickSeries(temperature, 1);
    ASSERT_EQ(questions.captions.size(), 1);
    EXPECT_EQ(questions.captions[0],
              "Einfügen am " + today(10, 10).toString("yyyy/MM/dd hh:mm:ss.zzz") + " / Kommentar");
    EXPECT_EQ(questions.lastMaxLength, 100);
    EXPECT_EQ(dialog->commentMarks(), QStringList{"<b>Futter</b>"});
    EXPECT_EQ(ChartData(fixture.database()).comment(2, 1, today(10, 10)), "<b>Futter</b>");

    // A second click offers to remove it.
    dialog->ChartClickSeries(temperature, 1);
    EXPECT_EQ(
        questions.questions,
        QStringList{"Wollen sie den bestehenden Kommentar \"<b>Futter</b>\" wirklich entfernen?"});
    EXPECT_TRUE(dialog->commentMarks().isEmpty());
    EXPECT_EQ(ChartData(fixture.database()).comment(2, 1, today(10, 10)), QString());

    // The row went away meanwhile: the update touches nothing, an error and no mark.
    {
        // The row at 10:20 is deleted without a refresh, so the dialog still holds its point with
        // index 2 and can be clicked on a row that no longer exists.
        fb::Transaction tr = fixture.database().begin();
        tr.execute(QStringLiteral("DELETE FROM KURVENAUFZEICHNUNG WHERE VERIDANE_ID = 2 AND "
                                  "DATUM_ZEIT = ?"),
                   {today(10, 20)});
        tr.commit();
    }
    questions.text = QStringLiteral("zu spät");
    dialog->ChartClickSeries(temperature, 2);
    EXPECT_EQ(questions.errors.size(), 1);
    EXPECT_TRUE(dialog->commentMarks().isEmpty());

    // Without "Kommentare" a click does nothing.
    dialog->cbComment().setChecked(false);
    dialog->ChartClickSeries(temperature, 0);
    // Two captions have been asked for so far, at 10:10 and for the deleted row. The removal went
    // through confirm and added none, so the count stays at two if this click is ignored.
    EXPECT_EQ(questions.captions.size(), 2);
}

namespace {

// The pixel of point index of the series, as drawn.
QPoint pixelOf(const QCPGraph &series, int index)
{
    // Converts with the axis ranges of the moment, so it has to be called after the layout has
    // settled and the chart has been replotted. Rounding to whole pixels can shift the click by up
    // to half a pixel from the point.
    const auto point = series.data()->at(index);
    return QPointF(series.keyAxis()->coordToPixel(point->key),
                   series.valueAxis()->coordToPixel(point->value))
        .toPoint();
}

} // namespace

// Sends real mouse events instead of calling the handler, so the search for the point under the
// mouse is tested as well. The edge points matter because the lowest and highest values lie on the
// border of the plot, where a click may count as outside it.
TEST_F(GraphDialog, RightClickOnAnyPointReachesTheComment)
{
    auto dialog = open();
    dialog->cbComment().setChecked(true);
    QCustomPlot &chart = dialog->chart();
    const QCPGraph &temperature = *dialog->series(21);
    // The left axis scales itself to 20 .. 40: the first and last points lie on its edges.
    ASSERT_EQ(chart.yAxis->range(), QCPRange(20, 40));
    // The order matters: pending events may still move the window, the replot brings the axes up
    // to date, and just then is the pixel valid. The mouse is moved there first, as a user would,
    // which also places the value cursor when it is on.
    const auto rightClick = [&](int index) {
        QCoreApplication::processEvents(); // the placement restored at start-up
        chart.replot();
        const QPoint at = pixelOf(temperature, index);
        QTest::mouseMove(&chart, at);
        QTest::mouseClick(&chart, Qt::RightButton, {}, at);
    };
    const auto caption = [](int minute) {
        return "Einfügen am " + today(10, minute).toString("yyyy/MM/dd hh:mm:ss.zzz") +
               " / Kommentar";
    };

    struct Case
    {
        const char *name;
        int index;
        bool cursor;
    };
    const Case cases[] = {
        {"lowest point, at the bottom edge", 0, false},
        {"highest point, at the top edge", 2, false},
        {"with the value cursor on", 1, true},
    };
    QStringList expectedCaptions;
    for (const Case &c : cases) {
        dialog->cbShowValues().setChecked(c.cursor);
        questions.text = QString::fromUtf8(c.name);
        rightClick(c.index);
        EXPECT_EQ(dialog->annotationVisible(), c.cursor) << c.name; // the cursor is at the point
        // The points stand ten minutes apart, so index 2 belongs to the row at 10:20. The list
        // grows with the cases and proves that a click asks exactly once.
        expectedCaptions << caption(c.index * 10);
        EXPECT_EQ(questions.captions, expectedCaptions) << c.name;
        EXPECT_EQ(ChartData(fixture.database()).comment(2, 1, today(10, c.index * 10)),
                  QString::fromUtf8(c.name))
            << c.name;
    }
    EXPECT_EQ(dialog->commentMarks().size(), 3);

    // On a commented point (its mark drawn over it), with and without the cursor: the removal.
    for (const bool cursor : {true, false}) {
        dialog->cbShowValues().setChecked(cursor);
        // The first pass takes the point at 10:10 with the cursor on, the second the one at 10:20
        // with it off. The removal questions add up to 1 and then 2, and the comment at 10:00 is
        // the one that remains.
        const int index = cursor ? 1 : 2;
        rightClick(index);
        EXPECT_EQ(questions.questions.size(), cursor ? 1 : 2);
        EXPECT_EQ(ChartData(fixture.database()).comment(2, 1, today(10, index * 10)), QString());
    }
    EXPECT_EQ(dialog->commentMarks(), QStringList{"lowest point, at the bottom edge"});
    EXPECT_EQ(questions.captions.size(), 3);

    // Beside the points (mid-plot, far from the curve) nothing is asked.
    const QPoint empty(pixelOf(temperature, 0).x() + 30, pixelOf(temperature, 0).y() - 200);
    QTest::mouseClick(&chart, Qt::RightButton, {}, empty);
    EXPECT_EQ(questions.captions.size(), 3);
    EXPECT_EQ(questions.questions.size(), 2);
}

namespace {

// A stop half way gives the widget two moves between press and release, as a drag handler works
// from the moves and a single jump could look different to it.
void drag(QWidget &widget, QPoint from, QPoint to)
{
    QTest::mousePress(&widget, Qt::LeftButton, {}, from);
    QTest::mouseMove(&widget, from + (to - from) / 2);
    QTest::mouseMove(&widget, to);
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, to);
}

// The arrow buttons are told apart by the direction they show. Returns null when there is none, so
// the caller has to check before using it.
QToolButton *arrow(const QCustomPlot &chart, Qt::ArrowType type)
{
    for (QToolButton *button : chart.findChildren<QToolButton *>())
        if (button->arrowType() == type)
            return button;
    return nullptr;
}

} // namespace

TEST_F(GraphDialog, LeftAxisScrollsOnItsOwnAndHundredPercentResetsEveryAxis)
{
    auto dialog = open();
    dialog->setChoice({21, 43});
    QCoreApplication::processEvents(); // the placement restored at start-up
    QCustomPlot &chart = dialog->chart();
    chart.replot();
    // The ranges right after the refresh are kept, since scrolling has to leave two of them alone
    // and the reset has to bring back exactly these three.
    const QCPRange time = chart.xAxis->range();
    const QCPRange left = chart.yAxis->range();
    const QCPRange right = chart.yAxis2->range();
    const QRect plot = chart.axisRect()->rect();

    // Dragging the left axis by its labels moves that axis alone.
    const QPoint onLeftAxis(plot.left() - 12, plot.center().y());
    // Pixel rows count downwards, so dragging 100 pixels down pulls larger values into view: the
    // lower limit rises while the size of the range stays.
    drag(chart, onLeftAxis, onLeftAxis + QPoint(0, 100));
    EXPECT_GT(chart.yAxis->range().lower, left.lower);
    EXPECT_DOUBLE_EQ(chart.yAxis->range().size(), left.size());
    EXPECT_EQ(chart.xAxis->range(), time);
    EXPECT_EQ(chart.yAxis2->range(), right);

    // Its arrow buttons sit at its two ends and scroll it by a tenth.
    QToolButton *up = arrow(chart, Qt::UpArrow);
    QToolButton *down = arrow(chart, Qt::DownArrow);
    ASSERT_TRUE(up && down);
    EXPECT_TRUE(up->isVisible() && down->isVisible());
    EXPECT_TRUE(plot.contains(up->geometry()) && plot.contains(down->geometry()));
    EXPECT_LT(up->geometry().top() - plot.top(), 5);
    EXPECT_LT(plot.bottom() - down->geometry().bottom(), 5);
    EXPECT_LT(up->geometry().left() - plot.left(), 5);
    EXPECT_EQ(down->geometry().left(), up->geometry().left());
    const QCPRange dragged = chart.yAxis->range();
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(chart.yAxis->range().lower, dragged.lower + dragged.size() / 10);
    // One click up added a tenth of the range and two clicks down take away two tenths, which
    // leaves one tenth below the dragged position. With a range of size 20 that is +2, then -4, so
    // 2 below.
    QTest::mouseClick(down, Qt::LeftButton);
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(chart.yAxis->range().lower, dragged.lower - dragged.size() / 10);
    EXPECT_EQ(chart.yAxis2->range(), right);

    // The plot dragged sideways, then "100%": every axis as the refresh left it.
    drag(chart, plot.center(), plot.center() + QPoint(150, 40));
    EXPECT_NE(chart.xAxis->range(), time);
    auto *hundred = dialog->findChild<QPushButton *>(QStringLiteral("btnZoomReset"));
    ASSERT_TRUE(hundred);
    QTest::mouseClick(hundred, Qt::LeftButton);
    EXPECT_EQ(chart.xAxis->range(), time);
    EXPECT_EQ(chart.yAxis->range(), left);
    EXPECT_EQ(chart.yAxis2->range(), right);
}

// Two window widths show that the distance follows the chart and is not a fixed number of pixels;
// a chart 1000 pixels wide gives 30. The alarm is stored before opening, so there is an event to
// label.
TEST_F(GraphDialog, EventAxisStandsThreePercentOfTheWidthLeftOfThePlot)
{
    addHighAlarm();
    auto dialog = open();
    dialog->cbSensors().setChecked(true);
    QCoreApplication::processEvents();
    QCustomPlot &chart = dialog->chart();
    for (const int width : {1200, 1900}) {
        // A maximised window may not take a new size, so it is first brought back to its normal
        // state. The events are then processed so that the chart has its new width before it is
        // measured.
        dialog->showNormal();
        dialog->resize(width, 800);
        QCoreApplication::processEvents();
        chart.replot();
        EXPECT_EQ(dialog->eventAxis()->offset(), qRound(chart.width() * 0.03)) << width;
        // Its labels keep their room on the chart.
        const QFontMetrics metrics(dialog->eventAxis()->tickLabelFont());
        const int labelWidth =
            metrics.horizontalAdvance(QStringLiteral("Becken, Eingang 1, Temperatur,"));
        // The space between the chart's left border and the event axis has to hold the widest
        // expected label line in the axis's own font, otherwise the labels would be cut off at the
        // border.
        EXPECT_GE(chart.axisRect()->left() - dialog->eventAxis()->offset(), labelWidth) << width;
    }
    QDir().mkpath(VERIDANE_REVIEW_DIR);
    dialog->grab().save(QDir(VERIDANE_REVIEW_DIR).filePath("graph_dialog_events.png"));
}

TEST_F(GraphDialog, EventBarsFromTheSensorLog)
{
    addHighAlarm();
    {
        fb::Transaction tr = fixture.database().begin();
        // This event has a start but no end, and it still has to get a bar. Together with the
        // alarm of device 2 that makes the two bars expected below.
        tr.execute(
            QStringLiteral("INSERT INTO LOGGING_SENSOR (VERIDANE_ID, EINGANG_ID, TYP, KOMMT) "
                           "VALUES (4, 0, 0, ?)"),
            {today(9, 0)});
        tr.commit();
    }
    auto dialog = open();
    EXPECT_EQ(dialog->eventBarCount(), 0);
    dialog->cbSensors().setChecked(true);
    EXPECT_EQ(dialog->eventBarCount(), 2);
    EXPECT_TRUE(dialog->eventAxis()->visible());
    EXPECT_EQ(dialog->eventAxis()->range(), QCPRange(0, 20));
    dialog->cbSensors().setChecked(false);
    EXPECT_EQ(dialog->eventBarCount(), 0);
}

TEST_F(GraphDialog, RefreshSeesNewRowsAndPagingMovesTheRange)
{
    auto dialog = open();
    EXPECT_EQ(dialog->series(21)->dataCount(), 3);
    // The dialog is already open and holds three points. The new row at 10:30 appears just after
    // the refresh, as the fourth.
    addValue(2, today(10, 30), 1, 50);
    dialog->btnRefreshClick();
    EXPECT_EQ(dialog->series(21)->dataCount(), 4);

    const TimeRange before = dialog->range();
    // Paging has to match the free function of the same name, and the page after today holds no
    // rows, so the notice appears. Paging back has to give the identical range and bring the data
    // back.
    dialog->pageRight();
    EXPECT_EQ(dialog->range(), charts::pageRight(before));
    EXPECT_EQ(dialog->series(21)->dataCount(), 0);
    EXPECT_TRUE(dialog->noDataNoticeVisible());
    dialog->pageLeft();
    EXPECT_EQ(dialog->range(), before);
    EXPECT_FALSE(dialog->noDataNoticeVisible());
}

namespace {

// The words of a PDF with the height of their boxes in points, from poppler's pdftotext.
QMap<QString, double> pdfWordHeights(const QString &pdf)
{
    // With -bbox the tool writes one word element per word with its corners, and the final dash
    // sends the output to standard output, where it is read. Waiting also fails when the program
    // cannot be started, which the message explains.
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(pdftotext.waitForFinished(60000)) << "pdftotext (poppler-utils) is needed";
    const QString html = QString::fromUtf8(pdftotext.readAllStandardOutput());
    static const QRegularExpression word(
        "<word xMin=\"[^\"]+\" yMin=\"([^\"]+)\" xMax=\"[^\"]+\" yMax=\"([^\"]+)\">([^<]*)</word>");
    QMap<QString, double> heights;
    // The height is yMax minus yMin, so a word from 700 to 709.5 counts 9.5. A word that occurs
    // several times keeps its largest height, so one enlarged copy is enough to break an upper
    // limit.
    for (const QRegularExpressionMatch &m : word.globalMatch(html))
        heights[m.captured(3)] = std::max(heights.value(m.captured(3)),
                                          m.captured(2).toDouble() - m.captured(1).toDouble());
    return heights;
}

} // namespace

TEST_F(GraphDialog, PrintoutShowsTheDateLabelsAndTheLegendAtPageScale)
{
    auto dialog = open();
    dialog->setChoice({21, 43});
    // The cursor is switched on before printing to prove two things: its values stay out of the
    // printed legend, and the check box is on again afterwards.
    dialog->cbShowValues().setChecked(true);
    const QString pdf = QDir(VERIDANE_REVIEW_DIR).filePath("graph_dialog.pdf");
    QDir().mkpath(VERIDANE_REVIEW_DIR);
    // A file left by an earlier run would pass the checks even if printing wrote nothing, so it is
    // removed first.
    QFile::remove(pdf);
    ASSERT_TRUE(dialog->printToPdf(pdf));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
    EXPECT_TRUE(dialog->cbShowValues().isChecked()); // given back after printing

    const QMap<QString, double> words = pdfWordHeights(pdf);
    // The tool splits text at blanks, so the legend entries are looked up word by word, with the
    // comma still attached to the device name.
    QStringList expected;
    // The range runs from midnight three days ago to today: a date label at each midnight.
    for (int day = -2; day <= 0; ++day)
        expected << QDate::currentDate().addDays(day).toString(QStringLiteral("dd.MM.yy"));
    expected << QStringLiteral("00:00");
    // Every legend text, without the cursor's values.
    expected << QStringLiteral("Becken,") << QStringLiteral("Temperatur") << QStringLiteral("Sump,")
             << QStringLiteral("Redox");
    for (const QString &text : expected) {
        ASSERT_TRUE(words.contains(text)) << text.toStdString();
        // As on the screen: at most a few millimetres high, not enlarged.
        EXPECT_GT(words.value(text), 5) << text.toStdString();
        // A height of 16 points is about 5.6 millimetres. The lower limit of 5 catches texts that
        // shrank with the resolution of the printer, the upper one texts that grew with it.
        EXPECT_LT(words.value(text), 16) << text.toStdString();
    }
    EXPECT_TRUE(words.contains(QStringLiteral("VeriDane")));
    EXPECT_FALSE(words.contains(QStringLiteral("22,50")) ||
                 words.contains(QStringLiteral("22.50")));
}

// Pictures of the chart with comments and events and of its printout, in both languages, for
// a look by eye (build/review).
TEST_F(GraphDialog, ChartAndPrintoutInGermanAndEnglish)
{
    addHighAlarm();
    {
        // The comment is written straight into the row and committed before the dialog opens, so
        // it is read along with the values and does not need a click.
        fb::Transaction tr = fixture.database().begin();
        tr.execute(QStringLiteral("UPDATE KURVENAUFZEICHNUNG SET TEXT1 = 'Wasserwechsel' WHERE "
                                  "VERIDANE_ID = 2 AND DATUM_ZEIT = ?"),
                   {today(10, 10)});
        tr.commit();
    }
    QDir().mkpath(VERIDANE_REVIEW_DIR);
    const QDir review(VERIDANE_REVIEW_DIR);
    QTranslator english;
    // Without this check a missing translation would show up later as a German title in the
    // English pass, which is harder to understand.
    ASSERT_TRUE(english.load(QStringLiteral("veridane_desktop_en"), VERIDANE_LANGUAGE_DIR));
    struct Language
    {
        const char *code;
        bool translate;
        QString footer;
        QString caption;
    };
    const Language languages[] = {
        {"de", false, "Aufgezeichnete Werte der Veridane-Geräte", "Grafik vom "},
        {"en", true, "Recorded values of the Veridane devices", "Chart of "},
    };
    for (const Language &language : languages) {
        // The translator has to be in place before the dialog is built, since texts fetched during
        // construction would otherwise stay German. The inner block closes the dialog before the
        // translator is taken away again.
        if (language.translate)
            QCoreApplication::installTranslator(&english);
        {
            auto dialog = open();
            dialog->setChoice({21, 43});
            dialog->cbComment().setChecked(true);
            dialog->cbSensors().setChecked(true);
            QCoreApplication::processEvents();
            EXPECT_TRUE(dialog->windowTitle().startsWith(language.caption));
            dialog->grab().save(
                review.filePath(QStringLiteral("graph_dialog_%1.png").arg(language.code)));
            const QString pdf =
                review.filePath(QStringLiteral("graph_dialog_%1.pdf").arg(language.code));
            QFile::remove(pdf);
            ASSERT_TRUE(dialog->printToPdf(pdf));
            const QMap<QString, double> words = pdfWordHeights(pdf);
            for (const QString &word : language.footer.split(QLatin1Char(' ')))
                EXPECT_TRUE(words.contains(word)) << word.toStdString();
            EXPECT_TRUE(words.contains(QStringLiteral("Wasserwechsel")));
        }
        QCoreApplication::removeTranslator(&english);
    }
}

namespace {

// Berlin time and German texts, as on the users' computers.
class BerlinGraphDialog : public GraphDialog
{
protected:
    // Zone and locale have to be set before the base class creates its rows, because those carry
    // local times. The previous locale is kept for TearDown.
    void SetUp() override
    {
        zone_.emplace();
        oldLocale_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        GraphDialog::SetUp();
    }
    void TearDown() override
    {
        QLocale::setDefault(oldLocale_);
        zone_.reset();
    }

private:
    // The optional delays the change of zone until SetUp and lets TearDown end it, so the zone
    // does not outlast the test.
    std::optional<BerlinZone> zone_;
    QLocale oldLocale_;
};

// Picks the date fields in the order in which they are found as children, where 0 is the start of
// the range and 1 the end. An index beyond the list gives a null pointer.
QDateTimeEdit *rangeField(const TdlgGraph &dialog, int index)
{
    return dialog.findChildren<QDateTimeEdit *>().value(index);
}

} // namespace

TEST_F(BerlinGraphDialog, CaptionCursorAndFieldsReadTheSameDateWithoutAZone)
{
    auto dialog = open();
    // On this date Berlin is on summer time, two hours ahead of UTC. A place that converted
    // through UTC would show another hour than the rest, or the day before at midnight.
    const QDateTime summer(QDate(2026, 10, 14), QTime(0, 0));
    dialog->setRange({summer, QDateTime(QDate(2026, 10, 14), QTime(23, 59, 59))});
    dialog->btnRefreshClick();
    EXPECT_EQ(dialog->windowTitle(), "Grafik vom 14.10.2026 00:00:00  -  14.10.2026 23:59:59");
    ASSERT_TRUE(rangeField(*dialog, 0));
    EXPECT_EQ(rangeField(*dialog, 0)->text(), "14.10.2026 00:00:00");
    EXPECT_EQ(rangeField(*dialog, 1)->text(), "14.10.2026 23:59:59");

    dialog->cbShowValues().setChecked(true);
    // 6 * 3600 + 30 seconds after midnight is 06:00:30, the time the annotation has to show.
    const double x = chartX(summer.addSecs(6 * 3600 + 30));
    dialog->ChartTool1Change(x, QPointF(dialog->chart().xAxis->coordToPixel(x), 100));
    EXPECT_EQ(dialog->annotationText(), "Datum / Zeit:\n14.10.2026 06:00:30");
}

TEST_F(BerlinGraphDialog, TimeTicksStandOnTheLocalClock)
{
    auto dialog = open();
    QCustomPlot &chart = dialog->chart();
    struct Case
    {
        const char *name;
        TimeRange range;
    };
    // The ranges cover winter time, summer time and the change between them on 25 October, a day
    // of 25 hours. Ticks counted in fixed steps of 86400 seconds would stand an hour off after it.
    const Case cases[] = {
        {"three winter days",
         {QDateTime(QDate(2026, 12, 1), QTime(0, 0)),
          QDateTime(QDate(2026, 12, 3), QTime(23, 59, 59))}},
        {"two weeks over the autumn change",
         {QDateTime(QDate(2026, 10, 18), QTime(0, 0)),
          QDateTime(QDate(2026, 10, 31), QTime(23, 59, 59))}},
        {"a summer day",
         {QDateTime(QDate(2026, 7, 1), QTime(0, 0)),
          QDateTime(QDate(2026, 7, 1), QTime(23, 59, 59))}},
    };
    for (const Case &c : cases) {
        dialog->setRange(c.range);
        dialog->btnRefreshClick();
        chart.replot();
        for (QCPAxis *axis : {chart.xAxis, chart.xAxis2}) {
            const QVector<double> ticks = axis->tickVector();
            ASSERT_GE(ticks.size(), 2) << c.name;
            // Whole hours or days: every tick a whole multiple of the step after local midnight.
            const qint64 step = std::llround(ticks[1] - ticks[0]);
            for (double tick : ticks) {
                const QTime time = timeOfChartX(tick).time();
                const qint64 sinceMidnight = time.msecsSinceStartOfDay() / 1000;
                // Daily or longer steps have to stand at midnight by the local clock. Shorter ones
                // have to divide the time since midnight: with a step of 21600 seconds a tick at
                // 18:00 gives 64800 and leaves no remainder.
                if (step >= 86'400)
                    EXPECT_EQ(time, QTime(0, 0)) << c.name;
                else
                    EXPECT_EQ(sinceMidnight % step, 0) << c.name << " " << step;
            }
        }
    }
}

TEST(CommentBox, ShowsTheWholeCaptionWithTheInstant)
{
    TScreenChartQuestions questions;
    const QString caption = QStringLiteral("Einfügen am 2026/10/14 06:00:30.000");
    int width = 0;
    QString title;
    // The real box blocks in its own event loop, so the timer is set before the call and fires
    // inside it. It notes width and title while the box exists and then closes it, which makes
    // askText return without a text.
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        ASSERT_TRUE(box);
        width = box->width();
        title = box->windowTitle();
        box->close();
    });
    EXPECT_EQ(questions.askText(nullptr, caption, QStringLiteral("Kommentar"), 100), std::nullopt);
    EXPECT_EQ(title, caption);
    // Room for the whole caption beside the title bar's icon and buttons, also where the
    // window manager's title font is bold and half as large again as ours.
    QFont titleFont = QWidget().font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    EXPECT_GE(width, QFontMetrics(titleFont).horizontalAdvance(caption) + 120);
}

TEST_F(GraphDialog, ClosedMaximisedReopensWithTheContentFillingTheWindow)
{
    QSize maximised;
    {
        auto dialog = open();
        dialog->setWindowState(Qt::WindowMaximized);
        // The window manager maximises at its own pace, so the test waits until the size differs
        // from the one open() gave before it remembers the size.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->size() != QSize(1200, 800); }, 5000));
        maximised = dialog->size();
    } // closed maximised: the placement is stored
    // As the main window opens it: maximised, then the start-up restores the placement.
    TdlgGraph dialog(
        fixture.database(), questions,
        std::make_unique<QSettings>(settingsDir.filePath("user.ini"), QSettings::IniFormat));
    dialog.setWindowState(Qt::WindowMaximized);
    dialog.show();
    // A choice appears once the start-up timer has run, which also restores the placement. The
    // short wait after it gives a late resize the time to happen, so that it would be noticed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.choice().isEmpty(); }, 5000));
    QTest::qWait(200);
    EXPECT_TRUE(dialog.isMaximized());
    EXPECT_EQ(dialog.size(), maximised);
    // The chart takes the whole width and reaches the bottom.
    const QRect chart = dialog.chart().geometry();
    EXPECT_LT(dialog.width() - chart.right(), 30);
    EXPECT_LT(dialog.height() - chart.bottom(), 30);
}

// The dialog is built here without open(), because that would give it a fixed size and return
// without regard to how often the range was read. Reading before the maximised layout is final
// would mean a second read at another width.
TEST_F(GraphDialog, FirstOpeningReadsTheRangeOnceAtTheWidthOfThePlotShown)
{
    // Yesterday a row every 10 seconds: the opening's range read by the plot's columns.
    const QDate yesterday = QDate::currentDate().addDays(-1);
    addDayOfRows(yesterday);
    // As the main window opens it, for the first time: maximised, no placement stored.
    TdlgGraph dialog(
        fixture.database(), questions,
        std::make_unique<QSettings>(settingsDir.filePath("user.ini"), QSettings::IniFormat));
    dialog.setWindowState(Qt::WindowMaximized);
    dialog.show();
    // The plot comes to rest after the read (it draws the points): the reads by then.
    auto &chart = dynamic_cast<TGraphChart &>(dialog.chart());
    int settledAfterRead = 0;
    // Adds one when the view settles after a read and nothing when it settles earlier, so layout
    // steps before the data arrived do not end the wait.
    QObject::connect(&chart, &TGraphChart::viewSettled, &dialog,
                     [&] { settledAfterRead += dialog.view().loadCount() > 0; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return settledAfterRead > 0; }, 10000));
    EXPECT_EQ(dialog.view().loadCount(), 1);
    // The single read has to fit the plot width now on the screen, which would not hold if it had
    // been made for an earlier, smaller window.
    EXPECT_TRUE(dialog.view().covers(dialog.range(), chart.axisRect()->width()));
    EXPECT_TRUE(dialog.view().isReduced(2));
    EXPECT_GT(dialog.series(21)->dataCount(), 0);
    EXPECT_FALSE(dialog.noDataNoticeVisible());
}

TEST_F(GraphDialog, ALongRangeShowsItsColumnsAndAZoomEveryRowShown)
{
    // Yesterday a row every 10 seconds: more than the chart's columns can show one by one.
    const QDate yesterday = QDate::currentDate().addDays(-1);
    addDayOfRows(yesterday);
    auto dialog = open();
    QCoreApplication::processEvents();
    dialog->setRange({QDateTime(yesterday, QTime(0, 0)), QDateTime(yesterday, QTime(23, 59, 59))});
    dialog->btnRefreshClick();
    QCustomPlot &chart = dialog->chart();
    EXPECT_TRUE(dialog->view().isReduced(2));
    // Fewer than 4320 points for 8640 rows show that the reduction took place and not just that
    // the flag was set.
    EXPECT_LT(dialog->series(21)->dataCount(), 8640 / 2);
    EXPECT_FALSE(dialog->noDataNoticeVisible());

    // The wheel zooms in around the middle: every row of what is shown.
    const QPointF middle = chart.axisRect()->rect().center();
    // Eight wheel notches of 120 at the centre of the plot narrow the range around its middle. The
    // new read follows with some delay, hence the wait for the unreduced state.
    QWheelEvent wheel(middle, chart.mapToGlobal(middle), QPoint(), QPoint(0, 8 * 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&chart, &wheel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->view().isReduced(2); }, 10000));
    const QCPRange shown = chart.xAxis->range();
    // The expected number is worked out from the known times of the rows and the range on the
    // axis, with both limits included, so it does not rest on what the dialog reports.
    qsizetype rowsShown = 0;
    for (int i = 0; i < 8640; ++i) {
        const double x = chartX(QDateTime(yesterday, QTime(0, 0)).addSecs(10 * i));
        rowsShown += x >= shown.lower && x <= shown.upper;
    }
    EXPECT_GT(rowsShown, 100);
    // With the rows next to the plot's edges, that lead the line in and out.
    EXPECT_EQ(dialog->series(21)->dataCount(), rowsShown + 2);

    // "100%": the whole day by its columns again.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnZoomReset")),
                      Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->view().isReduced(2); }, 10000));
}

namespace {

// Pixels of the plot area that differ between two pictures of the chart.
int differingPixels(const QImage &a, const QImage &b, const QRect &plot)
{
    // Compares just inside the plot, so legend and axis labels do not count. The right and bottom
    // of a QRect belong to it, hence the inclusive limits. Both pictures must come from a chart of
    // the same size.
    int differ = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        for (int x = plot.left(); x <= plot.right(); ++x)
            differ += a.pixel(x, y) != b.pixel(x, y);
    return differ;
}

// Matches the caption or the object name, so callers can pass whichever the button has. Returns
// null when neither fits.
QPushButton *button(const QWidget &dialog, const QString &text)
{
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (b->text() == text || b->objectName() == text)
            return b;
    return nullptr;
}

// The chart drawn with its points and with every row of the range instead, and the cursor's
// values at pixels across the plot against every row.
void expectChartAsEveryRow(TdlgGraph &dialog, const DeviceValues &every, const char *name)
{
    // Works in two halves. The cursor is first moved to five pixels, most of them next to the
    // edges, and the value in the series name is compared with one interpolated from the full
    // rows. Then the chart is drawn once with its own points and once with the full rows, and the
    // plot areas have to match pixel by pixel.
    QCustomPlot &chart = dialog.chart();
    QCPGraph &series = *dialog.series(21);
    const SeriesPoints &all = every.inputs[0];
    const QCPRange shown = chart.xAxis->range();
    const QRect plot = chart.axisRect()->rect();
    dialog.cbShowValues().setChecked(true);
    // Limits the interpolation to the rows that belong to the visible range, as positions in the
    // full list.
    const auto [first, last] = shownIndices(all, shown.lower, shown.upper);
    for (const int px : {plot.left() + 1, plot.left() + 3, plot.center().x(), plot.right() - 3,
                         plot.right() - 1}) {
        const QPointF at(px, plot.center().y());
        QMouseEvent move(QEvent::MouseMove, at, chart.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&chart, &move);
        const double x = chart.xAxis->pixelToCoord(px);
        EXPECT_EQ(
            series.name(),
            "Becken, Temperatur  " +
                QLocale().toString(InterpolateSeriesValue(all.x, all.y, first, x, last), 'f', 2))
            << name << " at pixel " << px - plot.left();
    }
    // The cursor is switched off so that its line and annotation do not appear in the pictures.
    dialog.cbShowValues().setChecked(false);
    chart.replot();
    const QImage columns = chart.grab().toImage();
    const auto points = series.data();
    series.setData(all.x, all.y, true);
    chart.replot();
    const QImage rows = chart.grab().toImage();
    EXPECT_EQ(differingPixels(columns, rows, plot), 0) << name;
    series.setData(points);
}

} // namespace

TEST_F(GraphDialog, ColumnsPaintTheSamePixelsAsEveryRow)
{
    // Yesterday a row every 5 seconds: a wave with a spike now and then, and a comment at
    // 05:33:20 and 16:40.
    const QDate yesterday = QDate::currentDate().addDays(-1);
    {
        // The pattern is chosen to be hard to reduce: the small saw of MOD(:I, 7) adds 0 to 0.3
        // from row to row, and rows 0, 2999, 5998 and so on jump by 6. A reduction that dropped
        // extremes would lose these spikes. Rows 4000 and 12000 carry the comments.
        fb::Transaction tr = fixture.database().begin();
        tr.execute(
            QStringLiteral(
                "EXECUTE BLOCK (T0 TIMESTAMP = ?) AS DECLARE I INTEGER = 0; BEGIN WHILE (I < "
                "17280) DO BEGIN INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, "
                "INPUT1, TEXT1) VALUES (2, DATEADD(:I * 5 SECOND TO :T0), 25 + SIN(:I / "
                "900.0) * 3 + IIF(MOD(:I, 2999) = 0, 6, 0) + MOD(:I, 7) / 20.0, "
                "IIF(MOD(:I, 8000) = 4000, 'Futter', NULL)); I = I + 1; END END"),
            {QDateTime(yesterday, QTime(0, 0))});
        tr.commit();
    }
    auto dialog = open();
    dialog->cbComment().setChecked(true);
    QCustomPlot &chart = dialog->chart();
    const TimeRange day{QDateTime(yesterday, QTime(0, 0)), QDateTime(yesterday, QTime(23, 59, 59))};
    const DeviceValues every = ChartData(fixture.database()).loadValues(2, day);
    // Hours outside 0 to 24 reach into the neighbouring days: 26 is 02:00 on the day after and -4
    // is 20:00 on the day before. This makes the data begin or end inside the plot.
    const auto hour = [&](int h, int minute = 0) {
        return day.from.addSecs(h * 3600 + minute * 60);
    };
    struct Case
    {
        const char *name;
        int width;
        TimeRange shown;
        // Eight hours or more at one row per 5 seconds are at least 2880 rows in the loaded part,
        // too many to show singly, while ten minutes hold about 120 and are shown as they are.
        bool reduced;
        // Counts the comments within the range shown: both lie between 03:00 and 19:00, none
        // between 18:00 and 02:00, before 04:00 or in the ten minutes after noon.
        int marks;
    };
    const Case cases[] = {
        {"the day", 1200, day, true, 2},
        {"the day on a narrow window", 700, day, true, 2},
        {"zoomed to sixteen hours", 1200, {hour(3), hour(19)}, true, 2},
        {"the day's end inside the plot", 1200, {hour(18), hour(26)}, true, 0},
        {"the day's start inside the plot", 1200, {hour(-4), hour(4)}, true, 0},
        {"zoomed to ten minutes, every row", 1200, {hour(12), hour(12, 10)}, false, 0},
    };
    for (const Case &c : cases) {
        dialog->resize(c.width, 800);
        QCoreApplication::processEvents();
        // Going back to the whole day first gives the cases the same starting point, and the range
        // set on the axis afterwards acts like a zoom from there.
        dialog->setRange(day);
        dialog->btnRefreshClick();
        chart.xAxis->setRange(chartX(c.shown.from), chartX(c.shown.to));
        chart.replot();
        // The points of what is shown, once the chart has settled.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The points follow the axis with a delay. The view has caught up when its window
                // has the limits of the axis and the current plot width; comparing earlier would
                // test points made for the previous window.
                const QCPRange shown = chart.xAxis->range();
                return dialog->view().window() ==
                       PlotWindow{shown.lower, shown.upper, chart.axisRect()->width()};
            },
            10000))
            << c.name;
        EXPECT_EQ(dialog->view().isReduced(2), c.reduced) << c.name;
        EXPECT_EQ(dialog->commentMarks().size(), c.marks) << c.name;
        expectChartAsEveryRow(*dialog, every, c.name);
        // For a look by eye (build/review).
        QDir().mkpath(VERIDANE_REVIEW_DIR);
        dialog->grab().save(
            QDir(VERIDANE_REVIEW_DIR)
                .filePath(QStringLiteral("graph_dialog_window_%1.png").arg(int(&c - cases))));
    }
}

TEST_F(GraphDialog, ARefreshThatChangesTheLayoutReadsOnceAndPaintsAsEveryRow)
{
    const QDate yesterday = QDate::currentDate().addDays(-1);
    addDayOfRows(yesterday);
    auto dialog = open();
    QCustomPlot &chart = dialog->chart();
    const TimeRange day{QDateTime(yesterday, QTime(0, 0)), QDateTime(yesterday, QTime(23, 59, 59))};
    const DeviceValues every = ChartData(fixture.database()).loadValues(2, day);
    dialog->setRange(day);
    QPushButton *refresh = button(*dialog, QStringLiteral("Aktualisieren"));
    ASSERT_TRUE(refresh);
    QTest::mouseClick(refresh, Qt::LeftButton);
    // Lets any delayed read from the start-up and the first refresh finish, so it is not counted
    // in the first step.
    QTest::qWait(400);
    // The sump's redox on the right axis, then the event bars' axis at the left: each takes
    // room from the plot.
    dialog->setChoice({21, 43});
    struct Step
    {
        const char *name;
        QAbstractButton *click;
    };
    const Step steps[] = {
        {"the choice changed, then a refresh", refresh},
        {"the event bars ticked", &dialog->cbSensors()},
        {"a refresh with the bars", refresh},
        {"the event bars unticked", &dialog->cbSensors()},
    };
    for (const Step &step : steps) {
        const int reads = dialog->view().loadCount();
        // The click goes near the left edge at half height, onto the box of a check box. The
        // middle of a wide check box can lie beyond its text, where a click has no effect.
        QTest::mouseClick(step.click, Qt::LeftButton, {}, QPoint(5, step.click->height() / 2));
        // Checked without waiting, so the read has to happen within the click itself and at the
        // layout the click leads to. A read at the old width would be followed by a second one.
        EXPECT_EQ(dialog->view().loadCount(), reads + 1) << step.name;
        EXPECT_TRUE(dialog->view().isReduced(2)) << step.name;
        chart.replot();
        // The first paint as every row, at the layout the click left.
        EXPECT_EQ(dialog->view().window(),
                  (PlotWindow{chartX(day.from), chartX(day.to), chart.axisRect()->width()}))
            << step.name;
        expectChartAsEveryRow(*dialog, every, step.name);
        // The wait gives a delayed second read the chance to appear; the count has to stay the
        // same after it.
        QTest::qWait(400);
        EXPECT_EQ(dialog->view().loadCount(), reads + 1) << step.name;
    }
}

TEST_F(GraphDialog, RightClickOnAColumnsExtremeReachesItsRow)
{
    // Yesterday a row every 10 seconds, one of them a spike to 30 in the middle of a column.
    const QDate yesterday = QDate::currentDate().addDays(-1);
    addDayOfRows(yesterday);
    // 13:17:20 is 47840 seconds after midnight, a multiple of ten, so a row exists there and the
    // update finds it. The other values stay at 23.6 or below, which makes 30 the single highest
    // point.
    const QDateTime spike(yesterday, QTime(13, 17, 20));
    {
        fb::Transaction tr = fixture.database().begin();
        tr.execute(QStringLiteral("UPDATE KURVENAUFZEICHNUNG SET INPUT1 = 30 WHERE VERIDANE_ID = 2 "
                                  "AND DATUM_ZEIT = ?"),
                   {spike});
        tr.commit();
    }
    auto dialog = open();
    dialog->setRange({QDateTime(yesterday, QTime(0, 0)), QDateTime(yesterday, QTime(23, 59, 59))});
    dialog->btnRefreshClick();
    ASSERT_TRUE(dialog->view().isReduced(2));
    dialog->cbComment().setChecked(true);
    QCustomPlot &chart = dialog->chart();
    const QCPGraph &temperature = *dialog->series(21);
    // Finds the index of the highest drawn point. That it is exactly 30 shows that the reduction
    // kept the spike's value and did not average it.
    int highest = 0;
    for (int i = 0; i < temperature.dataCount(); ++i)
        if (temperature.data()->at(i)->value > temperature.data()->at(highest)->value)
            highest = i;
    ASSERT_EQ(temperature.data()->at(highest)->value, 30);
    chart.replot();
    // The click goes where the point is drawn, which may differ a little from the time of its row.
    // The caption, and the comment stored, have to carry the row's own time.
    const QPoint at = pixelOf(temperature, highest);
    questions.text = QStringLiteral("Spitze");
    QTest::mouseMove(&chart, at);
    QTest::mouseClick(&chart, Qt::RightButton, {}, at);
    EXPECT_EQ(
        questions.captions,
        QStringList{"Einfügen am " + spike.toString("yyyy/MM/dd hh:mm:ss.zzz") + " / Kommentar"});
    EXPECT_EQ(ChartData(fixture.database()).comment(2, 1, spike), "Spitze");
    EXPECT_EQ(dialog->commentMarks(), QStringList{"Spitze"});
    // The point now stands at its row; a second click offers to remove the comment.
    chart.replot();
    // The position is worked out again because the point may have moved to the exact time of its
    // row. More than one pixel of difference would be a visible jump.
    const QPoint again = pixelOf(temperature, highest);
    EXPECT_LE(std::abs(again.x() - at.x()), 1);
    QTest::mouseClick(&chart, Qt::RightButton, {}, again);
    EXPECT_EQ(questions.questions.size(), 1);
    EXPECT_EQ(ChartData(fixture.database()).comment(2, 1, spike), QString());
}

TEST_F(GraphDialog, HundredPercentScalesTheValueAxisToTheWholeRange)
{
    // Four days of a quiet 25 with single rows of 40, 10 and 33.
    const QDate first = QDate::currentDate().addDays(-3);
    {
        fb::Transaction tr = fixture.database().begin();
        // Removes the three rows from SetUp, so the limits 10 and 40 come from the rows inserted
        // next.
        tr.execute(QStringLiteral("DELETE FROM KURVENAUFZEICHNUNG"));
        // The base value runs from 24 to 26 in steps of a half. Rows 700, 2500 and 5000 are
        // multiples of five and start from 24, so the added 16, -14 and 9 give exactly 40, 10 and
        // 33.
        tr.execute(
            QStringLiteral(
                "EXECUTE BLOCK (T0 TIMESTAMP = ?) AS DECLARE I INTEGER = 0; BEGIN WHILE (I < "
                "5760) DO BEGIN INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, "
                "INPUT1) VALUES (2, DATEADD(:I * 60 SECOND TO :T0), 25 + MOD(:I, 5) / 2.0 - 1 + "
                "DECODE(:I, 700, 16, 2500, -14, 5000, 9, 0)); I = I + 1; END END"),
            {QDateTime(first, QTime(0, 0))});
        tr.commit();
    }
    auto dialog = open();
    QCoreApplication::processEvents();
    QCustomPlot &chart = dialog->chart();
    ASSERT_EQ(chart.yAxis->range(), QCPRange(10, 40));
    // The wheel zooms into the quiet hours of the second day.
    chart.xAxis->setRange(chartX(QDateTime(first.addDays(1), QTime(6, 0))),
                          chartX(QDateTime(first.addDays(1), QTime(18, 0))));
    chart.replot();
    const QPointF middle = chart.axisRect()->rect().center();
    QWheelEvent wheel(middle, chart.mapToGlobal(middle), QPoint(), QPoint(0, 2 * 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&chart, &wheel);
    // Lets the delayed read for the zoomed range finish, so that the reset starts from points of
    // the part shown and not of the whole range.
    QTest::qWait(400);
    // The axis of the quiet hours, as a drag or the arrows leave it.
    chart.yAxis->setRange(23, 27);
    chart.replot();
    // The reset has to take the limits from the whole range. Scaling to the part just shown would
    // miss the highest row, which stands on the first day.
    QTest::mouseClick(button(*dialog, QStringLiteral("btnZoomReset")), Qt::LeftButton);
    EXPECT_EQ(chart.yAxis->range(), QCPRange(10, 40));
    EXPECT_EQ(chart.xAxis->range(),
              QCPRange(chartX(dialog->range().from), chartX(dialog->range().to)));
}
