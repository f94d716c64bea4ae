/*
 * Runs runServiceTask against a fake service held in a chosen state and checks, row by row, the
 * code it returns and the commands it sends. Each row gets a fresh RecordingControl, so nothing
 * sent in one row shows up in another. The fake notes a command and reports success without
 * changing its state, so a row shows the decision made from that one state.
 */
#include "case_name.h"
#include "platform/service_control/service_control.h"
#include "platform/service_control/service_status.h"
#include "platform/service_control/service_task.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Records what was sent; the state is whatever the test set.
class RecordingControl : public ServiceControl
{
public:
    explicit RecordingControl(int state)
        : state_(state)
    {}
    int status() override { return state_; }
    bool startAndWait() override
    {
        sent.append(QStringLiteral("start"));
        return true;
    }
    bool stopAndWait() override
    {
        sent.append(QStringLiteral("stop"));
        return true;
    }
    QStringList sent;

private:
    // Set once by the constructor. Neither command changes it, so asking for the status again
    // after a command gives the starting state.
    int state_;
};

struct TaskCase
{
    int state;
    const char *task;
    quint32 code;
    const char *sent; // "" when nothing is sent
};

class ServiceTask : public ::testing::TestWithParam<TaskCase>
{};

TEST_P(ServiceTask, SendsOnlyWhatChangesTheState)
{
    const TaskCase &c = GetParam();
    RecordingControl control(c.state);
    EXPECT_EQ(runServiceTask(control, QString::fromUtf8(c.task)), c.code);
    // The words are joined with commas, so order and number count as well: a start followed by a
    // stop would read "start,stop" and match no row.
    EXPECT_EQ(control.sent.join(QLatin1Char(',')), QString::fromLatin1(c.sent));
}

using namespace service_status;
// A known task word gives 0 even when nothing is sent, for example a start while the service runs
// or is not available. The word must match exactly: upper case, a trailing blank or no word at all
// gives 31 and sends nothing.
INSTANTIATE_TEST_SUITE_P(Table, ServiceTask,
                         ::testing::Values(TaskCase{stopped, "/start_service", 0, "start"},
                                           TaskCase{running, "/start_service", 0, ""},
                                           TaskCase{notAvailable, "/start_service", 0, ""},
                                           TaskCase{startPending, "/start_service", 0, ""},
                                           TaskCase{running, "/stop_service", 0, "stop"},
                                           TaskCase{stopped, "/stop_service", 0, ""},
                                           TaskCase{notAvailable, "/stop_service", 0, ""},
                                           TaskCase{running, "/START_SERVICE", 31, ""},
                                           TaskCase{running, "/stop_service ", 31, ""},
                                           TaskCase{stopped, "", 31, ""}),
                         [](const auto &info) {
                             // The state goes into the name because the same task word occurs with
                             // several states and GoogleTest needs unique names. The last branch
                             // takes every state not listed, so a row with a new state needs a
                             // branch of its own.
                             const int state = info.param.state;
                             const char *stateName = state == running        ? "Running"
                                                     : state == stopped      ? "Stopped"
                                                     : state == startPending ? "StartPending"
                                                                             : "NotAvailable";
                             return caseName(std::string_view(info.param.task)) + "_when_" +
                                    stateName;
                         });

} // namespace
