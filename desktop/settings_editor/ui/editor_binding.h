#pragma once

namespace desktop {
class TMessageDispatcher;
}

namespace settings_editor {

class TdlgEditVeridaneProperties;

// Hands the service's transfer answers and the device list's changes to an open editor; the
// connections end with the dialog.
void bindEditorToDispatcher(TdlgEditVeridaneProperties &dialog,
                            desktop::TMessageDispatcher &dispatcher);

} // namespace settings_editor
