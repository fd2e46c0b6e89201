// TextureUtility for scripts (static functions): ScalePoint, ScaleBilinear, LoadTexture,
// SaveScreenShotAsync, SaveScreenShot, CopyCompress, Copy and the filters. Bad sizes raise a Lua
// error naming the argument.
#include <memory>
#include <optional>
#include <string>

#include "engine/media/texture2d.h"
#include "lua/binder/binder.h"
#include "uikit/TextureUtility.h"
#include "uikit/lua/UIKitBindings.h"

namespace shell_lua {

using uikit::TextureUtility;
using TexturePtr = std::shared_ptr<eng::Texture2D>;

void OpenTextureUtility(lua::Binder& binder) {
  binder.Module("TextureUtility")
      .Function<[](TexturePtr tex, int w, int h) { TextureUtility::ScalePoint(tex, w, h); }>("ScalePoint")
      .Function<[](TexturePtr tex, int w, int h) { TextureUtility::ScaleBilinear(tex, w, h); }>("ScaleBilinear")
      .Function<&TextureUtility::LoadTexture>("LoadTexture")
      .Overloads<[](std::string path, eng::Vector2 size) { TextureUtility::SaveScreenShotAsync(path, size); },
                 [](std::string path, eng::Rect rect, eng::Vector2 size) { TextureUtility::SaveScreenShotAsync(path, rect, size); }>(
          "SaveScreenShotAsync")
      // Scripts cannot hold the routine itself: it is started where SaveScreenShotAsync starts it.
      .Overloads<[](std::string path, eng::Vector2 size) { TextureUtility::SaveScreenShotAsync(path, size); },
                 [](std::string path, eng::Rect rect, std::optional<eng::Vector2> size) {
                   TextureUtility::SaveScreenShotAsync(path, rect, size.value_or(eng::Vector2{}));
                 }>("SaveScreenShot")
      .Function<&TextureUtility::CopyCompress>("CopyCompress")
      .Function<&TextureUtility::Copy>("Copy")
      .Function<[](TexturePtr tex) { return TextureUtility::SetSepia(tex); }>("SetSepia")
      .Function<[](TexturePtr tex) { return TextureUtility::SetGrayscale(tex); }>("SetGrayscale")
      .Function<[](TexturePtr tex) { return TextureUtility::SetNegative(tex); }>("SetNegative")
      .Function<[](TexturePtr tex) { return TextureUtility::SetFoggy(tex); }>("SetFoggy")
      .Function<[](TexturePtr tex) { return TextureUtility::SetSoft(tex); }>("SetSoft")
      .Function<[](TexturePtr tex) { return TextureUtility::SetSharp(tex); }>("SetSharp")
      .Function<[](TexturePtr tex) { return TextureUtility::SetRelief(tex); }>("SetRelief")
      .Function<[](TexturePtr tex, int size) { return TextureUtility::SetPixelate(tex, size); }>("SetPixelate");
}

}  // namespace shell_lua
