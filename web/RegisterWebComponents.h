// Registers the web components by name (scene documents, AddComponent by name).
#pragma once

namespace web {
void RegisterWebComponents();
}
