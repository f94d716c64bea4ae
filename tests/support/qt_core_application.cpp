// Gives a test executable the QCoreApplication that timers, sockets and translators need.
// Listed among a test's sources (a static library would drop it).

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

class CoreApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QCoreApplication> app_;
};

const auto *const registered =
    ::testing::AddGlobalTestEnvironment(new CoreApplicationEnvironment); // gtest owns it

} // namespace
