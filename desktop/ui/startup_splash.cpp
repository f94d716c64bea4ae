#include "desktop/ui/startup_splash.h"

#include "desktop/ui/splash_window.h"

namespace desktop {

namespace {

constexpr int startupSplashMs = 2000;

} // namespace

TStartupSplash::TStartupSplash(QObject *parent)
    : QObject(parent)
{
    tiStartup_.setSingleShot(true);
    tiStartup_.setInterval(startupSplashMs);
    connect(&tiStartup_, &QTimer::timeout, this, &TStartupSplash::tiStartupTimer);
}

void TStartupSplash::setSplash(TdlgStarting *splash)
{
    splash_ = splash;
}

void TStartupSplash::close()
{
    if (!splash_)
        return;
    // Hidden at once: a deferred delete asked for inside an event before the program's event
    // loop runs is not carried out while that loop runs.
    splash_->hide();
    splash_->deleteLater();
    splash_.clear();
}

void TStartupSplash::tiStartupTimer()
{
    close();
}

} // namespace desktop
