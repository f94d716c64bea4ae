#pragma once

namespace desktop {
class TMessageDispatcher;
}

class QWidget;

namespace settings_editor {

class TdlgEditVeridaneProperties;
struct EditorEnvironment;

// Hands the service's transfer answers and the device list's changes to an open editor; the
// connections end with the dialog.
void bindEditorToDispatcher(TdlgEditVeridaneProperties &dialog,
                            desktop::TMessageDispatcher &dispatcher);

// The main window's action: the editor shown modally, bound to the dispatcher while it is
// open. Returns the dialog's result.
int ExecSettingsEditor(EditorEnvironment environment, desktop::TMessageDispatcher &dispatcher,
                       QWidget *parent);

} // namespace settings_editor
