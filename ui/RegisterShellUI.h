// Registers the UI shell's components for documents (CSUIManager, MessageDialog, WeiHuDialog,
// SysPrompt) together with the engine's UI components. Idempotent.
#pragma once

namespace ui {

void RegisterShellUIComponents();

}  // namespace ui
