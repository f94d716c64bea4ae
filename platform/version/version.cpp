/*
 * Joins four version macros with dots, so 2, 0, 1 and 57 give 2.0.1.57.
 */
#include "platform/version/version.h"

#include "version_numbers.h"

QString fileVersionText()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(VERIDANE_VERSION_MAJOR)
        .arg(VERIDANE_VERSION_MINOR)
        .arg(VERIDANE_VERSION_PATCH)
        .arg(VERIDANE_VERSION_BUILD);
}
