// Registers the UI's component types and their document fields (RectTransform, Camera, Canvas,
// CanvasScaler, CanvasGroup, GraphicRaycaster, Image, RawImage, Text, Mask, RectMask2D, the layout
// groups and fitter, EventSystem, Button, Toggle, ToggleGroup, ScrollRect). Idempotent; the player
// and the tests call it before loading documents.
#pragma once

namespace eng::ui {

void RegisterUIComponents();

}  // namespace eng::ui
