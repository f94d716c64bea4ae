#pragma once

#include <QString>

// The programs' file version: major.minor.release.build.
QString fileVersionText();
