#pragma once

#include <QCoreApplication>

namespace settings_editor {

// The editor's user texts share one translation context, also where no QObject is at hand.
struct EditorTexts
{
    Q_DECLARE_TR_FUNCTIONS(SettingsEditor)
};

} // namespace settings_editor
