// One QApplication (offscreen) for all tests of the executable, gone before main returns.
// Listed among a test's sources (a static library would drop it).
#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

class WidgetsApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "desktop_tests";
    char *argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] const auto *const environment =
    ::testing::AddGlobalTestEnvironment(new WidgetsApplicationEnvironment); // gtest owns it

} // namespace
