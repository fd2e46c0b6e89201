// Registers the toolkit's component types and their document fields, so that templates and
// scenes can use them and scripts can add them by name. Idempotent; the app's registration, the
// toolkit's script bindings and the tests call it.
#pragma once

namespace uikit {

void RegisterUIKitComponents();

}  // namespace uikit
